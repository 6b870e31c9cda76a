// "Undo last answer": on the card after an answer, a button (and Ctrl+Z) takes that answer
// back. The phrase's progress record and the session record return to what they were before
// it, in one write; the phrase comes back on screen. The streak stays as it is, and only the
// last answer can be taken back.

import { escapeHtml } from '../../ui/escape.js';
import { __ } from '../../ui/i18n.js';
import { visiblePageId } from '../../ui/pages.js';
import { answerPhrase, onAnswerSaved } from './answer.js';
import { answerSnapshot, restoredLists } from './undo-rules.js';
import { clearSaveFailure, showSaveFailure } from './save-failure.js';
import { getTrainerState, restoreAnswerState, trainerContainer } from './trainer-state.js';

let _last = null;
// The answer before the one being saved: still the one to take back if that save fails.
let _before = null;
// Set while an undo is saving, so a second press does nothing.
let _undoing = false;

/**
 * Called by a study view just before it grades `phrase`: the session as it was. The stored
 * record comes from the answer's own write, which replaces it.
 */
export function rememberAnswer(state, phrase) {
  const snapshot = answerSnapshot(state, phrase);
  snapshot.ready = false;
  _before = _last;
  _last = snapshot;
}

/** Called by a study view whose answer could not be saved: the answer before it is the last again. */
export function forgetAnswer(state, phrase) {
  if (_last?.state === state && _last.phrase === phrase) _last = _before;
  _before = null;
}

onAnswerSaved(({ state, phrase, replaced }) => {
  if (_last?.state === state && _last.phrase === phrase) _last.record = replaced;
});

/**
 * The undo button for the card being drawn: offered once the answer before it has been fully
 * handled (the next card is only drawn then), for the running session only.
 */
export function undoButtonMarkup() {
  const snapshot = _last;
  if (!snapshot || snapshot.state !== getTrainerState()) return '';
  snapshot.ready = true;
  const name = escapeHtml(__('tools.undo.button'));
  return `<button type="button" class="undo-btn" aria-label="${name}" title="${name}">\u21B6 ${name}</button>`;
}

/**
 * A result that stays on screen (a wrong written answer) offers the undo of that answer at
 * once, as the next card would: the card's button, put in when the card had none.
 */
export function offerUndoOfShownAnswer(container) {
  const snapshot = _last;
  if (!snapshot || snapshot.state !== getTrainerState() || snapshot.record === undefined) return;
  const header = container?.querySelector('.trainer-header');
  if (!header) return;
  header.querySelector('.undo-btn')?.remove();
  header.insertAdjacentHTML('afterbegin', undoButtonMarkup());
}

/**
 * "I was right": the last answer, graded wrong, counts as right instead. The phrase and the
 * session start again from what they were before it and are graded right, in one write, so they
 * end as a right answer would have left them; an undo afterwards still goes back to before the
 * first grade. Resolves to whether the session still runs.
 */
export async function regradeLastAnswerAsRight() {
  const snapshot = _last;
  const state = getTrainerState();
  if (_undoing || snapshot?.record === undefined || snapshot.state !== state) return false;
  _undoing = true;
  const before = snapshot.record;
  try {
    Object.assign(state.items[snapshot.phrase], snapshot.item);
    Object.assign(state, restoredLists(snapshot, state));
    return await answerPhrase(state, snapshot.phrase, true);
  } finally {
    // The regrade's own write replaced the wrong grade; the undo restores the record before both.
    snapshot.record = before;
    _undoing = false;
  }
}

function undoOffered() {
  return Boolean(trainerContainer()?.querySelector('.undo-btn'));
}

/** Takes the last answer back; `redraw(state)` draws the running session's next card. */
export async function undoLastAnswer(redraw) {
  const snapshot = _last;
  const state = getTrainerState();
  // The record is there once the answer was saved, before its next card was drawn.
  if (_undoing || !snapshot?.ready || snapshot.record === undefined || snapshot.state !== state ||
    !undoOffered()) return;
  _undoing = true;
  _last = null;
  // Nothing on the card on screen may be answered while the undo saves.
  const onScreen = state.currentWord;
  state.currentWord = null;
  const container = trainerContainer();
  const button = container?.querySelector('.undo-btn');
  button?.setAttribute('disabled', '');
  clearSaveFailure(container);
  try {
    const { phrase } = snapshot;
    const lists = restoredLists(snapshot, state);
    await restoreAnswerState(state, phrase, snapshot.record, lists);
    Object.assign(state.items[phrase], snapshot.item);
    Object.assign(state, lists);
    if (getTrainerState() !== state) return;
    state.comeBack = phrase;
    await redraw(state);
  } catch (error) {
    // Nothing was taken back: the card on screen and its undo stay, to be tried again.
    if (getTrainerState() !== state) return;
    _last = snapshot;
    state.currentWord = onScreen;
    button?.removeAttribute('disabled');
    showSaveFailure(container, error, 'data.undo_not_saved');
  } finally {
    _undoing = false;
  }
}

function isTextFieldWithText(element) {
  return (element?.tagName === 'INPUT' || element?.tagName === 'TEXTAREA') && element.value !== '';
}

let _redraw = null;

// Ctrl+Z on the trainer page; in an answer field that holds text it stays the field's own undo.
function onKey(event) {
  if (event.key.toLowerCase() !== 'z' || !(event.ctrlKey || event.metaKey) || event.shiftKey || event.altKey) return;
  if (visiblePageId() !== 'page-trainer' || isTextFieldWithText(document.activeElement) || !undoOffered()) return;
  event.preventDefault();
  undoLastAnswer(_redraw);
}

/** Ctrl+Z for the trainer page, once; `redraw` as for undoLastAnswer. */
export function installUndoKey(redraw) {
  if (_redraw) return;
  _redraw = redraw;
  window.addEventListener('keydown', onKey);
}
