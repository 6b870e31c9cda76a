// The key overview as a learner sees and uses it.

import { waitFor } from './common.mjs';

export class KeyOverview {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  /** null when closed; else its title, its rows ([keys, what they do]) and what has the focus. */
  state() {
    return this.browser.execute(() => {
      const overlay = document.getElementById('key-overview');
      if (!overlay) return null;
      const active = document.activeElement;
      return {
        title: overlay.querySelector('h2')?.textContent ?? null,
        rows: [...overlay.querySelectorAll('tr')].map((row) => [
          [...row.querySelectorAll('kbd')].map((key) => key.textContent), row.cells[1]?.textContent ?? '']),
        focusInside: overlay.contains(active),
        focusName: active?.textContent?.trim() ?? null,
      };
    });
  }

  /** What has the keyboard focus in the page: tag, id and classes. */
  focused() {
    return this.browser.execute(() => {
      const active = document.activeElement;
      return active ? { tag: active.tagName.toLowerCase(), id: active.id, classes: [...active.classList] } : null;
    });
  }

  async openWithKey() {
    await this.app.pressKey('question');
    await waitFor(this.browser, async () => (await this.state()) !== null, '"?" did not open the key overview');
  }

  async closeWith(keysym) {
    await this.app.pressKey(keysym);
    await waitFor(this.browser, async () => (await this.state()) === null, `${keysym} did not close the key overview`);
  }

  async closeByClick() {
    await this.app.click('#key-overview .key-overview-close');
    await waitFor(this.browser, async () => (await this.state()) === null, 'the close button did not close the key overview');
  }
}

/** The due figures on the deck list and the card-count screen. */
