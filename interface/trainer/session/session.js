// The trainer page: reads its address, loads the deck, offers the mode and
// the card count, builds or resumes the session, and owns the page's clicks
// and keys.

import { escapeHtml } from '../../ui/escape.js';
import { __, fillIn } from '../../ui/i18n.js';
import { showConfirm } from '../../ui/confirm.js';
import { registerPageKeys } from '../../ui/keyboard.js';
import { navigate, onPageShown, routeParams, showPage, registerScreen } from '../../ui/pages.js';
import { isCustomDeck } from '../../content/decks/custom-deck.js';
import { ALL_DECKS } from '../../content/decks/decks.js';
import { focusDeckOnReturn } from '../../content/deck-list/deck-list.js';
import { releasePhrase, toggleAudio, toggleAudioSlow } from '../../content/audio/phrase-audio.js';
import { showVerbPopup } from '../../content/verbs/verb-help.js';
import { UnreadableFile } from '../../store/data-faults.js';
import { clearSession, loadSession } from '../../store/store.js';
import { MODE_FLASH, MODE_LISTEN, MODE_WRITE } from '../../store/study-mode.js';
import { recordedPhrases } from '../../content/audio/recordings.js';
import { resetAnnouncer } from './announcer.js';
import { loadDeckData } from './deck-loader.js';
import { flipCard, handleFlashKey, renderTrainerView, submitAnswer } from './flash-view.js';
import { rankForStudy } from '../schedule/model.js';
import { buildSession, recordFlashAnswer, recordWritingAnswer, trainerParams } from './session-rules.js';
import {
  clearTrainerState, getTrainerState, isCurrentView, nextViewId, saveSessionState, setTrainerState, trainerContainer,
} from './trainer-state.js';
import { addToCustomList, removeFromCustomList } from '../word-list/word-list.js';
import { insertAccent, keepFieldFocus } from '../writing/accent-keys.js';
import { showDueNote } from './due-note.js';
import { loadDueReviews, showReviewButton } from '../review/due-review.js';
import { reviewCounts } from '../review/review-rules.js';
import { focusFirstButton } from './session-view.js';
import { installUndoKey, undoLastAnswer } from './undo-answer.js';
import {
  checkWritingAnswer, countAnswerAsRight, endWritingBindings, focusWritingField, goToNextWord, handleWritingKey,
  renderWritingView,
} from '../writing/writing-view.js';
import { renderListeningView, revealListenedPhrase } from '../listening/listening-view.js';

const PAGE_ID = 'page-trainer';

// The one place the study mode is looked at: the session carries its mode's
// view, keys and session rule from here on.
const STUDY_MODES = Object.freeze({
  [MODE_FLASH]: Object.freeze({ render: renderTrainerView, handleKey: handleFlashKey, recordInSession: recordFlashAnswer }),
  [MODE_WRITE]: Object.freeze({ render: renderWritingView, handleKey: handleWritingKey, recordInSession: recordWritingAnswer }),
  [MODE_LISTEN]: Object.freeze({
    render: renderListeningView, handleKey: handleWritingKey, recordInSession: recordWritingAnswer,
    revealAnswer: revealListenedPhrase,
  }),
});
const MODE_NAMES = Object.freeze({
  [MODE_FLASH]: 'page.trainer.mode_flash',
  [MODE_WRITE]: 'page.trainer.mode_write',
  [MODE_LISTEN]: 'tools.listen.mode',
});
const NO_RECORDINGS_NOTE_ID = 'listen-none-note';
const CARD_COUNTS = [10, 20, 30];
let _listenersBound = false;
// Every arrival on the page takes a number; only the newest draws its load's failure.
let _arrivals = 0;
// The deck on the setup screens, for their buttons.
let _setup = null;

/** Entry of the route "trainer": every arrival, and every language change while shown. */
async function showTrainer() {
  showPage(PAGE_ID);
  bindListeners();
  const { deck, limit, mode } = trainerParams(routeParams());
  const review = routeParams().get('review') === '1' || deck === ALL_DECKS;
  if (!deck) {
    navigate('');
    return;
  }
  const container = trainerContainer();
  if (!container) return;
  // A load still running for an earlier address must not draw over this one.
  clearTrainerState();
  resetAnnouncer();
  const viewId = nextViewId();
  const arrival = ++_arrivals;
  container.innerHTML = `<div class="no-decks">${escapeHtml(__('page.trainer.loading'))}</div>`;
  try {
    const deckData = await loadDeckData(deck, mode);
    if (!isCurrentView(viewId, null)) return;
    if (limit === 0) await showModeChoice(container, deck, deckData, viewId);
    else await startTraining(container, deck, deckData, limit, mode, review);
  } catch (error) {
    console.error('[trainer] loading the deck failed:', error);
    // The session this arrival started (if any) ends with it; a newer arrival draws its own.
    if (arrival !== _arrivals) return;
    clearTrainerState();
    showLoadError(container, error);
  }
}
registerScreen('trainer', showTrainer);

// The deck's error, with what the data file's fault was when that is why, and the way back.
function showLoadError(container, error) {
  const dataFault = error instanceof UnreadableFile
    ? `<p class="setup-hint">${escapeHtml(fillIn(__('data.unreadable'), { file: error.file }))}</p>`
    : '';
  container.innerHTML = `<div class="no-decks">${escapeHtml(__('page.trainer.error'))}</div>
      ${dataFault}
      <button type="button" class="session-btn" data-action="overview">${escapeHtml(__('common.back'))}</button>`;
  focusFirstButton(container);
}

// The mode choice, once it is known how many of the deck's phrases the listening exercise can ask.
async function showModeChoice(container, deckId, deckData, viewId) {
  const recorded = await recordedPhrases(Object.keys(deckData.items));
  if (isCurrentView(viewId, null)) showSetupScreen(container, deckId, deckData, recorded.size);
}

// The listening exercise asks only phrases with a recording: without any, its button says why it
// does nothing.
function listenButtonMarkup(recorded) {
  const label = escapeHtml(__(MODE_NAMES[MODE_LISTEN]));
  if (recorded > 0) return `<button type="button" class="session-btn" data-mode="${MODE_LISTEN}">${label}</button>`;
  return `<button type="button" class="session-btn" data-mode="${MODE_LISTEN}" disabled aria-describedby="${NO_RECORDINGS_NOTE_ID}">${label}</button>
    <p id="${NO_RECORDINGS_NOTE_ID}" class="setup-hint">${escapeHtml(__('tools.listen.none'))}</p>`;
}

/** The mode choice; `recorded` is how many of the deck's phrases have a recording. */
function showSetupScreen(container, deckId, deckData, recorded = 0) {
  _setup = { deckId, title: deckData.title, count: Object.keys(deckData.items).length, recorded };
  container.innerHTML = `<div class="setup-box">
    <h2>${escapeHtml(deckData.title)}</h2>
    <p>${escapeHtml(__('page.trainer.choose_mode'))}</p>
    <button type="button" class="session-btn" data-mode="${MODE_FLASH}">${escapeHtml(__('page.trainer.mode_flash'))}</button>
    <button type="button" class="session-btn" data-mode="${MODE_WRITE}">${escapeHtml(__('page.trainer.mode_write'))}</button>
    ${listenButtonMarkup(recorded)}
  </div>`;
  focusFirstButton(container.querySelector('.setup-box'));
}

function showCardCountScreen(deckId, mode, title, count) {
  const container = trainerContainer();
  if (!container) return;
  _setup = { deckId, title, count, mode };
  const modeName = __(MODE_NAMES[mode] ?? MODE_NAMES[MODE_FLASH]);
  const buttons = [...CARD_COUNTS.map((n) => [n, String(n)]), [count, `${__('page.trainer.all')} (${count})`]]
    .map(([n, label]) => `<button type="button" class="session-btn" data-count="${n}">${escapeHtml(label)}</button>`)
    .join('');
  container.innerHTML = `<div class="setup-box">
    <h2>${escapeHtml(title)}</h2>
    <p>${escapeHtml(modeName)}</p>
    <p>${count} ${escapeHtml(__('page.trainer.cards_available'))}</p>
    ${count === 0 && isCustomDeck(deckId) ? `<p class="setup-hint">${escapeHtml(__('page.trainer.custom_empty_hint'))}</p>` : ''}
    ${buttons}
  </div>`;
  showDueNote(container.querySelector('.setup-box'), deckId, mode);
  showReviewButton(container.querySelector('.setup-box'), deckId, mode);
  focusFirstButton(container.querySelector('.setup-box'));
}

/** The count choice of a review of the deck's `due` reviews in `mode`. */
function showReviewCountScreen(deckId, mode, title, due) {
  const container = trainerContainer();
  if (!container) return;
  _setup = { deckId, title, count: due, mode };
  const buttons = reviewCounts(due, CARD_COUNTS)
    .map((n) => `<button type="button" class="session-btn" data-review-count="${n}">${
      escapeHtml(n === due ? `${__('page.trainer.all')} (${n})` : String(n))}</button>`)
    .join('');
  container.innerHTML = `<div class="setup-box">
    <h2>${escapeHtml(title)}</h2>
    <p>${escapeHtml(__(mode === MODE_WRITE ? 'page.trainer.mode_write' : 'page.trainer.mode_flash'))}</p>
    <p>${escapeHtml(__(due > 0 ? 'tools.review.title' : 'tools.review.none'))}</p>
    ${buttons}
  </div>`;
  focusFirstButton(container.querySelector('.setup-box'));
}

function startSession(deckId, count, mode, { review = false } = {}) {
  navigate(`trainer?deck=${encodeURIComponent(deckId)}&limit=${count}&mode=${mode}${review ? '&review=1' : ''}&t=${Date.now()}`);
}

/**
 * Builds or resumes the session, saves it and draws its first view. A review takes the due
 * reviews alone, longest overdue first, and is neither resumed nor kept: its record would take
 * the place of the ordinary session of the same deck, count and mode.
 */
async function startTraining(container, deckId, deckData, limit, mode, review = false) {
  const wordKeys = review ? await loadDueReviews(deckId, mode) : rankForStudy(Object.keys(deckData.items), deckData.items);
  const saved = review ? null : await loadSession(deckId, limit, mode);
  const state = {
    deckId, deckData, limit, mode, review, study: STUDY_MODES[mode], items: deckData.items, wordKeys,
    ...buildSession({ wordKeys, items: deckData.items, limit, saved }),
    isFlipped: false,
    currentWord: null,
  };
  setTrainerState(state);
  await saveSessionState(state);
  if (getTrainerState() !== state) return;
  await state.study.render(container);
}

/** Asks, then drops the session and its record and returns to the deck list. */
async function quitSession() {
  const state = getTrainerState();
  if (!(await showConfirm(__('page.trainer.abort_confirm')))) return;
  if (state && !state.review) {
    clearSession(state.deckId, state.limit, state.mode).catch((error) => console.error('clearSession failed:', error));
  }
  backToDeckList();
}

// The deck list takes the learner back to the deck they left, focus on its title.
function backToDeckList() {
  focusDeckOnReturn(getTrainerState()?.deckId ?? _setup?.deckId);
  leaveSession();
  navigate('');
}

function leaveSession() {
  clearTrainerState();
  endWritingBindings();
  releasePhrase();
}

// Clicks on the page, most specific first: buttons inside the card act on
// their own and never reach the card.
const CLICK_ACTIONS = [
  ['.play-btn.slow-btn', (event) => toggleAudioSlow(event)],
  ['.play-btn', (event) => toggleAudio(event)],
  ['.verb-highlight', (event, target) => showVerbPopup(Number(target.dataset.verbIdx), event)],
  ['.bookmark-btn.remove-btn', (event) => removeFromCustomList(event)],
  ['.bookmark-btn', (event) => addToCustomList(event)],
  ['.write-submit', (event) => checkWritingAnswer(event)],
  ['.write-next', () => goToNextWord()],
  ['.write-was-right', () => countAnswerAsRight()],
  ['.accent-key', (event, target) => insertAccent(target)],
  ['.writing-card', () => focusWritingField()],
  ['#flashcard', (event) => flipCard(event)],
  ['.control-btn.wrong', () => submitAnswer(false)],
  ['.control-btn.right', () => submitAnswer(true)],
  ['.abort-btn', () => quitSession()],
  ['.undo-btn', () => undoLastAnswer(redrawSession)],
  ['[data-review]', (event, target) => _setup && showReviewCountScreen(_setup.deckId, _setup.mode, _setup.title, Number(target.dataset.review))],
  ['[data-review-count]', (event, target) => _setup && startSession(_setup.deckId, Number(target.dataset.reviewCount), _setup.mode, { review: true })],
  ['[data-mode]', (event, target) => _setup && chooseMode(target.dataset.mode)],
  ['[data-count]', (event, target) => _setup && startSession(_setup.deckId, Number(target.dataset.count), _setup.mode)],
  ['[data-action="overview"]', () => backToDeckList()],
  ['[data-action="again"]', () => againSameSession()],
];

// All decks together are only reviewed: their mode leads to the count of the due reviews. The
// listening exercise counts only the deck's phrases with a recording.
async function chooseMode(mode) {
  const { deckId, title } = _setup;
  if (deckId !== ALL_DECKS) {
    showCardCountScreen(deckId, mode, title, mode === MODE_LISTEN ? _setup.recorded : _setup.count);
    return;
  }
  const viewId = nextViewId();
  const due = (await loadDueReviews(deckId, mode)).length;
  if (isCurrentView(viewId, null)) showReviewCountScreen(deckId, mode, title, due);
}

function redrawSession(state) {
  return state.study.render();
}

function againSameSession() {
  const state = getTrainerState();
  if (state) startSession(state.deckId, state.limit, state.mode, { review: state.review });
}

function onTrainerClick(event) {
  for (const [selector, action] of CLICK_ACTIONS) {
    const target = event.target.closest?.(selector);
    if (target && event.currentTarget.contains(target)) {
      action(event, target);
      return;
    }
  }
}

function onTrainerKeyDown(event) {
  // A choice box takes the focus on its first button: a held Enter that opened it must not
  // press that button too.
  if (event.key === 'Enter' && event.repeat && event.target.closest?.('.setup-box, .finished-box')) {
    event.preventDefault();
    return;
  }
  // Enter in the answer field checks it and goes no further.
  if (event.key === 'Enter' && event.target.closest?.('#write-input')) {
    event.preventDefault();
    event.stopPropagation();
    checkWritingAnswer(event);
  }
}

function onPageKey(event) {
  getTrainerState()?.study.handleKey(event);
}

function bindListeners() {
  if (_listenersBound) return;
  const container = trainerContainer();
  if (!container) return;
  container.addEventListener('click', onTrainerClick);
  container.addEventListener('keydown', onTrainerKeyDown);
  container.addEventListener('mousedown', keepFieldFocus);
  registerPageKeys(PAGE_ID, onPageKey);
  installUndoKey(redrawSession);
  // Leaving the page keeps the session (it resumes), but nothing may keep playing or wait for Enter.
  onPageShown((pageId) => {
    if (pageId === PAGE_ID) return;
    endWritingBindings();
    releasePhrase();
  });
  _listenersBound = true;
}
