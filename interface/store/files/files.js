// Whole-file JSON storage over the three backends: the native host (its
// data files as bytes through the interface's own scheme, which serves the
// page), Capacitor's Filesystem service, or the browser's local storage.
// The host's reads tell a missing file from one it could not read; writes
// pass the backend's own error to the caller.

import { getRuntime, RUNTIME_NATIVE, RUNTIME_CAPACITOR } from '../runtime.js';
import { readLocal, writeLocal } from '../local/local-keys.js';
import { isPlainObject } from '../json-values.js';
import { documentEdits, documentMembers, documentText, memberBytes } from './document-edits.js';

export const DATA_FILE = 'app_data.json';
export const CUSTOM_LIST_FILE = 'user_custom.json';

// Key prefix of a file kept in a plain browser's local storage.
const BROWSER_FILE_PREFIX = 'vb_app_';

// Values of Capacitor's `Directory.Data` and `Encoding.UTF8`; spelled out
// because the interface loads no Capacitor package of its own.
const CAPACITOR_DATA_DIRECTORY = 'DATA';
const CAPACITOR_ENCODING = 'utf8';

function capacitorFilesystem() {
  const filesystem = globalThis.Capacitor?.Plugins?.Filesystem;
  if (!filesystem) throw new Error('Capacitor Filesystem plugin is not available');
  return filesystem;
}

// The host's data files under the page's own origin; see data_file_request.hpp.
const DATA_FILE_PATH = '/data-files/';
const VERSION_HEADER = 'X-Verbolt-Version';
const EDITS_HEADER = 'X-Verbolt-Edits';
const UNCHANGED = 204;
const NOT_FOUND = 404;
const CHANGED = 412;

/** A write that named the version it was made over found the file changed on disk since. */
export class FileChangedOnDisk extends Error {}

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
 * Reads a file for a caller that holds its content as of `knownVersion`:
 * `{ unchanged: true }` when the file is still that version, else `{ text }`
 * (null when there is no file), plus `error` when the host failed on a file
 * that is there, with the `version` it was read at. The version is null
 * where the backend cannot tell one (every read is full).
 */
export async function readFileIfChanged(filename, knownVersion) {
  if (getRuntime() !== RUNTIME_NATIVE) {
    return { ...(await readWithoutVersion(filename)), version: null };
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

// A file of the backends that keep no versions: its text, null when there is none. They cannot
// tell a missing file from one they failed to read, so every failure counts as missing.
async function readWithoutVersion(filename) {
  try {
    if (getRuntime() !== RUNTIME_CAPACITOR) return { text: readLocal(BROWSER_FILE_PREFIX + filename) };
    const result = await capacitorFilesystem().readFile({
      path: filename,
      directory: CAPACITOR_DATA_DIRECTORY,
      encoding: CAPACITOR_ENCODING,
    });
    return { text: result?.data ?? null };
  } catch {
    return { text: null };
  }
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
  if (overVersion && getRuntime() !== RUNTIME_NATIVE) {
    throw new FileChangedOnDisk(`${filename}: its version cannot be checked here`);
  }
  switch (getRuntime()) {
    case RUNTIME_NATIVE: {
      const headers = overVersion ? { [VERSION_HEADER]: overVersion } : {};
      const response = await schemeRequest(filename, { method: 'PUT', body: text, headers });
      return response.headers.get(VERSION_HEADER);
    }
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
 * Writes `value` as JSON text; `options` as for writeFileText, and for an
 * object `touched`, the members a change since this page's last write of it
 * may have altered (watchMembers), when known: the others are written as then.
 */
export async function fsWriteJSON(filename, value, options) {
  // Only an object as JSON.parse makes them: JSON.stringify writes anything else its own way.
  const parsedObject = isPlainObject(value) && [Object.prototype, null].includes(Object.getPrototypeOf(value));
  if (parsedObject && getRuntime() === RUNTIME_NATIVE) {
    return writeObjectThroughScheme(filename, value, options?.overVersion ?? null, options?.touched ?? null);
  }
  // Compact text; characters outside ASCII stay as they are.
  const text = JSON.stringify(value);
  if (text === undefined) throw new TypeError(`${filename}: value cannot be stored as JSON`);
  return writeFileText(filename, text, options);
}
