// The learner's stored state: word progress of both study modes, saved
// study sessions and the deck order in the data document, the personal
// word list in its own file, and the reset of all of it.
//
// Every change of the data document reloads the whole document, changes
// one member and writes it all back. Store operations run one at a time
// in call order, so a change that starts while another is still waiting
// for the backend cannot write back a stale copy over it.

import {
  CUSTOM_LIST_FILE,
  fsReadJSON,
  fsWriteJSON,
  loadData,
  readDataDocument,
  writeDataDocument,
} from './files.js';
import { LOCAL_KEYS, removeLocal } from './local-keys.js';
import { isPlainObject } from './json-values.js';
import { MODE_FLASH, MODE_WRITE, normalizeMode } from './study-mode.js';

// Member names in the data document (the local-storage keys are LOCAL_KEYS).
export const DOCUMENT_KEYS = Object.freeze({
  SESSION: 'vb_session',
  DECK_ORDER: 'vb_deck_order',
});

const PROGRESS_MEMBERS = Object.freeze({
  [MODE_FLASH]: 'word_progress',
  [MODE_WRITE]: 'word_progress_write',
});

function progressMember(mode) {
  return PROGRESS_MEMBERS[normalizeMode(mode)];
}

export function getSessionKey(deckId, limit, mode) {
  return `${DOCUMENT_KEYS.SESSION}:${deckId}:${limit}:${normalizeMode(mode)}`;
}

let queueTail = Promise.resolve();

// Runs `task` after every store operation called before it has finished.
// A failure reaches this task's caller only; later operations still run.
function inTurn(task) {
  const result = queueTail.then(task);
  queueTail = result.catch(() => {});
  return result;
}

async function changeDocument(change, writeOptions) {
  const found = await readDataDocument();
  change(found.document);
  await writeDataDocument(found.document, found, writeOptions);
}

export function loadAllWordProgress(mode) {
  return inTurn(async () => {
    const map = (await loadData())[progressMember(mode)];
    return isPlainObject(map) ? map : {};
  });
}

export function saveWordProgress(phraseKey, lvl, next, mode) {
  return inTurn(() =>
    changeDocument((document) => {
      const member = progressMember(mode);
      if (!isPlainObject(document[member])) document[member] = {};
      document[member][phraseKey] = { lvl, next };
    }),
  );
}

export function saveSession(deckId, limit, record, mode) {
  return inTurn(() =>
    changeDocument((document) => {
      document[getSessionKey(deckId, limit, mode)] = record;
    }),
  );
}

export function loadSession(deckId, limit, mode) {
  return inTurn(async () => (await loadData())[getSessionKey(deckId, limit, mode)] ?? null);
}

export function clearSession(deckId, limit, mode) {
  return inTurn(() =>
    changeDocument((document) => {
      delete document[getSessionKey(deckId, limit, mode)];
    }),
  );
}

export function loadDeckOrder() {
  return inTurn(async () => {
    const order = (await loadData())[DOCUMENT_KEYS.DECK_ORDER];
    return isPlainObject(order) ? order : {};
  });
}

export function saveDeckOrder(order) {
  return inTurn(() =>
    changeDocument((document) => {
      document[DOCUMENT_KEYS.DECK_ORDER] = order;
    }),
  );
}

export function loadCustomList() {
  return inTurn(async () => {
    const list = await fsReadJSON(CUSTOM_LIST_FILE, []);
    return Array.isArray(list) ? list : [];
  });
}

export function saveCustomList(list) {
  return inTurn(() => fsWriteJSON(CUSTOM_LIST_FILE, list));
}

export function resetDeckProgress(phraseKeys, mode) {
  return inTurn(() =>
    changeDocument((document) => {
      const map = document[progressMember(mode)];
      if (!isPlainObject(map)) return;
      for (const key of phraseKeys) delete map[key];
    }),
  );
}

// A failing step ends the reset with its error; the steps before it stay done.
// The learner has confirmed discarding everything, so a document that
// cannot be read is replaced too rather than blocking the reset.
export function resetAllProgress() {
  return inTurn(async () => {
    await changeDocument(
      (document) => {
        delete document[PROGRESS_MEMBERS[MODE_FLASH]];
        delete document[PROGRESS_MEMBERS[MODE_WRITE]];
        for (const key of Object.keys(document)) {
          if (key.startsWith(`${DOCUMENT_KEYS.SESSION}:`)) delete document[key];
        }
        delete document[DOCUMENT_KEYS.DECK_ORDER];
      },
      { replaceUnreadable: true },
    );
    await fsWriteJSON(CUSTOM_LIST_FILE, []);
    removeLocal(LOCAL_KEYS.STREAK);
    removeLocal(LOCAL_KEYS.SETTINGS);
  });
}

/** The data document and the personal word list as stored, read in turn with the saves (an export). */
export function loadAllData() {
  return inTurn(async () => ({ document: await loadData(), customList: await fsReadJSON(CUSTOM_LIST_FILE, []) }));
}

/**
 * Replaces the data document and the personal word list whole (an import the learner
 * confirmed, of values already checked). A document that cannot be read is replaced too.
 */
export function replaceAllData(document, customList) {
  return inTurn(async () => {
    await changeDocument(
      (current) => {
        for (const key of Object.keys(current)) delete current[key];
        Object.assign(current, document);
      },
      { replaceUnreadable: true },
    );
    await fsWriteJSON(CUSTOM_LIST_FILE, customList);
  });
}
