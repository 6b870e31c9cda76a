// The listening exercise: a card that plays a phrase's recording at once and asks for what was
// heard, with the writing exercise's answer field, check, result and timing. Until the answer
// the card names nothing of the phrase: its player holds the recording as an object URL, and its
// label, buttons and announcement are the same for every phrase. Once answered it shows the
// phrase with its verbs marked and its translation.

import { escapeHtml } from '../../ui/escape.js';
import { __, getLang } from '../../ui/i18n.js';
import { visiblePageId } from '../../ui/pages.js';
import {
  attachPhrase, audioPathFor, playerMarkup, playPhrase, playSymbol, toggleAudio, toggleAudioSlow,
} from '../../content/audio/phrase-audio.js';
import { highlightVerbs, loadVerbs } from '../../content/verbs/verb-help.js';
import { MODE_LISTEN } from '../../store/study-mode.js';
import { announce } from '../session/announcer.js';
import { answerReveal, listenKeyAction } from './listen-rules.js';
import { progressHeadMarkup } from '../session/session-view.js';
import { getTrainerState, isCurrentView, trainerContainer } from '../session/trainer-state.js';
import { answerAreaMarkup, startAnswerCard } from '../writing/writing-view.js';

const PLAYER_CONTAINER_ID = 'audio-container-listen';
const FOCUS_DELAY_MS = 50;
let _keysInstalled = false;

/** Draws the next listening card of the running session, or the finished screen. */
export async function renderListeningView(container = trainerContainer()) {
  const state = getTrainerState();
  if (!state || !container) return;
  installListeningKeys();
  const card = startAnswerCard(state, container);
  if (!card) return;
  const { viewId, progress, phrase } = card;
  // The verb table is read once per run; the answer marks the phrase's verbs with it.
  await loadVerbs();
  if (!isCurrentView(viewId, state)) return;

  const prompt = __('tools.listen.prompt');
  container.innerHTML = `${progressHeadMarkup(progress)}
    <div id="flashcard" class="flashcard writing-card listening-card">
      <div class="card-label">${escapeHtml(prompt)}</div>
      ${playerMarkup(PLAYER_CONTAINER_ID, { playing: true })}
      ${answerAreaMarkup(__('tools.listen.placeholder'))}
    </div>`;
  attachPhrase(audioPathFor(phrase), { eager: true });
  playPhrase().catch(() => {
    // Nothing plays: the button offers to play, and pressing it tries again.
    const button = container.querySelector('#play-btn');
    if (button && isCurrentView(viewId, state)) button.textContent = playSymbol(false);
  });
  announce(prompt);
  setTimeout(() => {
    if (isCurrentView(viewId, state)) container.querySelector('#write-input')?.focus();
  }, FOCUS_DELAY_MS);
}

/**
 * Once the answer is checked: the phrase (its verbs marked) and its translation go on the card
 * below the player. Answers what a screen reader hears of them beside the result line, which
 * after a wrong answer names the phrase already.
 */
export function revealListenedPhrase(card, phrase, correct) {
  const state = getTrainerState();
  const { translation } = answerReveal(phrase, state?.items[phrase], getLang());
  card.querySelector(`#${PLAYER_CONTAINER_ID}`)?.insertAdjacentHTML('afterend', `<div class="listen-answer">
      <div class="card-back-text" translate="no" lang="pt-PT">${highlightVerbs(phrase)}</div>
      <div class="listen-translation">${escapeHtml(translation)}</div>
    </div>`);
  return (correct ? [phrase, translation] : [translation]).filter(Boolean).join(' ');
}

// The replay keys work from anywhere on the card, the answer field included, where the page's
// other shortcuts do not reach.
function onListeningKey(event) {
  const action = listenKeyAction(event);
  if (!action || getTrainerState()?.mode !== MODE_LISTEN || visiblePageId() !== 'page-trainer') return;
  if (document.querySelector('.confirm-overlay') || !trainerContainer()?.querySelector('.listening-card #tts-player')) return;
  // Also keeps the Space from pressing a focused button.
  event.preventDefault();
  if (action === 'slow') toggleAudioSlow(event);
  else toggleAudio(event);
}

function installListeningKeys() {
  if (_keysInstalled) return;
  window.addEventListener('keydown', onListeningKey);
  _keysInstalled = true;
}
