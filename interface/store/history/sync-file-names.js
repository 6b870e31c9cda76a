// Which computer a file in the sync folder's Verbolt/ belongs to, by its name. Sync services
// leave copies beside a file: conflict copies are read as the computer they are a copy of
// (their lines are counted once by computer and sequence number, so nothing counts twice), and
// files still being received are left alone. Any other name is no computer's: never a new one.

import { COMPUTER_ID } from './history-lines.js';

const SUFFIX = '.jsonl';
// A file on its way in: Syncthing's, a browser's or rsync's partial files, an editor's lock.
const IN_TRANSIT = [/^\./, /\.tmp$/i, /\.part$/i, /\.partial$/i, /^~\$/, /\.crdownload$/i];
// What sync services make of "<id>.jsonl" when two copies differ: Syncthing's
// "<id>.sync-conflict-<date>-<time>-<device>.jsonl", Dropbox's and Nextcloud's
// "<id> (… conflicted copy …).jsonl" / "<id> (conflicted copy …).jsonl", an editor's "<id>.jsonl~".
const COPY_OF = [
  /^(.+)\.sync-conflict-[0-9]{8}-[0-9]{6}(?:-[A-Z0-9]+)?\.jsonl$/,
  /^(.+?) \([^()]*conflict[^()]*\)\.jsonl$/i,
  /^(.+)\.jsonl~+$/,
];

/** The computer id that the file `name` holds the history of, or null for none. */
export function computerOfSyncFile(name) {
  if (IN_TRANSIT.some((pattern) => pattern.test(name))) return null;
  for (const pattern of COPY_OF) {
    const match = pattern.exec(name);
    if (match) return COMPUTER_ID.test(match[1]) ? match[1] : null;
  }
  if (!name.endsWith(SUFFIX)) return null;
  const id = name.slice(0, -SUFFIX.length);
  return COMPUTER_ID.test(id) ? id : null;
}
