// The due figures as a learner sees and uses it.

import { waitFor } from './common.mjs';

export class DueFigures {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  /** Waits until the line above the deck list shows figures, and answers its text. */
  async waitForToday() {
    await waitFor(this.browser, () => this.browser.execute(() => Boolean(document.getElementById('due-today')?.textContent.trim())),
      'the deck list showed no line of today\'s figures');
    return this.browser.execute(() => document.getElementById('due-today').textContent);
  }

  /** The badges beside the ring of `deckId`: mode -> { figure, name }. */
  badges(deckId) {
    return this.browser.execute((id) => Object.fromEntries(
      [...document.querySelectorAll(`.deck-card[data-deck-id="${id}"] .deck-progress .due-badge`)].map((badge) => [
        ['write', 'listen'].find((mode) => badge.classList.contains(`due-badge-${mode}`)) ?? 'flash',
        { figure: Number(badge.textContent), name: badge.getAttribute('aria-label') },
      ])), deckId);
  }

  /** The note of the card-count screen once it came, or null when none came within a moment. */
  async countScreenNote() {
    const note = () => this.browser.execute(() => document.querySelector('#trainer-content .setup-box .due-note')?.textContent ?? null);
    try {
      await this.browser.waitUntil(async () => (await note()) !== null, { timeout: 3000 });
    } catch {
      return null;
    }
    return note();
  }
}

/** The My Words list screen, opened from the My Words card. */
