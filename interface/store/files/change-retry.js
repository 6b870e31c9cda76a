// A change does not ask first: its write names the version it was made over,
// and if the file changed on disk since, the change is made again on a fresh
// read, so another program's edit is kept under it.

import { FileChangedOnDisk } from './files.js';
import { changeHeld, heldEntry } from './held-files.js';

// Another program that keeps rewriting the file could hold a change back for ever; after this
// many fresh reads the change fails and says so, rather than write over an edit unseen.
const FRESH_READS = 5;

/**
 * Changes the held content over the version it was read or written at; where
 * no version is known, or the file changed on disk since, on a fresh read
 * (`current()`), again over that read's version. Only a backend that keeps no
 * versions writes without one.
 */
export async function changeFile(file, current, change, write) {
  let entry = heldEntry(file);
  let changed = null;
  for (let reads = 0; reads <= FRESH_READS; reads += 1) {
    if (entry?.version) {
      try {
        return await changeHeld(file, entry, change, write, entry.version);
      } catch (error) {
        if (!(error instanceof FileChangedOnDisk)) throw error;
        changed = error;
      }
    }
    if (reads === FRESH_READS) break;
    entry = await current();
    if (!entry.version) return changeHeld(file, entry, change, write);
  }
  throw changed;
}
