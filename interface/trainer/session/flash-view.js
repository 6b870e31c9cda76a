// Flip cards: drawing a card, turning it, grading the answer, and the keys
// that do both.

import { spokenText } from '../../ui/accessible-names.js';
import { escapeAttribute, escapeHtml } from '../../ui/escape.js';
import { __, getLang } from '../../ui/i18n.js';
import { isCustomDeck } from '../../content/decks/custom-deck.js';
import {
  attachPhrase, audioFileExists, audioPathFor, playerMarkup, playPhrase, releasePhrase,
} from '../../content/audio/phrase-audio.js';
import { playSound } from '../../content/audio/sound-effects.js';
import { highlightVerbs, loadVerbs } from '../../content/verbs/verb-help.js';
import { loadCustomList } from '../../store/store.js';
import { answerPhrase } from './answer.js';
import { cardFront, drawFlashCard, sessionProgress } from './session-rules.js';
import { announce, holdResult } from './announcer.js';
import { focusCard, progressHeadMarkup, showFinishedScreen } from './session-view.js';
import { getTrainerState, isCurrentView, nextViewId, trainerContainer } from './trainer-state.js';
import { forgetAnswer, rememberAnswer } from './undo-answer.js';
import { clearSaveFailure, showSaveFailure } from './save-failure.js';

// A second answer within this time (a double press, click and key together) is ignored.
const ANSWER_GUARD_MS = 500;
let _submitting = false;
let _lastSubmit = 0;

// Clicks on these parts of a card do something of their own and never turn it.
const NO_FLIP_TARGETS = '.audio-container, #audio-container-back, .play-btn, .verb-highlight, .bookmark-btn';

// The tooltip doubles as the name: the symbol alone would be read as "star" or "wastebasket".
// The star says it is not pressed: a saved phrase's card has none.
function listButton(classes, which, symbol, pressed = null) {
  const text = escapeAttribute(spokenText(which));
  const state = pressed === null ? '' : ` aria-pressed="${pressed}"`;
  return `<button type="button" class="${classes}" title="${text}" aria-label="${text}"${state}>${symbol}</button>`;
}

function listButtonMarkup(deckId, phrase, list) {
  const listed = list.includes(phrase);
  if (isCustomDeck(deckId) && listed) return listButton('bookmark-btn remove-btn', 'removeFromList', '\u{1F5D1}');
  if (listed) return '';
  return listButton('bookmark-btn', 'saveToList', '\u2B50', false);
}

/** Draws the next flip card of the running session, or the finished screen. */
export async function renderTrainerView(container = trainerContainer()) {
  const state = getTrainerState();
  if (!state || !container) return;
  const viewId = nextViewId();
  releasePhrase();
  const progress = sessionProgress(state);
  if (progress.remaining.length === 0) {
    showFinishedScreen(container, state);
    return;
  }
  const phrase = drawFlashCard(state);
  state.currentWord = phrase;
  state.isFlipped = false;

  const lang = getLang();
  const audioPath = audioPathFor(phrase);
  const [hasAudio, list] = await Promise.all([audioFileExists(audioPath), loadCustomList(), loadVerbs()]);
  // A newer view (an answer, a language change, an abort) took over meanwhile.
  if (!isCurrentView(viewId, state)) return;

  container.innerHTML = `${progressHeadMarkup(progress)}
    <div id="flashcard" class="flashcard" tabindex="-1">
      ${listButtonMarkup(state.deckId, phrase, list)}
      <div class="card-label">${escapeHtml(__(`card.label.${lang}`))}</div>
      <div class="card-front">${escapeHtml(cardFront(state.items[phrase], lang))}</div>
      <div class="card-back hidden" translate="no">
        ${hasAudio ? playerMarkup('audio-container-back') : ''}
        <div class="card-back-text" lang="pt-PT">${highlightVerbs(phrase)}</div>
      </div>
    </div>
    <div id="controls" class="controls hidden">
      <button type="button" class="control-btn wrong">${escapeHtml(__('page.trainer.wrong_btn'))}</button>
      <button type="button" class="control-btn right">${escapeHtml(__('page.trainer.right_btn'))}</button>
    </div>`;
  if (hasAudio) attachPhrase(audioPath);
  focusCard(container);
  announce(spokenText('cardPrompt', { label: __(`card.label.${lang}`), prompt: cardFront(state.items[phrase], lang) }));
}

/** Turns the card on screen; clicks on its buttons and marked verbs do not. */
export function flipCard(event) {
  if (event?.target?.closest?.(NO_FLIP_TARGETS)) return;
  const state = getTrainerState();
  if (!state || state.isFlipped || !state.currentWord) return;
  const container = trainerContainer();
  const back = container?.querySelector('#flashcard .card-back');
  if (!back) return;
  state.isFlipped = true;
  back.classList.remove('hidden');
  container.querySelector('#controls')?.classList.remove('hidden');
  if (back.querySelector('#tts-player')) playPhrase().catch(() => {});
}

/** Grades the card on screen as right (true) or wrong (false) and draws the next view. */
export async function submitAnswer(correct) {
  const now = Date.now();
  if (_submitting || now - _lastSubmit < ANSWER_GUARD_MS) return;
  _submitting = true;
  _lastSubmit = now;
  try {
    const state = getTrainerState();
    if (!state || !state.isFlipped || !state.currentWord) return;
    const phrase = state.currentWord;
    const container = trainerContainer();
    clearSaveFailure(container);
    rememberAnswer(state, phrase);
    // The write leaves first; the effect's start would hold it up.
    const answered = answerPhrase(state, phrase, correct);
    playSound(correct ? 'correct' : 'wrong');
    holdResult(spokenText(correct ? 'answerRight' : 'answerWrong'));
    let running;
    try {
      running = await answered;
    } catch (error) {
      // The card stays turned, as before the answer, to be answered again.
      holdResult('');
      forgetAnswer(state, phrase);
      if (getTrainerState() === state) showSaveFailure(container, error);
      return;
    }
    if (running) await renderTrainerView();
  } catch (error) {
    console.error('submitAnswer failed:', error);
  } finally {
    _submitting = false;
  }
}

function answerButtonsShown() {
  const controls = trainerContainer()?.querySelector('#controls');
  return Boolean(controls) && !controls.classList.contains('hidden');
}

/** The flip card's keys: Space and Down turn it; "1", Enter and Right answer it. */
export function handleFlashKey(event) {
  const { key } = event;
  if (key === ' ' || key === 'ArrowDown') {
    event.preventDefault();
    const card = trainerContainer()?.querySelector('#flashcard');
    if (card) flipCard({ target: card });
    return;
  }
  if (!answerButtonsShown()) return;
  if (key === '1') {
    event.preventDefault();
    submitAnswer(false);
  } else if (key === 'Enter' || key === 'ArrowRight') {
    // Also keeps Enter from pressing a focused button a second time.
    event.preventDefault();
    submitAnswer(true);
  }
}
