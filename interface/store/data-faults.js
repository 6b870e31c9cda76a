// What the store tells about a data file it cannot use: the errors a caller
// branches on, and the faults the frame shows the learner (a file that
// cannot be read, a copy kept aside).

/** The file exists but could not be read at all; it is left as it is. */
export class UnreadableFile extends Error {
  constructor(file, cause) {
    super(`${file} could not be read (${cause?.message ?? String(cause)}); it was left unchanged`, { cause });
    this.file = file;
  }
}

/**
 * The personal word list holds text that is not a list: a new list starts only once the learner
 * agrees, and the old text is then kept as `copy`.
 */
export class ListNeedsNewStart extends Error {
  constructor(file, copy) {
    super(`${file} is not a word list; a new list needs the learner's consent`);
    this.file = file;
    this.copy = copy;
  }
}

const listeners = new Set();

/**
 * `listener({ kind, file, copy })` hears of each fault: kind 'unreadable' (the file could not be
 * read and is left unchanged) or 'kept' (its unreadable text was kept as `copy` and the file
 * started anew).
 */
export function onDataFault(listener) {
  listeners.add(listener);
}

export function reportDataFault(fault) {
  for (const listener of listeners) listener(fault);
}

/** A change of several files stopped half-way: `replaced` were written, `failed` were not. */
export class PartlyReplaced extends Error {
  constructor(replaced, failed, cause) {
    super(`${replaced.join(', ')} replaced, ${failed.join(', ')} not: ${cause?.message ?? String(cause)}`, { cause });
    this.replaced = replaced;
    this.failed = failed;
  }
}
