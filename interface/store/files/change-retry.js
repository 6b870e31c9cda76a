// A change does not ask first: its write names the version it was made over,
// and if the file changed on disk since, the change is made again on a fresh
// read, so another program's edit is kept under it.

import { FileChangedOnDisk } from './files.js';
import { changeHeld, heldEntry } from './held-files.js';

/**
 * Changes the held content over the version it was read or written at; where
 * no version is known, or the file changed on disk since, on a fresh read
 * (`current()`). That second write is unconditional, as a read followed by a
 * write always was.
 */
export async function changeFile(file, current, change, write) {
  const entry = heldEntry(file);
  if (entry?.version) {
    try {
      return await changeHeld(file, entry, change, write, entry.version);
    } catch (error) {
      if (!(error instanceof FileChangedOnDisk)) throw error;
    }
  }
  return changeHeld(file, await current(), change, write);
}
