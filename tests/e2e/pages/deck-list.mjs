// The deck list as a learner sees and uses it.

import { accessibleName, pageShown, waitFor } from './common.mjs';

export class DeckList {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  isShown() {
    return pageShown(this.browser, 'page-decks');
  }

  async waitForCards() {
    await waitFor(this.browser, async () => (await this.isShown()) && (await this.browser.execute(
      () => document.querySelectorAll('#deck-list .deck-card .deck-title').length > 0)),
    'the deck list did not show its decks');
  }

  /** Clicks the title of the deck `deckId` (e.g. 'smalltalk', 'user_custom' for My Words). */
  async openDeck(deckId) {
    await this.waitForCards();
    await this.app.click(`.deck-card[data-deck-id="${deckId}"] .deck-title`);
    await waitFor(this.browser, () => pageShown(this.browser, 'page-trainer'), `the title of ${deckId} did not open the trainer`);
  }

  /** The titles of the decks on the list, in order. */
  async titles() {
    await this.waitForCards();
    return this.browser.execute(
      () => [...document.querySelectorAll('#deck-list .deck-card .deck-title')].map((title) => title.textContent.trim()));
  }

  async openStats(deckId) {
    await this.waitForCards();
    await this.app.click(`.deck-card[data-deck-id="${deckId}"] .stats-btn`);
    await waitFor(this.browser, () => pageShown(this.browser, 'page-stats'), `the statistics of ${deckId} did not open`);
  }

  /** The title shown for the deck `deckId`. */
  title(deckId) {
    return this.browser.execute(
      (id) => document.querySelector(`.deck-card[data-deck-id="${id}"] .deck-title`)?.textContent ?? null, deckId);
  }

  /**
   * The accessible names of the row's buttons, as a screen reader gets them:
   * { up, down, info, stats }, null for a button the row does not have.
   */
  async rowButtonNames(deckId) {
    await this.waitForCards();
    const names = {};
    for (const [name, button] of Object.entries({ up: '.sort-up', down: '.sort-down', info: '.info-btn', stats: '.stats-btn' })) {
      names[name] = await accessibleName(this.browser, `.deck-card[data-deck-id="${deckId}"] ${button}`);
    }
    return names;
  }
}
