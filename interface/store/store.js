// The learner's stored state: word progress of each study mode, saved
// study sessions and the deck order in the data document, the personal
// word list in its own file, and the reset of all of it.
//
// The store holds each file's parsed content after its first read and
// reads it again only when the file changed on disk since (the host tells
// from the file's identity, size and time). Every change is a function
// applied to the held content inside that file's turn, then written whole:
// operations on one file run one at a time in call order, so a change that
// starts while another waits for the backend cannot write back a stale copy
// over it. A change does not ask first: its write names the version it was
// made over, and if the file changed on disk since, the change is made again
// on a fresh read. A failed read or write drops what is held.

import { watchMembers } from './document-edits.js';
import {
  CUSTOM_LIST_FILE,
  DATA_FILE,
  FileChangedOnDisk,
  dataDocumentFrom,
  fsWriteJSON,
  parseStoredJSON,
  readFileIfChanged,
  writeDataDocument,
} from './files.js';
import { LOCAL_KEYS, removeLocal } from './local-keys.js';
import { isPlainObject } from './json-values.js';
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

// Per file: the promise that settles when its last operation has, how many are unsettled, and
// how many were ever queued.
const turns = new Map();

function startNow(task) {
  try {
    return Promise.resolve(task());
  } catch (error) {
    return Promise.reject(error);
  }
}

// Runs `task` after every operation on `file` called before it has finished;
// with none unsettled, at once, so that an answer's write is on its way
// before its caller goes on to draw. A failure reaches this task's caller
// only; later operations still run.
function inTurn(file, task) {
  const turn = turns.get(file) ?? { tail: Promise.resolve(), open: 0, queued: 0 };
  turns.set(file, turn);
  turn.queued += 1;
  const result = turn.open === 0 ? startNow(task) : turn.tail.then(task);
  turn.open += 1;
  // Registered before the caller's own reactions, so a caller that goes on once this settles
  // already finds the file's turn free.
  const settle = () => {
    turn.open -= 1;
  };
  turn.tail = result.then(settle, settle);
  return result;
}

// What a write over a document read whole and well has to keep aside: nothing.
const READ_WELL = Object.freeze({ unreadableText: null, readError: null });

const held = new Map();

// The file's content as held, read again when it changed on disk: `read`
// makes the held entry ({ value, found }) from a read's outcome.
async function current(file, read) {
  const entry = held.get(file);
  const outcome = await readFileIfChanged(file, entry?.version);
  if (outcome.unchanged && entry) return entry;
  const fresh = { ...read(outcome), version: outcome.version };
  held.set(file, fresh);
  return fresh;
}

function currentDocument() {
  return current(DATA_FILE, (outcome) => {
    const found = dataDocumentFrom(outcome);
    return { value: found.document, found };
  });
}

function currentList() {
  return current(CUSTOM_LIST_FILE, (outcome) => {
    const parsed = parseStoredJSON(outcome.text);
    return { value: parsed.state === 'ok' && Array.isArray(parsed.value) ? parsed.value : [], found: READ_WELL };
  });
}

// Applies `change` to the held content and writes it (`write(entry, overVersion)`);
// nothing stays held unless the write succeeded.
async function changeHeld(file, entry, change, write, overVersion = null) {
  held.delete(file);
  // What the change reached of an object's members: the write makes only those again.
  const watched = isPlainObject(entry.value) ? watchMembers(entry.value) : null;
  const result = change(watched?.view ?? entry.value);
  const version = await write(entry, overVersion, watched?.touched ?? null);
  held.set(file, { value: entry.value, found: READ_WELL, version });
  return result;
}

// Changes the held content over the version it was read or written at; where
// no version is known, or the file changed on disk since, on a fresh read. That
// second write is unconditional, as a read followed by a write always was.
async function changeFile(file, current, change, write) {
  const entry = held.get(file);
  if (entry?.version) {
    try {
      return await changeHeld(file, entry, change, write, entry.version);
    } catch (error) {
      if (!(error instanceof FileChangedOnDisk)) throw error;
    }
  }
  return changeHeld(file, await current(), change, write);
}

function changeDocument(change, writeOptions) {
  return inTurn(DATA_FILE, () =>
    changeFile(DATA_FILE, currentDocument, change, (entry, overVersion, touched) =>
      writeDataDocument(entry.value, entry.found, { ...writeOptions, overVersion, touched })),
  );
}

function changeList(change) {
  return inTurn(CUSTOM_LIST_FILE, () =>
    changeFile(CUSTOM_LIST_FILE, currentList, change, (entry, overVersion) =>
      fsWriteJSON(CUSTOM_LIST_FILE, entry.value, { overVersion })),
  );
}

// Per file: the read whose turn has come or is coming, while nothing was queued after it.
const sharedReads = new Map();

// Runs `pick` on the file's held content in its turn. A screen asks for several parts of a file
// at once; reads that come while another waits for or runs its look at the disk, with nothing
// queued on the file since, take their parts from that look, still within its turn.
function readInTurn(file, current, pick) {
  const shared = sharedReads.get(file);
  if (shared && shared.queued === turns.get(file).queued) {
    return new Promise((resolve, reject) => {
      shared.readers.push({ pick, resolve, reject });
    });
  }
  const read = { readers: [], queued: 0 };
  const answerReaders = (outcome) => {
    if (sharedReads.get(file) === read) sharedReads.delete(file);
    for (const reader of read.readers) {
      try {
        if ('error' in outcome) reader.reject(outcome.error);
        else reader.resolve(reader.pick(outcome.value));
      } catch (error) {
        reader.reject(error);
      }
    }
  };
  const result = inTurn(file, async () => {
    let value;
    try {
      ({ value } = await current());
    } catch (error) {
      answerReaders({ error });
      throw error;
    }
    answerReaders({ value });
    return pick(value);
  });
  read.queued = turns.get(file).queued;
  sharedReads.set(file, read);
  return result;
}

function readDocument(pick) {
  return readInTurn(DATA_FILE, currentDocument, pick);
}

function setProgress(document, phraseKey, lvl, next, mode) {
  const member = progressMember(mode);
  if (!isPlainObject(document[member])) document[member] = {};
  document[member][phraseKey] = { lvl, next };
}

// A copy of the phrase's record, or null.
function progressRecord(document, phraseKey, mode) {
  const map = document[progressMember(mode)];
  return isPlainObject(map) && Object.hasOwn(map, phraseKey) ? { ...map[phraseKey] } : null;
}

function setSession(document, deckId, limit, record, mode) {
  document[getSessionKey(deckId, limit, mode)] = record;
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
 * Resolves to the phrase's record it replaced ({ lvl, next }, or null).
 */
export function saveAnswer(phraseKey, lvl, next, mode, session) {
  return changeDocument((document) => {
    const replaced = progressRecord(document, phraseKey, mode);
    setProgress(document, phraseKey, lvl, next, mode);
    setChosenSession(document, session, mode);
    return replaced;
  });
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
  return changeDocument((document) => {
    if (record) {
      setProgress(document, phraseKey, record.lvl, record.next, mode);
    } else {
      const map = document[progressMember(mode)];
      if (isPlainObject(map)) delete map[phraseKey];
    }
    setChosenSession(document, session, mode);
  });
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
  return changeDocument((document) => {
    document[DOCUMENT_KEYS.DECK_ORDER] = structuredClone(order);
  });
}

export function loadCustomList() {
  return readInTurn(CUSTOM_LIST_FILE, currentList, (list) => [...list]);
}

export function saveCustomList(list) {
  return changeList((held) => {
    held.splice(0, held.length, ...list);
  });
}

/** Puts `phrase` on the personal list unless it is there; answers whether it was added. */
export function addCustomPhrase(phrase) {
  return changeList((list) => {
    if (list.includes(phrase)) return false;
    list.push(phrase);
    return true;
  });
}

/** Takes `phrase` off the personal list; answers whether it was there. */
export function removeCustomPhrase(phrase) {
  return changeList((list) => {
    const index = list.indexOf(phrase);
    if (index < 0) return false;
    list.splice(index, 1);
    return true;
  });
}

export function resetDeckProgress(phraseKeys, mode) {
  return changeDocument((document) => {
    const map = document[progressMember(mode)];
    if (!isPlainObject(map)) return;
    for (const key of phraseKeys) delete map[key];
  });
}

// A failing step ends the reset with its error; the steps before it stay done.
// The learner has confirmed discarding everything, so a document that
// cannot be read is replaced too rather than blocking the reset.
export async function resetAllProgress() {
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
  });
  removeLocal(LOCAL_KEYS.STREAK);
  removeLocal(LOCAL_KEYS.SETTINGS);
}

/** The data document and the personal word list as stored, each read in its file's turn (an export). */
export async function loadAllData() {
  const [document, customList] = await Promise.all([readDocument((value) => structuredClone(value)), loadCustomList()]);
  return { document, customList };
}

/**
 * Replaces the data document and the personal word list whole (an import the learner
 * confirmed, of values already checked). A document that cannot be read is replaced too.
 */
export async function replaceAllData(document, customList) {
  await changeDocument(
    (current) => {
      for (const key of Object.keys(current)) delete current[key];
      Object.assign(current, structuredClone(document));
    },
    { replaceUnreadable: true },
  );
  await saveCustomList(customList);
}
