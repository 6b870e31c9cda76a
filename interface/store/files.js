// Whole-file JSON storage over the three backends: the native host (its
// data files as bytes through the interface's own scheme, or its data-file
// commands where the page is not served by it), Capacitor's Filesystem
// service, or the browser's local storage. Reads never fail and give a
// default; writes pass the backend's own error to the caller.

import { getRuntime, RUNTIME_NATIVE, RUNTIME_CAPACITOR } from './runtime.js';
import { readLocal, writeLocal } from './local-keys.js';
import { isPlainObject } from './json-values.js';
import { documentEdits, documentMembers, documentText, memberBytes } from './document-edits.js';

export const DATA_FILE = 'app_data.json';
export const CUSTOM_LIST_FILE = 'user_custom.json';

// Key prefix of a file kept in a plain browser's local storage.
export const BROWSER_FILE_PREFIX = 'vb_app_';

// Values of Capacitor's `Directory.Data` and `Encoding.UTF8`; spelled out
// because the interface loads no Capacitor package of its own.
const CAPACITOR_DATA_DIRECTORY = 'DATA';
const CAPACITOR_ENCODING = 'utf8';

function capacitorFilesystem() {
  const filesystem = globalThis.Capacitor?.Plugins?.Filesystem;
  if (!filesystem) throw new Error('Capacitor Filesystem plugin is not available');
  return filesystem;
}

// The host's answer for a file that does not exist ends in the system's
// error number for it (ENOENT: 2 on Linux and macOS).
const NATIVE_NOT_FOUND = /\(os error 2\)$/;

// The host's data files under the page's own origin; see data_file_request.hpp.
const SCHEME_PREFIX = 'verbolt:';
const DATA_FILE_PATH = '/data-files/';
const VERSION_HEADER = 'X-Verbolt-Version';
const EDITS_HEADER = 'X-Verbolt-Edits';
const UNCHANGED = 204;
const NOT_FOUND = 404;
const CHANGED = 412;

/** A write that named the version it was made over found the file changed on disk since. */
export class FileChangedOnDisk extends Error {}

function usesScheme() {
  return globalThis.location?.protocol === SCHEME_PREFIX && typeof globalThis.fetch === 'function';
}

function dataFileAddress(filename) {
  return DATA_FILE_PATH + encodeURIComponent(filename);
}

/** The host refused a request as malformed (its answer 400). */
class RefusedRequest extends Error {}

const BAD_REQUEST = 400;

// The host's answer to a data-file request, or its error text as an Error
// with the answer's `status`.
async function schemeRequest(filename, init) {
  const response = await fetch(dataFileAddress(filename), { cache: 'no-store', ...init });
  if (response.ok) return response;
  const text = await response.text();
  if (response.status === CHANGED) throw new FileChangedOnDisk(`${filename}: ${text}`);
  const failure = response.status === BAD_REQUEST ? new RefusedRequest(text) : new Error(text);
  failure.status = response.status;
  throw failure;
}

// Per file, the object this page last wrote through the scheme, member by
// member (documentMembers plus memberBytes as `bytes`), and the version
// the host gave it: the next write over that version sends only the edits.
const lastWritten = new Map();

// The edits sent; null when the host could not apply them to what it holds.
async function sendEdits(filename, edits, overVersion) {
  try {
    const response = await schemeRequest(filename, {
      method: 'PATCH',
      body: edits.inserted,
      headers: { [VERSION_HEADER]: overVersion, [EDITS_HEADER]: edits.header },
    });
    return { version: response.headers.get(VERSION_HEADER), bytes: edits.bytes };
  } catch (error) {
    if (error instanceof RefusedRequest) return null;
    throw error;
  }
}

async function sendWhole(filename, members, overVersion) {
  const headers = overVersion ? { [VERSION_HEADER]: overVersion } : {};
  const response = await schemeRequest(filename, { method: 'PUT', body: documentText(members), headers });
  return { version: response.headers.get(VERSION_HEADER), bytes: memberBytes(members) };
}

// An object written through the scheme: as the edits of this page's last
// write where it is written over that, else whole (also when the host could
// not apply the edits). Either request leaves in the caller's turn.
async function writeObjectThroughScheme(filename, value, overVersion, touched) {
  const last = lastWritten.get(filename);
  // Forgotten first: after a failure nobody knows what the file holds.
  lastWritten.delete(filename);
  const previous = overVersion && last?.version === overVersion ? last : null;
  const members = documentMembers(value, { previous, touched });
  const edits = previous ? documentEdits(previous, members) : null;
  const written = (edits && await sendEdits(filename, edits, overVersion))
    ?? await sendWhole(filename, members, overVersion);
  if (written.version) lastWritten.set(filename, { ...members, bytes: written.bytes, version: written.version });
  return written.version;
}

/**
 * Like `readFileOutcome`, for a caller that holds the file's content as
 * of `knownVersion`: `{ unchanged: true }` when the file is still that
 * version, else the outcome with the `version` it was read at. The
 * version is null where the backend cannot tell one (every read is full).
 */
export async function readFileIfChanged(filename, knownVersion) {
  if (getRuntime() !== RUNTIME_NATIVE || !usesScheme()) {
    return { ...(await readFileOutcome(filename)), version: null };
  }
  try {
    const headers = knownVersion ? { [VERSION_HEADER]: knownVersion } : {};
    const response = await schemeRequest(filename, { headers });
    const version = response.headers.get(VERSION_HEADER);
    if (response.status === UNCHANGED) return { unchanged: true, version };
    return { text: await response.text(), version };
  } catch (error) {
    return error?.status === NOT_FOUND
      ? { text: null, version: null }
      : { text: null, error, version: null };
  }
}

/**
 * Reads a file for a caller that must tell a missing file from one that
 * exists but could not be read: `{ text }` (null when there is no file),
 * plus `error` when the backend failed on a file that is there. Only the
 * host's answers make that difference; for the other backends every
 * failure counts as a missing file.
 */
export async function readFileOutcome(filename) {
  const runtime = getRuntime();
  try {
    switch (runtime) {
      case RUNTIME_NATIVE:
        return { text: await globalThis.verboltHost.invoke('read_data_file', { filename }) };
      case RUNTIME_CAPACITOR: {
        const result = await capacitorFilesystem().readFile({
          path: filename,
          directory: CAPACITOR_DATA_DIRECTORY,
          encoding: CAPACITOR_ENCODING,
        });
        return { text: result?.data ?? null };
      }
      default:
        return { text: readLocal(BROWSER_FILE_PREFIX + filename) };
    }
  } catch (error) {
    const missing = runtime !== RUNTIME_NATIVE || NATIVE_NOT_FOUND.test(String(error?.message ?? error));
    return missing ? { text: null } : { text: null, error };
  }
}

/** The file's text, or null when it is absent or cannot be read. */
export async function readFileText(filename) {
  // A missing file is the normal first-run case; any read failure means
  // the same to the callers: use the default.
  return (await readFileOutcome(filename)).text;
}

/**
 * Replaces the file's whole content with `text`; fails with the backend's
 * error. Answers the file's version after the write (null where the
 * backend cannot tell one). With `overVersion` (a version a read or write
 * answered) the file is replaced only while it is still that version, else
 * the write fails with FileChangedOnDisk.
 */
export async function writeFileText(filename, text, { overVersion = null } = {}) {
  lastWritten.delete(filename);
  // A backend that cannot tell versions cannot tell the file unchanged either.
  if (overVersion && !(getRuntime() === RUNTIME_NATIVE && usesScheme())) {
    throw new FileChangedOnDisk(`${filename}: its version cannot be checked here`);
  }
  switch (getRuntime()) {
    case RUNTIME_NATIVE:
      if (usesScheme()) {
        const headers = overVersion ? { [VERSION_HEADER]: overVersion } : {};
        const response = await schemeRequest(filename, { method: 'PUT', body: text, headers });
        return response.headers.get(VERSION_HEADER);
      }
      await globalThis.verboltHost.invoke('write_data_file', { filename, contents: text });
      return null;
    case RUNTIME_CAPACITOR:
      await capacitorFilesystem().writeFile({
        path: filename,
        data: text,
        directory: CAPACITOR_DATA_DIRECTORY,
        encoding: CAPACITOR_ENCODING,
      });
      return null;
    default:
      writeLocal(BROWSER_FILE_PREFIX + filename, text);
      return null;
  }
}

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

export async function fsReadJSON(filename, defaultValue) {
  const parsed = parseStoredJSON(await readFileText(filename));
  return parsed.state === 'ok' ? parsed.value : defaultValue;
}

/**
 * Writes `value` as JSON text; `options` as for writeFileText, and for an
 * object `touched`, the members a change since this page's last write of it
 * may have altered (watchMembers), when known: the others are written as then.
 */
export async function fsWriteJSON(filename, value, options) {
  // Only an object as JSON.parse makes them: JSON.stringify writes anything else its own way.
  const parsedObject = isPlainObject(value) && [Object.prototype, null].includes(Object.getPrototypeOf(value));
  if (parsedObject && getRuntime() === RUNTIME_NATIVE && usesScheme()) {
    return writeObjectThroughScheme(filename, value, options?.overVersion ?? null, options?.touched ?? null);
  }
  // Compact text; characters outside ASCII stay as they are.
  const text = JSON.stringify(value);
  if (text === undefined) throw new TypeError(`${filename}: value cannot be stored as JSON`);
  return writeFileText(filename, text, options);
}

// The data document is a JSON object; anything else stored under its name
// is unreadable and gives the empty document.
function readableDocument(parsed) {
  return parsed.state === 'ok' && isPlainObject(parsed.value);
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
 * Reads the data document. Besides the document (empty unless the stored
 * one is readable), it tells what a later write would replace:
 * `unreadableText`, the stored text when it exists but is not a JSON
 * object, and `readError`, when the file exists but could not be read at
 * all (not UTF-8, no permission, an I/O error).
 */
export async function readDataDocument() {
  return dataDocumentFrom(await readFileOutcome(DATA_FILE));
}

/** The data document and what a write would replace, from a read's outcome. */
export function dataDocumentFrom({ text, error }) {
  if (error) return { document: {}, unreadableText: null, readError: error };
  const parsed = parseStoredJSON(text);
  if (readableDocument(parsed)) return { document: parsed.value, unreadableText: null, readError: null };
  return { document: {}, unreadableText: parsed.state === 'empty' ? null : text, readError: null };
}

/**
 * Writes the data document over what `found` (the read that preceded this
 * write) saw there. An unreadable document still holds the learner's
 * history: its text is kept under another name first, and if that fails
 * the write does not happen. A document that could not be read at all
 * cannot be copied, so it is only replaced when the caller means to
 * discard it (`replaceUnreadable`, the confirmed reset of all data).
 * Answers the version written, as `writeFileText`, whose `overVersion` it takes.
 */
export async function writeDataDocument(document, found, { replaceUnreadable = false, overVersion = null, touched = null } = {}) {
  if (found.readError && !replaceUnreadable) {
    const reason = found.readError?.message ?? String(found.readError);
    throw new Error(`${DATA_FILE} could not be read (${reason}); it was left unchanged`);
  }
  if (found.unreadableText != null) {
    const keptAs = setAsideName(DATA_FILE);
    await writeFileText(keptAs, found.unreadableText);
    console.warn(`[store] ${DATA_FILE} could not be read; kept its content as ${keptAs}`);
  }
  return fsWriteJSON(DATA_FILE, document, { overVersion, touched });
}

export async function loadData() {
  return (await readDataDocument()).document;
}

export async function saveData(document) {
  await writeDataDocument(document, await readDataDocument());
}
