// The progress file: one JSON file holding both data files and the local settings the program
// owns, written by "Export progress" and read back by "Import progress". An import is checked
// in full before anything is replaced; a file that fails any check is refused with the reason
// and the place. DOM-free.

import { isPlainObject, setOwn } from './json-values.js';

const PROGRESS_FILE_FORMAT = 'verbolt-progress';
const PROGRESS_FILE_VERSION = 1;
const DATA_FILE_NAME = 'app_data.json';
const LIST_FILE_NAME = 'user_custom.json';
/** The local keys carried in the file: theme, language, settings, streak. */
export const CARRIED_LOCAL_KEYS = Object.freeze(['vb_theme', 'vb_lang', 'vb_settings', 'vb_streak']);

const PROGRESS_MEMBERS = ['word_progress', 'word_progress_write', 'word_progress_listen'];
const DECK_ORDER_MEMBER = 'vb_deck_order';
const SESSION_KEY = /^vb_session:.+:\d+:(flash|write|listen)$/;
const DATE = /^\d{4}-\d{2}-\d{2}$/;
const LOCAL_TEXTS = { vb_theme: ['dark', 'light'], vb_lang: ['en', 'de', 'fr', 'it'] };

/** The suggested file name for an export made on `date`. */
export function progressFileName(date = new Date()) {
  return `verbolt-progress-${date.toISOString().slice(0, 10)}.json`;
}

/** The text of a progress file; `local` maps carried keys to their stored values. */
export function buildProgressFile({ document, customList, local, exportedAt = new Date() }) {
  const carried = {};
  for (const key of CARRIED_LOCAL_KEYS) if (local[key] !== undefined && local[key] !== null) carried[key] = local[key];
  return `${JSON.stringify({
    format: PROGRESS_FILE_FORMAT,
    version: PROGRESS_FILE_VERSION,
    exportedAt: exportedAt.toISOString(),
    files: { [DATA_FILE_NAME]: document, [LIST_FILE_NAME]: customList },
    local: carried,
  }, null, 1)}\n`;
}

class Refusal extends Error {
  constructor(reason, where = '') {
    super(reason);
    this.reason = reason;
    this.where = where;
  }
}

const BYTE_ORDER_MARK = '\uFEFF';
const at = (path, key) => `${path}[${JSON.stringify(key)}]`;
const isLevel = (value) => Number.isSafeInteger(value) && value >= 0;

function check(condition, where) {
  if (!condition) throw new Refusal('bad_value', where);
}

function checkedPhrases(value, where, { unique = false, max = Infinity } = {}) {
  check(Array.isArray(value) && value.length <= max, where);
  value.forEach((phrase, index) => check(typeof phrase === 'string' && phrase !== '', `${where}[${index}]`));
  if (unique) check(new Set(value).size === value.length, where);
  return [...value];
}

// Records are rebuilt with their members in the stored order, lvl then next.
function checkedProgress(map, where) {
  check(isPlainObject(map), where);
  const out = {};
  for (const [phrase, record] of Object.entries(map)) {
    const place = at(where, phrase);
    check(isPlainObject(record) && Object.keys(record).every((key) => key === 'lvl' || key === 'next'), place);
    check(isLevel(record.lvl) && Number.isSafeInteger(record.next), place);
    // A phrase may be any text, "__proto__" too.
    setOwn(out, phrase, { lvl: record.lvl, next: record.next });
  }
  return out;
}

function checkedDocument(document, where) {
  check(isPlainObject(document), where);
  const out = {};
  for (const [key, value] of Object.entries(document)) {
    const place = at(where, key);
    if (PROGRESS_MEMBERS.includes(key)) {
      out[key] = checkedProgress(value, place);
    } else if (key === DECK_ORDER_MEMBER) {
      check(isPlainObject(value) && Object.values(value).every(isLevel), place);
      setOwn(out, key, { ...value });
    } else {
      check(SESSION_KEY.test(key) && isPlainObject(value), place);
      out[key] = {
        cardIds: checkedPhrases(value.cardIds, `${place}.cardIds`),
        history: checkedPhrases(value.history, `${place}.history`),
        ignore: checkedPhrases(value.ignore, `${place}.ignore`, { max: 3 }),
      };
    }
  }
  return out;
}

function checkedLocal(local, where) {
  if (local === undefined) return {};
  check(isPlainObject(local), where);
  const out = {};
  for (const [key, value] of Object.entries(local)) {
    const place = at(where, key);
    check(CARRIED_LOCAL_KEYS.includes(key), place);
    if (Object.hasOwn(LOCAL_TEXTS, key)) {
      check(LOCAL_TEXTS[key].includes(value), place);
    } else if (key === 'vb_settings') {
      check(isPlainObject(value) && (value.muted === undefined || typeof value.muted === 'boolean'), place);
    } else {
      check(isPlainObject(value) && isLevel(value.count)
        && (value.lastDate === null || (typeof value.lastDate === 'string' && DATE.test(value.lastDate))), place);
    }
    out[key] = value;
  }
  return out;
}

/**
 * Checks the text of a progress file in full. Answers { ok: true, document, customList, local }
 * with the values to store, or { ok: false, reason, where }: reason 'not_json',
 * 'not_progress_file', 'newer' or 'bad_value' (where names the place, e.g.
 * files["app_data.json"]["word_progress"]["Olá"]).
 */
export function checkProgressFile(text) {
  let parsed;
  try {
    // Editors on some systems put a byte-order mark before the text.
    parsed = JSON.parse(text.startsWith(BYTE_ORDER_MARK) ? text.slice(1) : text);
  } catch {
    return { ok: false, reason: 'not_json', where: '' };
  }
  try {
    if (!isPlainObject(parsed) || parsed.format !== PROGRESS_FILE_FORMAT || !Number.isSafeInteger(parsed.version)) {
      throw new Refusal('not_progress_file');
    }
    if (parsed.version > PROGRESS_FILE_VERSION) throw new Refusal('newer');
    check(parsed.version === PROGRESS_FILE_VERSION, 'version');
    const { files } = parsed;
    check(isPlainObject(files) && Object.keys(files).every((name) => name === DATA_FILE_NAME || name === LIST_FILE_NAME), 'files');
    check(Object.hasOwn(files, DATA_FILE_NAME) && Object.hasOwn(files, LIST_FILE_NAME), 'files');
    return {
      ok: true,
      document: checkedDocument(files[DATA_FILE_NAME], at('files', DATA_FILE_NAME)),
      customList: checkedPhrases(files[LIST_FILE_NAME], at('files', LIST_FILE_NAME), { unique: true }),
      local: checkedLocal(parsed.local, 'local'),
    };
  } catch (error) {
    if (error instanceof Refusal) return { ok: false, reason: error.reason, where: error.where };
    throw error;
  }
}
