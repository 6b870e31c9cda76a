// The writing exercise: the card that asks for the Portuguese phrase, the
// check of the typed answer, and what follows a right or a wrong answer.

import { spokenText } from '../../ui/accessible-names.js';
import { escapeAttribute, escapeHtml } from '../../ui/escape.js';
import { __, getLang } from '../../ui/i18n.js';
import {
  attachPhrase, audioFileExists, audioPathFor, playerMarkup, playPhrase, playSymbol, releasePhrase,
} from '../../content/audio/phrase-audio.js';
import { playSound } from '../../content/audio/sound-effects.js';
import { accentKeysMarkup } from './accent-keys.js';
import { forgetAnswer, offerUndoOfShownAnswer, regradeLastAnswerAsRight, rememberAnswer } from '../session/undo-answer.js';
import { clearSaveFailure, showSaveFailure } from '../session/save-failure.js';
import { answerPhrase } from '../session/answer.js';
import { isRightAnswer } from './answer-check.js';
import { answerDifferences } from './answer-diff.js';
import { cardFront, drawWritingCard, sessionProgress } from '../session/session-rules.js';
import { announce } from '../session/announcer.js';
import { progressHeadMarkup, showFinishedScreen } from '../session/session-view.js';
import { getTrainerState, isCurrentView, nextViewId, trainerContainer } from '../session/trainer-state.js';

const FOCUS_DELAY_MS = 50;
const NO_RECORDING_STEPS = 5;
const NO_RECORDING_STEP_MS = 100;
const UNPLAYABLE_DELAY_MS = 500;
const HOURGLASS = '\u23F3';

// The view whose "Next word" Enter may press; null when no such result is on screen.
let _enterGoesNext = null;
let _viewId = 0;

/** Ends a pending "Next word" Enter binding: the view it belonged to is gone. */
export function endWritingBindings() {
  _enterGoesNext = null;
}

/**
 * Ends the card before and draws the next phrase of the running session `state` into a card this
 * view's check then answers: { viewId, progress, phrase }, or null when none remains and the
 * finished screen is drawn instead.
 */
export function startAnswerCard(state, container) {
  endWritingBindings();
  releasePhrase();
  _viewId = nextViewId();
  const progress = sessionProgress(state);
  if (progress.remaining.length === 0) {
    showFinishedScreen(container, state);
    return null;
  }
  const phrase = drawWritingCard(state);
  state.currentWord = phrase;
  state.isFlipped = false;
  state.checked = false;
  return { viewId: _viewId, progress, phrase };
}

/** The answer field, its accent keys and check button, and the empty result line below them. */
export function answerAreaMarkup(placeholder) {
  return `<div class="write-area">
        <input id="write-input" class="write-input" type="text" lang="pt-PT" autocomplete="off" autocorrect="off"
          autocapitalize="off" spellcheck="false" placeholder="${escapeAttribute(placeholder)}">
        ${accentKeysMarkup()}
        <button type="button" class="session-btn write-submit">${escapeHtml(__('page.trainer.check_btn'))}</button>
      </div>
      <div id="write-result" class="write-result"></div>`;
}

// The next card of the running session, drawn by its mode's view (the listening card uses this
// view's answer step too).
function drawNextCard() {
  getTrainerState()?.study.render();
}

function countdownText(seconds) {
  return `${HOURGLASS} ${Math.max(seconds, 0).toFixed(1)}s`;
}

/** Draws the next writing card of the running session, or the finished screen. */
export function renderWritingView(container = trainerContainer()) {
  const state = getTrainerState();
  if (!state || !container) return;
  const card = startAnswerCard(state, container);
  if (!card) return;
  const { viewId, progress, phrase } = card;
  const lang = getLang();

  container.innerHTML = `${progressHeadMarkup(progress)}
    <div id="flashcard" class="flashcard writing-card">
      <div class="card-label">${escapeHtml(`${__(`card.label.${lang}`)} \u2192 PT`)}</div>
      <div class="card-front">${escapeHtml(cardFront(state.items[phrase], lang))}</div>
      ${answerAreaMarkup(__('page.trainer.write_placeholder'))}
    </div>`;
  announce(spokenText('cardPrompt', { label: __(`card.label.${lang}`), prompt: cardFront(state.items[phrase], lang) }));
  setTimeout(() => {
    if (isCurrentView(viewId, state)) container.querySelector('#write-input')?.focus();
  }, FOCUS_DELAY_MS);
}

/** A click on the writing card puts the focus in the answer field. */
export function focusWritingField() {
  const field = trainerContainer()?.querySelector('#write-input');
  if (field && !field.disabled) field.focus();
}

// The recording's player goes into the card just above the result line; a card that has its
// player already (the listening card) keeps it.
function insertPlayer(card, path) {
  const player = card.querySelector('#play-btn');
  if (player) player.textContent = playSymbol(true);
  else card.querySelector('#write-result').insertAdjacentHTML('beforebegin', playerMarkup('audio-container-write', { playing: true }));
  attachPhrase(path, { eager: true });
}

/** Checks the typed answer once per card, grades it and leads on. */
export async function checkWritingAnswer(event) {
  event?.stopPropagation?.();
  const state = getTrainerState();
  const container = trainerContainer();
  const field = container?.querySelector('#write-input');
  const result = container?.querySelector('#write-result');
  if (!state || !state.currentWord || !field || !result || state.checked) return;
  state.checked = true;
  const viewId = _viewId;
  const stillShown = () => isCurrentView(viewId, state);
  const phrase = state.currentWord;
  rememberAnswer(state, phrase);
  const card = container.querySelector('#flashcard');
  const typed = field.value;
  const correct = isRightAnswer(typed, phrase);
  const audioPath = audioPathFor(phrase);
  // The write leaves first, and the result is drawn once it is on disk: a grade on screen is a
  // grade kept, and drawing while the write is under way would hold up its answer.
  clearSaveFailure(container);
  const answered = answerPhrase(state, phrase, correct);
  playSound(correct ? 'correct' : 'wrong');
  let running;
  try {
    running = await answered;
  } catch (error) {
    // Nothing was kept: no result, the field as it was, to be checked again.
    forgetAnswer(state, phrase);
    if (!stillShown()) return;
    state.checked = false;
    showSaveFailure(container, error);
    field.focus();
    return;
  }
  if (!stillShown()) return;
  showResult(container, result, field, typed, phrase, correct);
  // What a mode shows only once answered (the listening card: the phrase and its translation).
  const revealed = state.study.revealAnswer?.(card, phrase, correct) ?? '';
  // The result line as it reads, right away: the next card may be a while off.
  announce([result.textContent, revealed].filter(Boolean).join(' '));

  try {
    // The recording is looked up once the answer is on disk: the host answers the lookup on the
    // thread that answers the save.
    const hasAudio = await audioFileExists(audioPath);
    if (!correct && hasAudio && stillShown()) {
      insertPlayer(card, audioPath);
      playPhrase().catch(() => {});
    }
    if (!running || !stillShown()) return;
    if (correct) await moveOnAfterRightAnswer(card, audioPath, hasAudio, stillShown);
    else offerNextWord(result, viewId);
  } catch (error) {
    console.error('checkWritingAnswer failed:', error);
  }
}

function showResult(container, result, field, typed, phrase, correct) {
  field.disabled = true;
  if (correct) {
    result.textContent = __('page.trainer.write_correct');
    result.className = 'write-result write-correct';
    field.classList.add('write-input-disabled', 'write-input-correct');
  } else {
    showWrongResult(result, typed, phrase);
    result.className = 'write-result write-wrong';
    field.classList.add('write-input-disabled');
    container.querySelector('.write-submit')?.remove();
  }
}

// Marked runs as text; a marked space is shown, since an extra one is invisible.
// In the typed line a mark of spaces alone shows them as "␣" (within words the mark's
// colour shows them); the answer line keeps its text exactly, a marked space there shows
// by its mark alone.
function runsMarkup(runs, { showSpaces }) {
  const shown = (text) => (showSpaces && !text.trim() ? text.replaceAll(' ', '\u2423') : text);
  return runs.map(({ text, marked }) => (marked
    ? `<mark class="write-diff">${escapeHtml(shown(text))}</mark>`
    : escapeHtml(text))).join('');
}

// The right phrase with what the answer lacked marked; below it, the typed
// text with what it had extra or different marked.
function showWrongResult(result, typed, phrase) {
  const differences = answerDifferences(typed, phrase);
  result.innerHTML = `${escapeHtml(__('page.trainer.write_wrong'))} <strong lang="pt-PT">${runsMarkup(differences.phrase, { showSpaces: false })}</strong>`;
  if (!typed.trim()) return;
  const typedLine = document.createElement('div');
  typedLine.className = 'write-typed';
  typedLine.innerHTML = `${escapeHtml(__('page.trainer.write_typed'))} <span lang="pt-PT">${runsMarkup(differences.typed, { showSpaces: true })}</span>`;
  result.after(typedLine);
}

async function moveOnAfterRightAnswer(card, audioPath, hasAudio, stillShown) {
  const countdown = document.createElement('div');
  countdown.className = 'write-countdown';
  card.querySelector('#write-result').after(countdown);
  const next = () => {
    if (!stillShown()) return;
    countdown.textContent = '';
    drawNextCard();
  };
  if (!hasAudio) {
    let step = 0;
    const timer = setInterval(() => {
      step += 1;
      if (step >= NO_RECORDING_STEPS || !stillShown()) {
        clearInterval(timer);
        next();
        return;
      }
      countdown.textContent = countdownText((NO_RECORDING_STEPS - step) * (NO_RECORDING_STEP_MS / 1000));
    }, NO_RECORDING_STEP_MS);
    return;
  }
  insertPlayer(card, audioPath);
  const player = card.querySelector('#tts-player');
  try {
    await playPhrase();
  } catch {
    setTimeout(next, UNPLAYABLE_DELAY_MS);
    return;
  }
  player.addEventListener('ended', next, { once: true });
  // A paused recording would hold the countdown for ever: the learner goes on
  // with "Next word" (or Enter) instead, or resumes and lets it end.
  player.addEventListener('pause', () => {
    if (stillShown() && !player.ended && _enterGoesNext !== _viewId) {
      offerNextWord(card.querySelector('#write-result'), _viewId);
    }
  });
  // The time still to play, on every frame while the recording plays.
  // The length can still be unknown in the first frames after playback started.
  const show = () => {
    if (Number.isFinite(player.duration) && player.duration > 0) {
      countdown.textContent = countdownText(player.duration - player.currentTime);
    }
  };
  const tick = () => {
    if (!stillShown() || player.paused || player.ended) return;
    show();
    requestAnimationFrame(tick);
  };
  player.addEventListener('play', () => requestAnimationFrame(tick));
  show();
  requestAnimationFrame(tick);
}

function resultButton(classes, textKey) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = `session-btn ${classes}`;
  button.textContent = __(textKey);
  return button;
}

function offerNextWord(result, viewId) {
  const next = resultButton('write-next', 'page.trainer.write_next');
  // One row: a second line of buttons would push the first under the footer of a small window.
  const choices = document.createElement('div');
  choices.className = 'write-choices';
  choices.append(next);
  // A wrong grade the learner disagrees with (another wording, a slip the check cannot know).
  if (result.classList.contains('write-wrong')) choices.append(resultButton('write-was-right', 'tools.write.was_right'));
  const typedLine = result.parentElement?.querySelector('.write-typed');
  (typedLine ?? result).after(choices);
  // A long card in a small window puts the buttons below the fold; a pointer learner would
  // scroll after every wrong answer. Scrolls nothing when they are already in view.
  choices.scrollIntoView({ block: 'nearest' });
  _enterGoesNext = viewId;
  offerUndoOfShownAnswer(trainerContainer());
  // The answer field is disabled now: the focus would fall back to the top of the page.
  const held = document.activeElement;
  if (!held || held === document.body || held.disabled || !held.isConnected) next.focus({ preventScroll: true });
}

/** "Next word": the next card, once. */
export function goToNextWord() {
  if (_enterGoesNext === null) return;
  endWritingBindings();
  drawNextCard();
}

/** "I was right": the wrong answer on screen counts as right, and the next card follows. */
export async function countAnswerAsRight() {
  if (_enterGoesNext === null) return;
  endWritingBindings();
  let running = false;
  try {
    running = await regradeLastAnswerAsRight();
  } catch (error) {
    console.error('countAnswerAsRight failed:', error);
  }
  if (running) {
    playSound('correct');
    drawNextCard();
  }
}

/**
 * While a wrong answer's result is on screen, Enter anywhere on the page goes on, and "+"
 * counts the answer as right.
 */
export function handleWritingKey(event) {
  if (_enterGoesNext === null) return;
  if (event.key === 'Enter') {
    event.preventDefault();
    goToNextWord();
  } else if (event.key === '+' && !event.ctrlKey && !event.altKey && !event.metaKey) {
    event.preventDefault();
    countAnswerAsRight();
  }
}
