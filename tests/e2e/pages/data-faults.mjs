// What the learner is shown when the data files fail: the line under a card whose answer could
// not be saved, and the notices under the header about a data file that cannot be read or was
// kept aside.

import { waitFor } from '../pages.mjs';

export class DataFaults {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  /** The text of the line under the card saying the answer was not saved, or null. */
  saveFailure() {
    return this.browser.execute(() => document.querySelector('#trainer-content .save-failure')?.textContent.trim() ?? null);
  }

  async waitForSaveFailure(how) {
    await waitFor(this.browser, async () => (await this.saveFailure()) !== null, `${how} showed no failed save`);
    return this.saveFailure();
  }

  /**
   * Answers a flip card with `keysym` (its back shown) while saving fails: waits out the answer
   * guard of `trainer`, presses the key and waits for the line under the card.
   */
  async answerFailing(trainer, keysym) {
    await trainer.waitOutAnswerGuard();
    await this.app.pressKey(keysym);
    trainer.lastAnswerAt = Date.now();
    return this.waitForSaveFailure(`${keysym} on a turned card`);
  }

  /** The notices under the header: their text and their close button's name. */
  notices() {
    return this.browser.execute(() => [...document.querySelectorAll('#data-notices .data-notice')].map((notice) => ({
      text: notice.querySelector('p')?.textContent.trim() ?? '',
      role: notice.getAttribute('role'),
      close: notice.querySelector('.data-notice-close')?.getAttribute('aria-label') ?? null,
    })));
  }

  async waitForNotice(what) {
    await waitFor(this.browser, async () => (await this.notices()).length > 0, `no notice told of ${what}`);
    return this.notices();
  }

  /** Closes the first notice with its button. */
  async closeNotice() {
    const before = (await this.notices()).length;
    await this.app.click('#data-notices .data-notice-close');
    await waitFor(this.browser, async () => (await this.notices()).length === before - 1, 'the notice stayed');
  }

  /** The trainer's error when its deck cannot be loaded: the lines shown and the way back's label. */
  trainerError() {
    return this.browser.execute(() => {
      const content = document.querySelector('#page-trainer:not(.hidden) #trainer-content');
      const back = content?.querySelector('[data-action="overview"]');
      if (!back) return null;
      return { lines: [...content.querySelectorAll('.no-decks, .setup-hint')].map((line) => line.textContent.trim()), back: back.textContent.trim() };
    });
  }

  async waitForTrainerError() {
    await waitFor(this.browser, async () => (await this.trainerError()) !== null, 'the trainer showed no error and no way back');
    return this.trainerError();
  }
}
