// A data file's value as read, and what a write over it has to keep: text
// that is not a value of the file's kind is copied aside first, and a file
// that could not be read at all is left alone unless the caller means to
// discard it.

import { ListNeedsNewStart, UnreadableFile, reportDataFault } from '../data-faults.js';
import { fsWriteJSON, writeFileText } from './files.js';

/** What a write over a file read whole and well has to keep aside: nothing. */
export const READ_WELL = Object.freeze({ unreadableText: null, readError: null });

/**
 * Parses stored text. `state` is "empty" for absent or blank text,
 * "invalid" for text that is not JSON, else "ok" with the parsed value.
 */
export function parseStoredJSON(text) {
  if (typeof text !== 'string' || text.trim() === '') return { state: 'empty' };
  try {
    return { state: 'ok', value: JSON.parse(text) };
  } catch {
    return { state: 'invalid' };
  }
}

/**
 * The value of a read's outcome ({ text, error }) and what a later write would replace:
 * `unreadableText`, the stored text when it is not a value `accepts` takes, and `readError`,
 * when the file exists but could not be read at all (not UTF-8, no permission, an I/O error).
 * Anything not taken gives `empty()`.
 */
export function storedValueFrom({ text, error }, accepts, empty) {
  if (error) return { value: empty(), found: { unreadableText: null, readError: error } };
  const parsed = parseStoredJSON(text);
  if (parsed.state === 'ok' && accepts(parsed.value)) return { value: parsed.value, found: READ_WELL };
  return { value: empty(), found: { unreadableText: parsed.state === 'empty' ? null : text, readError: null } };
}

/** File name under which an unreadable copy of `filename` is kept. */
export function setAsideName(filename, date = new Date()) {
  const stamp = date.toISOString().replace(/[:.]/g, '-');
  const dot = filename.lastIndexOf('.');
  const base = dot > 0 ? filename.slice(0, dot) : filename;
  const extension = dot > 0 ? filename.slice(dot) : '';
  return `${base}.corrupt-${stamp}${extension}`;
}

/**
 * Writes `value` over what `found` (the read that preceded this write) saw there. Unreadable
 * text still holds the learner's history: it is kept under another name first (`keepAs`, else
 * a new name), and if that fails the write does not happen; with `askFirst` nothing is written
 * and ListNeedsNewStart names the copy a write would keep. A file that could not be read at all
 * cannot be copied, so it is only replaced when the caller means to discard it
 * (`replaceUnreadable`: the confirmed reset or import). Answers the version written, as
 * `fsWriteJSON`, whose `overVersion` and `touched` it takes.
 */
export async function writeOverFound(file, value, found, {
  replaceUnreadable = false, askFirst = false, keepAs = null, overVersion = null, touched = null,
} = {}) {
  if (found.readError && !replaceUnreadable) {
    reportDataFault({ kind: 'unreadable', file });
    throw new UnreadableFile(file, found.readError);
  }
  if (found.unreadableText != null) {
    if (askFirst && !keepAs) throw new ListNeedsNewStart(file, setAsideName(file));
    const copy = keepAs ?? setAsideName(file);
    await writeFileText(copy, found.unreadableText);
    console.warn(`[store] ${file} could not be read; kept its content as ${copy}`);
    const version = await fsWriteJSON(file, value, { overVersion, touched });
    reportDataFault({ kind: 'kept', file, copy });
    return version;
  }
  return fsWriteJSON(file, value, { overVersion, touched });
}
