// The sync folder this computer takes part in, kept in the data directory (not with the
// settings in the web view's storage: the total reset clears those, and a reset has to reach
// the other computers).

import { readFileIfChanged, writeFileText } from '../files/files.js';
import { parseStoredJSON } from '../files/stored-values.js';
import { isPlainObject } from '../json-values.js';

const SYNC_FOLDER_FILE = 'sync-folder.json';

/** The sync folder's path, or null when this computer does not sync. */
export async function loadSyncFolder() {
  const parsed = parseStoredJSON((await readFileIfChanged(SYNC_FOLDER_FILE, null)).text);
  const folder = parsed.state === 'ok' && isPlainObject(parsed.value) ? parsed.value.folder : null;
  return typeof folder === 'string' && folder.startsWith('/') ? folder : null;
}

/** Keeps `folder` (null to stop syncing). */
export async function saveSyncFolder(folder) {
  await writeFileText(SYNC_FOLDER_FILE, JSON.stringify({ folder }));
}
