// The data settings as a learner sees and uses it.

import { pageShown, waitFor } from './common.mjs';

export class DataSettings {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  /** Opens the settings from the header's menu, from the deck list. */
  async open() {
    await waitFor(this.browser, () => pageShown(this.browser, 'page-decks'), 'the deck list did not show');
    await this.app.click('#account-trigger');
    await this.app.click('#account-menu [data-action="settings"]');
    await waitFor(this.browser, async () => (await pageShown(this.browser, 'page-settings'))
      && this.browser.execute(() => Boolean(document.querySelector('#settings-content .settings-container'))),
    'the settings screen did not show');
  }

  /** The export and import buttons' texts, or null when the screen has none. */
  transferButtons() {
    return this.browser.execute(() => {
      const buttons = [...document.querySelectorAll('#settings-content .transfer-buttons .session-btn')];
      return buttons.length ? buttons.map((button) => button.textContent.trim()) : null;
    });
  }

  /** The status line under them: { text, failed }. */
  status() {
    return this.browser.execute(() => {
      const line = document.getElementById('progress-transfer-status');
      return line ? { text: line.textContent, failed: line.classList.contains('is-error') } : null;
    });
  }

  async #waitForStatus(how) {
    await waitFor(this.browser, async () => Boolean((await this.status())?.text), `${how} showed no outcome`);
    return this.status();
  }

  async exportProgress() {
    await this.app.click('#settings-content .transfer-export');
    return this.#waitForStatus('"Export progress"');
  }

  /** Clicks "Import progress"; answers the confirmation's text, or the outcome when none is asked. */
  async startImport() {
    await this.browser.execute(() => {
      const line = document.getElementById('progress-transfer-status');
      if (line) line.textContent = '';
    });
    await this.app.click('#settings-content .transfer-import');
    await waitFor(this.browser, async () => (await this.browser.execute(() => Boolean(document.getElementById('confirm-overlay'))))
      || Boolean((await this.status())?.text), '"Import progress" asked nothing and showed no outcome');
    return this.browser.execute(() => document.querySelector('#confirm-overlay .confirm-message')?.textContent ?? null);
  }

  async confirm() {
    await this.app.click('#confirm-ok');
    return this.#waitForStatus('the confirmed import');
  }

  /** "Reset all data", confirmed; waits for the deck list it ends on. */
  async resetAll() {
    await this.app.click('#settings-content .reset-link');
    await waitFor(this.browser, () => this.browser.execute(() => Boolean(document.getElementById('confirm-overlay'))), 'no confirm dialog');
    await this.app.click('#confirm-ok');
    await waitFor(this.browser, () => pageShown(this.browser, 'page-decks'), 'the reset did not end on the deck list');
  }
}

/** "Undo last answer" on the card after an answer, and Ctrl+Z. */
