// The stats as a learner sees and uses it.

import { MODE_BUTTONS, pageShown, visit, waitFor, waitForPage } from './common.mjs';
import { DeckList } from './deck-list.mjs';

export class Stats {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  isShown() {
    return pageShown(this.browser, 'page-stats');
  }

  /** Marks what the screen shows, so that waitForDrawing() can tell a new drawing from it. */
  mark() {
    return this.browser.execute(() => {
      for (const element of document.querySelectorAll('#stats-content > *')) element.__e2eSeen = true;
    });
  }

  /** Waits for a drawing (the figures or the error line) that was not there at mark(). */
  async waitForDrawing(what) {
    await waitFor(this.browser, async () => (await this.isShown()) && this.browser.execute(() => {
      const drawn = document.querySelector('#stats-content .stats-container, #stats-content .session-btn');
      return Boolean(drawn) && !drawn.__e2eSeen;
    }), `${what} drew no statistics`);
  }

  /** The statistics from the deck list's button of `deckId`. */
  async openFromDeckList(deckId) {
    await this.mark();
    await new DeckList(this.app).openStats(deckId);
    await this.waitForDrawing(`the statistics button of ${deckId}`);
    return this.shown();
  }

  /** The statistics at an address no control leads to (see visit()). */
  async openAddress(address) {
    await this.mark();
    await visit(this.browser, address);
    await this.waitForDrawing(`the address #${address}`);
    return this.shown();
  }

  /** What the screen shows; null while it shows no figures. */
  shown() {
    return this.browser.execute(() => {
      const stats = document.querySelector('#stats-content .stats-container');
      if (!stats) return null;
      const all = (selector, read) => [...stats.querySelectorAll(selector)].map(read);
      return {
        title: stats.querySelector('.stats-header h1').textContent,
        titleElements: stats.querySelector('.stats-header h1').children.length,
        tabs: all('.stats-mode-tab', (tab) => [tab.textContent, tab.classList.contains('active')]),
        boxClasses: all('.stat-box', (box) => box.className),
        labels: all('.stat-box', (box) => box.children[0].textContent),
        boxes: all('.stat-box', (box) => box.children[1].textContent),
        barLabels: all('.bar-label', (label) => label.textContent),
        counts: all('.bar-count', (count) => count.textContent),
        widths: all('.bar-fill', (bar) => Number.parseFloat(bar.style.width)),
        fills: all('.bar-fill', (bar) => getComputedStyle(bar).backgroundColor),
        back: stats.querySelector('.stats-header .back-btn')?.textContent ?? null,
        study: stats.querySelector('.train-link')?.textContent ?? null,
      };
    });
  }

  /** The line shown instead of figures (loading, error) and its button's text. */
  line() {
    return this.browser.execute(() => [
      document.querySelector('#stats-content .no-decks')?.textContent ?? null,
      document.querySelector('#stats-content .session-btn')?.textContent ?? null,
    ]);
  }

  /** Clicks the tab of `mode` ('flash' first, 'write' second) without waiting for the drawing. */
  async clickTab(mode) {
    await this.mark();
    await this.app.click('#stats-content .stats-mode-tab', { index: MODE_BUTTONS.indexOf(mode) });
  }

  /** Clicks the tab of `mode` and waits for its figures. */
  async chooseTab(mode) {
    await this.clickTab(mode);
    await this.waitForDrawing(`the ${mode} tab`);
    return this.shown();
  }

  async study() {
    await this.app.click('#stats-content .train-link');
    await waitForPage(this.browser, 'page-trainer', 'the study button');
  }

  async back() {
    await this.app.click('#stats-content .stats-header .back-btn');
    await waitForPage(this.browser, 'page-decks', 'the back button');
  }

  /** The button under the error line. */
  async backFromError() {
    await this.app.click('#stats-content .session-btn');
    await waitForPage(this.browser, 'page-decks', 'the button under the error line');
  }
}

/** The settings screen (open it with Header.openSettings). */
