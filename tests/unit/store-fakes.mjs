// Stand-ins for the three storage backends and the web view's local
// storage, installed as the globals the store looks for.

export class MemoryStorage {
  #items = new Map();
  getItem(key) {
    return this.#items.has(key) ? this.#items.get(key) : null;
  }
  setItem(key, value) {
    this.#items.set(key, String(value));
  }
  removeItem(key) {
    this.#items.delete(key);
  }
  keys() {
    return [...this.#items.keys()];
  }
}

const GLOBALS = ['verboltHost', 'Capacitor', 'localStorage', 'document', 'location'];
const nodeFetch = globalThis.fetch;

/** Removes every stand-in global. */
export function clearGlobals() {
  for (const name of GLOBALS) delete globalThis[name];
  globalThis.fetch = nodeFetch;
}

/** Installs an empty local storage and returns it. */
export function installLocalStorage() {
  const storage = new MemoryStorage();
  globalThis.localStorage = storage;
  return storage;
}

/** Installs a Capacitor runtime whose Filesystem keeps files in memory. */
export function installCapacitor({ files = {}, failWrites = null } = {}) {
  const filesystem = {
    files: new Map(Object.entries(files)),
    calls: [],
    async readFile(options) {
      filesystem.calls.push({ method: 'readFile', options });
      if (!filesystem.files.has(options.path)) throw new Error('File does not exist.');
      return { data: filesystem.files.get(options.path) };
    },
    async writeFile(options) {
      filesystem.calls.push({ method: 'writeFile', options });
      if (failWrites) throw failWrites;
      filesystem.files.set(options.path, options.data);
      return { uri: `file:///data/${options.path}` };
    },
  };
  globalThis.Capacitor = { Plugins: { Filesystem: filesystem } };
  return filesystem;
}

/**
 * What the host makes of a PATCH's edits (data_file_edits.hpp): the edited
 * text, or null when they were made against a text of another size.
 */
export function applyEdits(text, header, insertedText) {
  const base = Buffer.from(text);
  const inserted = Buffer.from(insertedText);
  const [size, ...edits] = header.split(' ');
  if (Number(size) !== base.length) return null;
  const parts = [];
  let kept = 0;
  let used = 0;
  for (const edit of edits) {
    const [offset, removed, added] = edit.split(':').map(Number);
    parts.push(base.subarray(kept, offset), inserted.subarray(used, used + added));
    kept = offset + removed;
    used += added;
  }
  parts.push(base.subarray(kept));
  return Buffer.concat(parts).toString();
}

// Versions are never reused, not even across hosts, as a file's identity and time would not be.
let lastVersion = 0;

/**
 * Installs a native host serving the page from its own scheme, whose data
 * files are read and written with requests, as bytes (a read or a write may
 * name the version its caller holds): `files` maps file names to text
 * (`host.files` is what they hold now); `requests` records each request;
 * `writeOutside` replaces a file as another program would; `delay` answers
 * each request on a later turn. `failWrites` (an Error) makes writes fail
 * with its message, for the file names `failOnly` accepts when given;
 * `unreadable` maps file names that exist but cannot be read to the error
 * their reads fail with, until the file is written; `versionless` answers
 * no versions, so that every change reads the file first.
 */
export function installSchemeHost({
  files = {}, delay = false, failWrites = null, failOnly = () => true, unreadable = {}, versionless = false,
} = {}) {
  const stored = new Map(Object.entries(files).map(([name, text]) => [name, { text, version: String(++lastVersion) }]));
  const unreadableFiles = new Map(Object.entries(unreadable));
  const versionHeaders = (version) => (versionless || !version ? {} : { 'X-Verbolt-Version': version });
  const host = {
    requests: [],
    text: (name) => stored.get(name)?.text,
    get files() {
      return new Map([...stored].map(([name, file]) => [name, file.text]));
    },
    writeOutside(name, text) {
      stored.set(name, { text, version: String(++lastVersion) });
    },
    replaceKeepingVersion(name, text) {
      stored.get(name).text = text;
    },
    calls: [],
    failWrites,
    // The host commands beside the scheme: the history's appends and whole writes.
    async invoke(command, args) {
      host.calls.push({ command, args });
      if (delay) await new Promise((resolve) => setTimeout(resolve, 1));
      if (command === 'append_history') {
        if (host.failWrites && failOnly(args.file)) throw host.failWrites;
        written(args.file, (stored.get(args.file)?.text ?? '') + args.lines);
        return null;
      }
      if (command === 'write_data_file') {
        if (host.failWrites && failOnly(args.filename)) throw host.failWrites;
        written(args.filename, args.contents);
        return null;
      }
      if (command === 'read_data_file') {
        if (unreadableFiles.has(args.filename)) throw unreadableFiles.get(args.filename);
        if (!stored.has(args.filename)) throw new Error('read: No such file or directory (os error 2)');
        return stored.get(args.filename).text;
      }
      throw new Error(`a page served by the host sends no ${command}`);
    },
  };
  globalThis.verboltHost = host;
  globalThis.location = { protocol: 'verbolt:' };
  // The host's edits (data_file_edits.hpp), applied to the bytes of the version they name.
  const patch = (request, file, init) => {
    if (!file || request.known !== file.version) {
      request.answer = 'changed';
      return new Response('changed on disk since it was read', { status: 412 });
    }
    const edited = applyEdits(file.text, init.headers['X-Verbolt-Edits'], init.body);
    if (edited === null) {
      request.answer = 'refused';
      return new Response('edits: made against a text of another size', { status: 400 });
    }
    written(request.name, edited);
    request.answer = 'edited';
    return new Response(null, { status: 200, headers: versionHeaders(stored.get(request.name).version) });
  };
  const written = (name, text) => {
    host.writeOutside(name, text);
    unreadableFiles.delete(name);
  };
  globalThis.fetch = async (address, init = {}) => {
    const name = decodeURIComponent(String(address).replace(/^\/data-files\//, ''));
    const method = init.method ?? 'GET';
    const known = init.headers?.['X-Verbolt-Version'] ?? null;
    const request = { method, name, known, answer: null };
    host.requests.push(request);
    if (delay) await new Promise((resolve) => setTimeout(resolve, 1));
    const file = stored.get(name);
    if (method !== 'GET' && host.failWrites && failOnly(name)) {
      request.answer = 'failed';
      return new Response(host.failWrites.message, { status: 500 });
    }
    if (method === 'PATCH') return patch(request, file, init);
    if (method === 'PUT') {
      // A write naming a version replaces only that version, as the host's does.
      if (known !== null && known !== (file?.version ?? '')) {
        request.answer = 'changed';
        const headers = file ? { 'X-Verbolt-Version': file.version } : {};
        return new Response('changed on disk since it was read', { status: 412, headers });
      }
      written(name, init.body);
      request.answer = 'written';
      return new Response(null, { status: 200, headers: versionHeaders(stored.get(name).version) });
    }
    if (unreadableFiles.has(name)) {
      request.answer = 'unreadable';
      return new Response(unreadableFiles.get(name).message, { status: 500 });
    }
    if (!file) {
      request.answer = 'missing';
      return new Response('read: No such file or directory (os error 2)', { status: 404 });
    }
    if (known === file.version) {
      request.answer = 'unchanged';
      return new Response(null, { status: 204, headers: versionHeaders(file.version) });
    }
    request.answer = 'whole';
    return new Response(file.text, { status: 200, headers: versionHeaders(file.version) });
  };
  return host;
}
