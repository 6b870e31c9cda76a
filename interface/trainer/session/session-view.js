// Markup and screens shared by both study modes: the progress head of a
// card view and the finished screen.

import { escapeHtml } from '../../ui/escape.js';
import { __ } from '../../ui/i18n.js';
import { playSound } from '../../content/audio/sound-effects.js';
import { releasePhrase } from '../../content/audio/phrase-audio.js';
import { clearSession } from '../../store/store.js';
import { announce } from './announcer.js';
import { undoButtonMarkup } from './undo-answer.js';

/** Progress bar, progress line and the abort button above a card. */
export function progressHeadMarkup({ done, total, percent }) {
  return `<div class="progress-bar"><div class="progress-fill" style="width: ${percent}%"></div></div>
    <div class="progress-text">${done} / ${total} ${escapeHtml(__('page.trainer.done'))}</div>
    <div class="trainer-header">
      ${undoButtonMarkup()}
      <button type="button" class="abort-btn">${escapeHtml(__('page.trainer.abort'))}</button>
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
    <h2>${escapeHtml(__('page.trainer.session_finished'))}</h2>
    <p>${escapeHtml(__('page.trainer.session_done_msg'))}</p>
    <button type="button" class="session-btn" data-action="overview">${escapeHtml(__('page.trainer.back_to_overview'))}</button>
    <button type="button" class="session-btn" data-action="again">${escapeHtml(__('page.trainer.again'))}</button>
  </div>`;
  focusFirstButton(container.querySelector('.finished-box'));
  announce(`${__('page.trainer.session_finished')} ${__('page.trainer.session_done_msg')}`);
}
