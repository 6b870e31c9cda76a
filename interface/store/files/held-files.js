// Each data file's content as held after its first read, with the version
// it was read or written at: read again only when the file changed on disk
// since (the host tells from the file's identity, size and time). A failed
// read or write drops what is held.

import { watchMembers } from './document-edits.js';
import { readFileIfChanged } from './files.js';
import { isPlainObject } from '../json-values.js';
import { READ_WELL } from './stored-values.js';

const held = new Map();

/**
 * The file's entry ({ value, found, version }), read again when it changed on
 * disk: `read` makes { value, found } from a read's outcome.
 */
export async function currentEntry(file, read) {
  const entry = held.get(file);
  const outcome = await readFileIfChanged(file, entry?.version);
  if (outcome.unchanged && entry) return entry;
  const fresh = { ...read(outcome), version: outcome.version };
  held.set(file, fresh);
  return fresh;
}

/** The entry held for `file`, if any. */
export function heldEntry(file) {
  return held.get(file);
}

/**
 * Applies `change` to the entry's value and writes it (`write(entry, overVersion, touched)`,
 * answering the version written); nothing stays held unless the write succeeded.
 */
export async function changeHeld(file, entry, change, write, overVersion = null) {
  held.delete(file);
  // What the change reached of an object's members: the write makes only those again.
  const watched = isPlainObject(entry.value) ? watchMembers(entry.value) : null;
  const result = change(watched?.view ?? entry.value);
  const version = await write(entry, overVersion, watched?.touched ?? null);
  held.set(file, { value: entry.value, found: READ_WELL, version });
  return result;
}
