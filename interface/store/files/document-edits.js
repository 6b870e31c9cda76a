// A JSON object's text as its members, and a change of it as edits of the
// bytes that differ (the host's PATCH of a data file): an answer changes one
// record of a document that may hold a megabyte of history, and sending only
// that record keeps the answer's write small at any size.

const OPEN = 1; // "{"
const COMMA = 1;

/** UTF-8 length of `text` from `start` to `end`; JSON text holds no lone surrogate. */
export function utf8Length(text, start = 0, end = text.length) {
  let bytes = 0;
  for (let i = start; i < end; i += 1) {
    const code = text.charCodeAt(i);
    // A surrogate pair is 4 bytes, 2 per half.
    bytes += code < 0x80 ? 1 : code < 0x800 || (code >= 0xd800 && code <= 0xdfff) ? 2 : 3;
  }
  return bytes;
}

/**
 * The object's JSON text member by member: `{ keys, names, texts }`, the
 * keys, their JSON texts and their values' JSON texts, so that
 * documentText() is exactly JSON.stringify(value). With `previous` (the
 * members of this object's text when last written) and `touched` (what
 * changed it since, as watchMembers tells), the other members' texts are
 * taken from `previous` instead of made again. Each value's text is kept
 * as JSON.stringify made it, flat: joined to its name it would be read
 * through a copy of a megabyte.
 */
export function documentMembers(value, { previous = null, touched = null } = {}) {
  // Members a change did not reach are written as they were: `previous` holds their text.
  const kept = new Map();
  if (previous && touched) {
    previous.keys.forEach((key, i) => {
      if (!touched.has(key)) kept.set(key, i);
    });
  }
  const keys = [];
  const names = [];
  const texts = [];
  for (const key of Object.keys(value)) {
    if (kept.has(key)) {
      const i = kept.get(key);
      keys.push(key);
      names.push(previous.names[i]);
      texts.push(previous.texts[i]);
      continue;
    }
    const text = JSON.stringify(value[key]);
    // Left out by JSON.stringify too (undefined, functions, symbols).
    if (text === undefined) continue;
    keys.push(key);
    names.push(JSON.stringify(key));
    texts.push(text);
  }
  return { keys, names, texts };
}

/**
 * A view of `object` for a change, and the names of the members the change
 * may have altered (`touched`): every member it read, wrote or removed.
 * Listing the names alone touches nothing; listing them with their values
 * (Object.keys, then each value) touches them all.
 */
export function watchMembers(object) {
  const touched = new Set();
  const touch = (key) => {
    if (typeof key === 'string') touched.add(key);
  };
  const view = new Proxy(object, {
    get(target, key) {
      touch(key);
      return Reflect.get(target, key);
    },
    set(target, key, value) {
      touch(key);
      return Reflect.set(target, key, value);
    },
    defineProperty(target, key, descriptor) {
      touch(key);
      return Reflect.defineProperty(target, key, descriptor);
    },
    deleteProperty(target, key) {
      touch(key);
      return Reflect.deleteProperty(target, key);
    },
    getOwnPropertyDescriptor(target, key) {
      touch(key);
      return Reflect.getOwnPropertyDescriptor(target, key);
    },
  });
  return { view, touched };
}

export function documentText({ names, texts }) {
  return `{${names.map((name, i) => `${name}:${texts[i]}`).join(',')}}`;
}

/** The UTF-8 length of each member's text ("name":value). */
export function memberBytes({ names, texts }) {
  return names.map((name, i) => utf8Length(name) + 1 + utf8Length(texts[i]));
}

function isHighSurrogate(code) {
  return code >= 0xd800 && code <= 0xdbff;
}

function isLowSurrogate(code) {
  return code >= 0xdc00 && code <= 0xdfff;
}

const BLOCK = 4096;

// How many code units two texts share from the start: block by block (a
// comparison of equal runs is native), then unit by unit.
function sharedHead(a, b, limit) {
  let head = 0;
  while (head + BLOCK <= limit && a.slice(head, head + BLOCK) === b.slice(head, head + BLOCK)) head += BLOCK;
  while (head < limit && a.charCodeAt(head) === b.charCodeAt(head)) head += 1;
  return head;
}

function sharedTail(a, b, limit) {
  let tail = 0;
  while (tail + BLOCK <= limit &&
         a.slice(a.length - tail - BLOCK, a.length - tail) === b.slice(b.length - tail - BLOCK, b.length - tail)) tail += BLOCK;
  while (tail < limit && a.charCodeAt(a.length - 1 - tail) === b.charCodeAt(b.length - 1 - tail)) tail += 1;
  return tail;
}

// The differing middle of two texts, never splitting a surrogate pair.
function differingMiddle(before, after) {
  const shorter = Math.min(before.length, after.length);
  let head = sharedHead(before, after, shorter);
  if (head > 0 && isHighSurrogate(after.charCodeAt(head - 1))) head -= 1;
  let tail = sharedTail(before, after, shorter - head);
  if (tail > 0 && isLowSurrogate(after.charCodeAt(after.length - tail))) tail -= 1;
  return { head, tail };
}

/**
 * The edits that turn the text of `before` (members as documentMembers
 * gives them, with `bytes` as memberBytes gives them) into that of `after`:
 * `{ header, inserted, bytes }`, the X-Verbolt-Edits header, the inserted
 * text and memberBytes(after). Null when the members are not the same keys
 * in the same order, or when the edits would not be much smaller than the
 * whole text.
 */
export function documentEdits(before, after) {
  const count = after.keys.length;
  if (before.keys.length !== count || before.keys.some((key, i) => key !== after.keys[i])) return null;
  const baseBytes = OPEN + before.bytes.reduce((sum, n) => sum + n, 0) + Math.max(count - 1, 0) * COMMA + 1;
  const edits = [];
  const inserted = [];
  const bytes = [];
  let insertedBytes = 0;
  let offset = OPEN;
  for (let i = 0; i < count; i += 1) {
    const old = before.texts[i];
    const now = after.texts[i];
    if (old === now) {
      bytes.push(before.bytes[i]);
    } else {
      const { head, tail } = differingMiddle(old, now);
      const middle = now.slice(head, now.length - tail);
      const middleBytes = utf8Length(middle);
      const removedBytes = utf8Length(old, head, old.length - tail);
      // Only the shorter of the shared ends is counted; the member's length gives the other.
      const nameBytes = utf8Length(after.names[i]) + 1;
      const valueBytes = before.bytes[i] - nameBytes;
      const headBytes = head <= tail
        ? utf8Length(now, 0, head)
        : valueBytes - removedBytes - utf8Length(now, now.length - tail);
      edits.push(`${offset + nameBytes + headBytes}:${removedBytes}:${middleBytes}`);
      inserted.push(middle);
      insertedBytes += middleBytes;
      bytes.push(before.bytes[i] - removedBytes + middleBytes);
    }
    offset += before.bytes[i] + COMMA;
  }
  // Sending most of the text as edits saves nothing over sending it whole.
  if (insertedBytes * 2 > baseBytes) return null;
  return { header: [baseBytes, ...edits].join(' '), inserted: inserted.join(''), bytes };
}
