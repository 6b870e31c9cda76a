// The undo answer as a learner sees and uses it.

import { waitFor } from './common.mjs';

export class UndoAnswer {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  /** The undo button's text, or null while the card has none. */
  button() {
    return this.browser.execute(() => document.querySelector('#trainer-content .undo-btn')?.textContent.trim() ?? null);
  }

  /** Whether the card offers the undo: its button is there and not disabled (an undo under way
   * disables it at once). */
  offered() {
    return this.browser.execute(() => {
      const button = document.querySelector('#trainer-content .undo-btn');
      return Boolean(button) && !button.disabled;
    });
  }

  /** The phrase on screen, as the running session holds it. */
  phrase() {
    return this.browser.executeAsync((done) => {
      verboltTestImport('trainer/session/trainer-state.js')
        .then((module) => done(module.getTrainerState()?.currentWord ?? null), () => done(null));
    });
  }

  async waitForButton() {
    await waitFor(this.browser, async () => (await this.button()) !== null, 'the next card offered no undo');
  }

  async #waitForComeBack(phrase, how) {
    await waitFor(this.browser, async () => (await this.phrase()) === phrase
      && (await this.browser.execute(() => Boolean(document.querySelector('#trainer-content #flashcard .card-front')))),
    `${how} did not bring back "${phrase}"`);
  }

  async click(phrase) {
    await this.app.click('#trainer-content .undo-btn');
    await this.#waitForComeBack(phrase, 'the undo button');
  }

  async pressCtrlZ(phrase) {
    await this.app.pressKey('ctrl+z');
    await this.#waitForComeBack(phrase, 'Ctrl+Z');
  }
}

// ---------------------------------------------------------------------------------------------
// The frame around the screens: menus, footer, confirm dialog; and the deck list's order arrows,
// rings and descriptions, the statistics screen, the settings screen and the update banner.

/** The page on screen ('page-decks', ...), or null. Only one is shown at a time. */
