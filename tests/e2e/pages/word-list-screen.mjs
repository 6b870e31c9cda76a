// The word list screen as a learner sees and uses it.

import { pageShown, waitFor } from './common.mjs';

export class WordListScreen {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  isShown() {
    return pageShown(this.browser, 'page-words');
  }

  /** Clicks the list button on the My Words card and waits for the list (or its empty line). */
  async openFromDeckList() {
    await this.app.click('.deck-card[data-deck-id="user_custom"] .words-btn');
    await waitFor(this.browser, async () => (await this.isShown())
      && (await this.browser.execute(() => Boolean(document.querySelector('#words-content .words-box')))),
    'the My Words list did not open');
  }

  /** What the screen shows: title, the count line, the rows [phrase, translation, remove button's name]. */
  shown() {
    return this.browser.execute(() => {
      const box = document.querySelector('#words-content .words-box');
      if (!box) return null;
      return {
        title: box.querySelector('h1').textContent,
        count: box.querySelector('.words-count').textContent,
        rows: [...box.querySelectorAll('.words-row')].map((row) => [
          row.querySelector('.words-phrase').textContent,
          row.querySelector('.words-translation').textContent,
          row.querySelector('.words-remove').getAttribute('aria-label'),
        ]),
        search: box.querySelector('.words-search').value,
        searchName: box.querySelector('.words-search').getAttribute('aria-label'),
        focused: document.activeElement?.closest?.('.words-row')?.dataset.phrase
          ?? (document.activeElement?.classList.contains('words-search') ? 'search' : null),
      };
    });
  }

  /** Clicks the search field and types `text` into it with real keys. */
  async search(text) {
    await this.app.click('#words-content .words-search');
    await this.app.typeText(text);
    await waitFor(this.browser, async () => (await this.shown()).search.endsWith(text), 'the search field did not take the text');
  }

  /** Clicks the remove button of `phrase`'s row and waits for the row to go. */
  async removeByClick(phrase) {
    const index = (await this.shown()).rows.findIndex(([shown]) => shown === phrase);
    if (index < 0) throw new Error(`no row for ${phrase}`);
    await this.app.click('#words-content .words-remove', { index });
    await waitFor(this.browser, async () => !(await this.shown()).rows.some(([shown]) => shown === phrase), `${phrase} stayed on the list`);
  }

  /** Presses Enter on the focused remove button, and waits for its row to go. */
  async removeFocusedWithEnter() {
    const phrase = (await this.shown()).focused;
    await this.app.pressKey('Return');
    await waitFor(this.browser, async () => !(await this.shown()).rows.some(([shown]) => shown === phrase), `${phrase} stayed on the list`);
    return phrase;
  }
}

/** The settings screen's data actions: reset, and export and import of the progress file. */
