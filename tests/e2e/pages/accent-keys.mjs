// The accent keys as a learner sees and uses it.

import { waitFor } from './common.mjs';

export class AccentKeys {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  /** The letters of the keys on screen, in order, with their accessible names. */
  keys() {
    return this.browser.execute(() => [...document.querySelectorAll('#flashcard .accent-keys .accent-key')]
      .map((key) => ({ letter: key.textContent, name: key.getAttribute('aria-label') })));
  }

  /** Clicks the key of `letter` with the real pointer; waits until the field holds one more letter. */
  async click(letter) {
    const before = await this.browser.execute(() => document.getElementById('write-input').value.length);
    await this.app.click(`#flashcard .accent-key[data-letter="${letter}"]`);
    await waitFor(this.browser, () => this.browser.execute(
      (length) => document.getElementById('write-input').value.length > length, before), `the key ${letter} inserted nothing`);
  }

  /**
   * Types `text` as a learner without Portuguese keys would: plain letters on the keyboard, each
   * accented letter with its accent key (lower-case: the check ignores case).
   */
  async typeWithKeys(text) {
    const letters = await this.browser.execute(() => [...document.querySelectorAll('.accent-key')].map((key) => key.dataset.letter));
    let plain = '';
    const flush = async () => {
      if (plain) await this.app.typeText(plain);
      plain = '';
    };
    for (const character of text) {
      if (letters.includes(character.toLowerCase())) {
        await flush();
        await this.click(character.toLowerCase());
      } else {
        plain += character;
      }
    }
    await flush();
  }
}

/** The key overview that "?" opens. */
