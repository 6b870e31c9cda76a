// The running study session, shared by the trainer's views. One session at a
// time; empty after an abort.

import { restoreAnswer, saveAnswer, saveSession } from '../../store/store.js';
import { sessionRecord } from './session-rules.js';

let _trainerState = null;
// Every view drawn takes a number; a view still loading when a newer one
// starts draws nothing.
let _viewId = 0;

export function getTrainerState() {
  return _trainerState;
}

export function setTrainerState(state) {
  _trainerState = state;
  _viewId += 1;
}

export function clearTrainerState() {
  setTrainerState(null);
}

/** A number for a view about to be drawn; `isCurrentView` tells whether it still is the newest. */
export function nextViewId() {
  _viewId += 1;
  return _viewId;
}

export function isCurrentView(viewId, state) {
  return viewId === _viewId && state === _trainerState;
}

/** Stores the session record of `state` (the running session by default). */
export async function saveSessionState(state = _trainerState) {
  // A review keeps no session record (see startTraining).
  if (!state || state.review) return;
  await saveSession(state.deckId, state.limit, sessionRecord(state), state.mode);
}

export function trainerContainer() {
  return document.getElementById('trainer-content');
}

/**
 * Stores an answer's progress `record` for `phrase` and, while `state` is still the running
 * session when the write happens, its session record, in one write. Resolves to the phrase's
 * progress record it replaced (null if none). `at`: the time it was graded at (ms).
 */
export async function saveAnswerState(state, phrase, record, at = undefined) {
  return saveAnswer(phrase, record.lvl, record.next, state.mode, runningSession(state), at);
}

// The session record of `state` as it is when the write happens, while it is still the running
// session; `lists` replace its card lists.
function runningSession(state, lists = {}) {
  return () => (getTrainerState() === state && !state.review
    ? { deckId: state.deckId, limit: state.limit, record: sessionRecord({ ...state, ...lists }) }
    : null);
}

/**
 * Takes an answer back in one write: `phrase`'s progress `record` as it was (null for none) and,
 * while `state` is still the running session, its session record with the card `lists`
 * ({ sessionCards, history, ignore }) the undo gives it.
 */
export async function restoreAnswerState(state, phrase, record, lists) {
  await restoreAnswer(phrase, record, state.mode, runningSession(state, lists));
}
