// The learner's stored state: word progress of each study mode, saved
// study sessions and the deck order in the data document, the personal
// word list in its own file, and the reset of all of it.
//
// Every operation runs in its file's turn (file-turns.js) on the content
// held after the first read (held-files.js); a change is a function applied
// to that content, then written, and made again over a fresh read when the
// file changed on disk since (change-retry.js). What cannot be read is never
// replaced unawares (stored-values.js).

import { changeFile } from './files/change-retry.js';
import { PartlyReplaced, reportDataFault } from './data-faults.js';
import { CUSTOM_LIST_FILE, DATA_FILE } from './files/files.js';
import { inTurn, readInTurn } from './files/file-turns.js';
import { currentEntry } from './files/held-files.js';
import { LOCAL_KEYS, removeLocal } from './local/local-keys.js';
import { recordEvent, savedWithEvent } from './history/history-record.js';
import { isPlainObject, setOwn } from './json-values.js';
import { storedValueFrom, writeOverFound } from './files/stored-values.js';
import { MODE_FLASH, MODE_LISTEN, MODE_WRITE, normalizeMode } from './study-mode.js';

// Member names in the data document (the local-storage keys are LOCAL_KEYS).
export const DOCUMENT_KEYS = Object.freeze({
  SESSION: 'vb_session',
  DECK_ORDER: 'vb_deck_order',
});

const PROGRESS_MEMBERS = Object.freeze({
  [MODE_FLASH]: 'word_progress',
  [MODE_WRITE]: 'word_progress_write',
  [MODE_LISTEN]: 'word_progress_listen',
});

function progressMember(mode) {
  return PROGRESS_MEMBERS[normalizeMode(mode)];
}

export function getSessionKey(deckId, limit, mode) {
  return `${DOCUMENT_KEYS.SESSION}:${deckId}:${limit}:${normalizeMode(mode)}`;
}

// The file's held entry; a file that could not be read is told about at every fresh read.
async function currentOf(file, accepts, empty) {
  const entry = await currentEntry(file, (outcome) => storedValueFrom(outcome, accepts, empty));
  if (entry.found.readError) reportDataFault({ kind: 'unreadable', file });
  return entry;
}

const currentDocument = () => currentOf(DATA_FILE, isPlainObject, () => ({}));
const currentList = () => currentOf(CUSTOM_LIST_FILE, Array.isArray, () => []);

function changeDocument(change, writeOptions) {
  return inTurn(DATA_FILE, () =>
    changeFile(DATA_FILE, currentDocument, change, (entry, overVersion, touched) =>
      writeOverFound(DATA_FILE, entry.value, entry.found, { ...writeOptions, overVersion, touched })),
  );
}

// The list is not started anew over text that is not one unless the caller says so (`keepAs`,
// the copy's name the learner agreed to, or `replaceUnreadable`).
function changeList(change, writeOptions = {}) {
  return inTurn(CUSTOM_LIST_FILE, () =>
    changeFile(CUSTOM_LIST_FILE, currentList, change, (entry, overVersion) =>
      writeOverFound(CUSTOM_LIST_FILE, entry.value, entry.found, { askFirst: true, ...writeOptions, overVersion })),
  );
}

function readDocument(pick) {
  return readInTurn(DATA_FILE, async () => (await currentDocument()).value, pick);
}

function setProgress(document, phraseKey, lvl, next, mode) {
  const member = progressMember(mode);
  if (!isPlainObject(document[member])) document[member] = {};
  setOwn(document[member], phraseKey, { lvl, next });
}

// A copy of the phrase's record, or null.
function progressRecord(document, phraseKey, mode) {
  const map = document[progressMember(mode)];
  return isPlainObject(map) && Object.hasOwn(map, phraseKey) ? { ...map[phraseKey] } : null;
}

function setSession(document, deckId, limit, record, mode) {
  setOwn(document, getSessionKey(deckId, limit, mode), record);
}

// Callers get copies: what they do with them never reaches the held document.
export function loadAllWordProgress(mode) {
  return readDocument((document) => {
    const map = document[progressMember(mode)];
    // Records are replaced on change, never altered, so a shallow copy is enough.
    return isPlainObject(map) ? { ...map } : {};
  });
}

export function saveWordProgress(phraseKey, lvl, next, mode) {
  return changeDocument((document) => {
    setProgress(document, phraseKey, lvl, next, mode);
  });
}

export function saveSession(deckId, limit, record, mode) {
  return changeDocument((document) => {
    setSession(document, deckId, limit, structuredClone(record), mode);
  });
}

/**
 * An answer's two saves in one write: the phrase's progress record, then,
 * unless `session` is null, the session record ({ deckId, limit, record })
 * — the document left is what `saveWordProgress` then `saveSession` leave.
 * The history records the answer at `at` (ms; the history's clock by default), right when the
 * level it leaves is above 0: only a wrong answer leaves level 0.
 * Resolves to the phrase's record it replaced ({ lvl, next }, or null).
 */
export function saveAnswer(phraseKey, lvl, next, mode, session, at = undefined) {
  const event = { e: 'answer', k: phraseKey, m: normalizeMode(mode), ok: lvl > 0, lvl, next };
  return savedWithEvent(() => recordEvent(event, at), changeDocument((document) => {
    const replaced = progressRecord(document, phraseKey, mode);
    setProgress(document, phraseKey, lvl, next, mode);
    setChosenSession(document, session, mode);
    return replaced;
  }));
}

// A function decides in the write's own turn, so a session left while earlier
// writes ran is not stored again.
function setChosenSession(document, session, mode) {
  const chosen = typeof session === 'function' ? session() : session;
  if (chosen) setSession(document, chosen.deckId, chosen.limit, structuredClone(chosen.record), mode);
}

/**
 * Takes an answer back in one write: the phrase's progress record becomes `record`
 * ({ lvl, next }, or null for none) and, unless `session` is null, the session record is
 * stored as for `saveAnswer`.
 */
export function restoreAnswer(phraseKey, record, mode, session) {
  const undo = { e: 'undo', k: phraseKey, m: normalizeMode(mode), lvl: record?.lvl ?? -1, next: record?.next ?? 0 };
  return savedWithEvent(() => recordEvent(undo), changeDocument((document) => {
    if (record) {
      setProgress(document, phraseKey, record.lvl, record.next, mode);
    } else {
      const map = document[progressMember(mode)];
      if (isPlainObject(map)) delete map[phraseKey];
    }
    setChosenSession(document, session, mode);
  }));
}

export function loadSession(deckId, limit, mode) {
  return readDocument((document) => structuredClone(document[getSessionKey(deckId, limit, mode)] ?? null));
}

export function clearSession(deckId, limit, mode) {
  return changeDocument((document) => {
    delete document[getSessionKey(deckId, limit, mode)];
  });
}

export function loadDeckOrder() {
  return readDocument((document) => {
    const order = document[DOCUMENT_KEYS.DECK_ORDER];
    return isPlainObject(order) ? structuredClone(order) : {};
  });
}

export function saveDeckOrder(order) {
  return savedWithEvent(() => recordEvent({ e: 'deck-order', order: structuredClone(order) }), changeDocument((document) => {
    document[DOCUMENT_KEYS.DECK_ORDER] = structuredClone(order);
  }));
}

export function loadCustomList() {
  return readInTurn(CUSTOM_LIST_FILE, async () => (await currentList()).value, (list) => [...list]);
}

export function saveCustomList(list, writeOptions) {
  return changeList((held) => {
    held.splice(0, held.length, ...list);
  }, writeOptions);
}

/**
 * Puts `phrase` on the personal list unless it is there; answers whether it was added. Over a
 * list file that holds no list it fails with ListNeedsNewStart, naming the copy of the old
 * text to keep; given that name as `keepAs`, it keeps that copy and starts a new list.
 */
export function addCustomPhrase(phrase, { keepAs = null } = {}) {
  return savedWithEvent(() => recordEvent({ e: 'word-add', k: phrase }), changeList((list) => {
    if (list.includes(phrase)) return false;
    list.push(phrase);
    return true;
  }, { keepAs }));
}

/** Takes `phrase` off the personal list; answers whether it was there. */
export function removeCustomPhrase(phrase) {
  return savedWithEvent(() => recordEvent({ e: 'word-remove', k: phrase }), changeList((list) => {
    const index = list.indexOf(phrase);
    if (index < 0) return false;
    list.splice(index, 1);
    return true;
  }));
}

// A failing step ends the reset with its error; the steps before it stay done.
// The learner has confirmed discarding everything, so a document that
// cannot be read is replaced too rather than blocking the reset.
export async function resetAllProgress() {
  await recordEvent({ e: 'reset' });
  await changeDocument(
    (document) => {
      for (const member of Object.values(PROGRESS_MEMBERS)) delete document[member];
      for (const key of Object.keys(document)) {
        if (key.startsWith(`${DOCUMENT_KEYS.SESSION}:`)) delete document[key];
      }
      delete document[DOCUMENT_KEYS.DECK_ORDER];
    },
    { replaceUnreadable: true },
  );
  await changeList((list) => {
    list.length = 0;
  }, { replaceUnreadable: true, askFirst: false });
  removeLocal(LOCAL_KEYS.STREAK);
  removeLocal(LOCAL_KEYS.SETTINGS);
}

/** The data document and the personal word list as stored, each read in its file's turn (an export). */
export async function loadAllData() {
  const [document, customList] = await Promise.all([readDocument((value) => structuredClone(value)), loadCustomList()]);
  return { document, customList };
}

function replaceWhole(current, value) {
  for (const key of Object.keys(current)) delete current[key];
  for (const [key, member] of Object.entries(structuredClone(value))) setOwn(current, key, member);
}

// The data document as it is before an import, to put back; null when it could not be read.
function documentBefore() {
  return inTurn(DATA_FILE, async () => {
    const entry = await currentDocument();
    return entry.found.readError ? null : structuredClone(entry.value);
  });
}

/**
 * Replaces the data document and the personal word list whole (an import the learner
 * confirmed, of values already checked), both or neither: when the list cannot be written,
 * the document is put back as it was. Fails with the write's error when neither was
 * replaced, or with PartlyReplaced when the document could not be put back. A file that
 * cannot be read is replaced too.
 */
export async function replaceAllData(document, customList) {
  const before = await documentBefore();
  await changeDocument((current) => replaceWhole(current, document), { replaceUnreadable: true });
  try {
    await saveCustomList(customList, { replaceUnreadable: true, askFirst: false });
  } catch (error) {
    if (before === null) throw new PartlyReplaced([DATA_FILE], [CUSTOM_LIST_FILE], error);
    try {
      await changeDocument((current) => replaceWhole(current, before));
    } catch {
      throw new PartlyReplaced([DATA_FILE], [CUSTOM_LIST_FILE], error);
    }
    throw error;
  }
  await recordEvent({ e: 'import', ...progressStateOf(document, customList) });
}

// The part of the stored state the history replays to: every progress map that holds a record,
// My Words and the deck order; sessions stay this computer's own.
function progressStateOf(document, words) {
  const progress = {};
  for (const member of Object.keys(document).filter((name) => name.startsWith('word_progress')).sort()) {
    const map = document[member];
    if (isPlainObject(map) && Object.keys(map).length) progress[member] = structuredClone(map);
  }
  const order = document[DOCUMENT_KEYS.DECK_ORDER];
  return { progress, words: [...words], order: isPlainObject(order) ? structuredClone(order) : null };
}

/** The progress maps, My Words and the deck order as stored ({ progress, words, order }). */
export async function loadProgressState() {
  const [document, words] = await Promise.all([readDocument((value) => value), loadCustomList()]);
  return progressStateOf(document, words);
}

/**
 * Stores the progress the history replayed to (`state` as loadProgressState answers it) where
 * the stored one differs, in one write per file; recorded in no history. `isCurrent()`, asked in
 * each file's turn, tells whether the replay still holds every change (else nothing more is
 * written and the answer is 'stale'). Answers whether anything changed.
 */
export async function storeReplayedState(state, isCurrent = () => true) {
  let stale = false;
  const changedDocument = await changeDocument((document) => {
    let changed = false;
    if (!isCurrent()) {
      stale = true;
      return false;
    }
    const members = new Set([...Object.keys(document).filter((member) => member.startsWith('word_progress')), ...Object.keys(state.progress)]);
    for (const member of members) {
      const replayed = state.progress[member];
      if (JSON.stringify(document[member]) === JSON.stringify(replayed)) continue;
      changed = true;
      if (replayed) document[member] = structuredClone(replayed);
      else delete document[member];
    }
    const order = document[DOCUMENT_KEYS.DECK_ORDER] ?? null;
    if (JSON.stringify(order) !== JSON.stringify(state.order)) {
      changed = true;
      if (state.order) document[DOCUMENT_KEYS.DECK_ORDER] = structuredClone(state.order);
      else delete document[DOCUMENT_KEYS.DECK_ORDER];
    }
    return changed;
  });
  if (stale) return 'stale';
  const changedList = await changeList((list) => {
    if (!isCurrent()) {
      stale = true;
      return false;
    }
    if (JSON.stringify(list) === JSON.stringify(state.words)) return false;
    list.splice(0, list.length, ...state.words);
    return true;
  });
  if (stale) return 'stale';
  return changedDocument || changedList;
}
