// "Review N due" on a deck's card-count screen, its count choice, and the review it starts.

import { waitFor } from '../pages.mjs';

export class DueReview {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  /** The review button's text once the count screen has settled, or null when it offers none. */
  async button() {
    // The box is busy until its look-up of the due reviews is done.
    await waitFor(this.browser, () => this.browser.execute(() => {
      const box = document.querySelector('#trainer-content .setup-box');
      return Boolean(box?.querySelector('[data-count]')) && !box.hasAttribute('aria-busy');
    }), 'the count screen did not settle');
    return this.browser.execute(() => document.querySelector('#trainer-content .review-btn')?.textContent.trim() ?? null);
  }

  async waitForButton() {
    await waitFor(this.browser, () => this.browser.execute(() => Boolean(document.querySelector('#trainer-content .review-btn'))),
      'the count screen offered no review');
    return this.browser.execute(() => document.querySelector('#trainer-content .review-btn').textContent.trim());
  }

  /** The "Review N due" of all decks beside the deck list's line of today's figures, once drawn. */
  async waitForReviewOfAll() {
    await waitFor(this.browser, () => this.browser.execute(() => Boolean(document.querySelector('.due-today-row .due-review-all'))),
      'the deck list offered no review of all decks');
    return this.browser.execute(() => document.querySelector('.due-today-row .due-review-all').textContent.trim());
  }

  async openReviewOfAll() {
    await this.app.click('.due-today-row .due-review-all');
  }

  /** Clicks "Review N due"; answers the labels of the count choice that follows. */
  async open() {
    await this.app.click('#trainer-content .review-btn');
    return this.counts();
  }

  /** The labels of the review's count choice, once on screen. */
  async counts() {
    await waitFor(this.browser, () => this.browser.execute(() => document.querySelectorAll('#trainer-content [data-review-count]').length > 0),
      'no count choice for the review');
    return this.browser.execute(() => [...document.querySelectorAll('#trainer-content [data-review-count]')].map((b) => b.textContent.trim()));
  }

  /** Clicks the count button `index` of the review's choice and waits for the first card. */
  async choose(index) {
    await this.app.click('#trainer-content [data-review-count]', { index });
    await waitFor(this.browser, () => this.browser.execute(() => Boolean(document.querySelector('#trainer-content #flashcard .card-front'))),
      'the review showed no card');
  }

  /** The phrases of the running session, in the order it holds them. */
  sessionPhrases() {
    return this.browser.executeAsync((done) => {
      verboltTestImport('trainer/session/trainer-state.js')
        .then((module) => done(module.getTrainerState()?.sessionCards ?? null), () => done(null));
    });
  }
}
