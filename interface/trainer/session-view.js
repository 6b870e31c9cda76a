// Markup and screens shared by both study modes: the progress head of a
// card view and the finished screen.

import { escapeText } from '../frame/ui/escape.js';
import { __ } from '../frame/ui/i18n.js';
import { playSound } from '../content/sound-effects.js';
import { releasePhrase } from '../content/phrase-audio.js';
import { clearSession } from '../store/store.js';
import { announce } from './announcer.js';
import { undoButtonMarkup } from './undo-answer.js';

/** Progress bar, progress line and the abort button above a card. */
export function progressHeadMarkup({ done, total, percent }) {
  return `<div class="progress-bar"><div class="progress-fill" style="width: ${percent}%"></div></div>
    <div class="progress-text">${done} / ${total} ${escapeText(__('page.trainer.done'))}</div>
    <div class="trainer-header">
      ${undoButtonMarkup()}
      <button type="button" class="abort-btn">${escapeText(__('page.trainer.abort'))}</button>
    </div>`;
}

/**
 * A box of choices replaces the control that led to it (a deck title on the hidden list, a
 * button now gone), which would leave the keyboard focus nowhere a screen reader could follow:
 * it goes to the box's first button instead. A focus still on screen (the language menu) stays.
 */
export function focusFirstButton(box) {
  const held = document.activeElement;
  if (held && held !== document.body && held.isConnected && held.getClientRects().length > 0) return;
  box?.querySelector('button')?.focus();
}

/**
 * A new card replaces the one answered, and with it the control that had the focus: the focus
 * goes to the card itself, so that Tab goes on from there. A focus elsewhere on screen stays.
 */
export function focusCard(container) {
  const held = document.activeElement;
  const elsewhere = held && held !== document.body && held.isConnected && !container.contains(held);
  if (elsewhere && held.getClientRects().length > 0) return;
  container.querySelector('#flashcard')?.focus({ preventScroll: true });
}

/** The end of a session: its sound, its record deleted, the finished box. */
export function showFinishedScreen(container, state) {
  releasePhrase();
  playSound('finish');
  if (!state.review) {
    clearSession(state.deckId, state.limit, state.mode).catch((error) => {
      console.error('clearSession failed:', error);
    });
  }
  container.innerHTML = `<div class="finished-box">
    <h2>${escapeText(__('page.trainer.session_finished'))}</h2>
    <p>${escapeText(__('page.trainer.session_done_msg'))}</p>
    <button type="button" class="session-btn" data-action="overview">${escapeText(__('page.trainer.back_to_overview'))}</button>
    <button type="button" class="session-btn" data-action="again">${escapeText(__('page.trainer.again'))}</button>
  </div>`;
  focusFirstButton(container.querySelector('.finished-box'));
  announce(`${__('page.trainer.session_finished')} ${__('page.trainer.session_done_msg')}`);
}
