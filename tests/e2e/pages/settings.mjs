// The settings as a learner sees and uses it.

import { pageShown, waitFor, waitForPage } from './common.mjs';
import { ConfirmDialog } from './confirm-dialog.mjs';

export class Settings {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  isShown() {
    return pageShown(this.browser, 'page-settings');
  }

  /** Opens the settings from the deck list through the account menu, as a learner does. */
  async open() {
    await waitFor(this.browser, () => pageShown(this.browser, 'page-decks'), 'the deck list did not show');
    await this.app.click('#account-trigger');
    await this.app.click('#account-menu [data-action="settings"]');
    await waitFor(this.browser, async () => (await this.isShown()) && this.browser.execute(
      () => Boolean(document.querySelector('#settings-content .settings-container'))), 'the settings screen did not show');
  }

  shown() {
    return this.browser.execute(() => {
      const content = document.getElementById('settings-content');
      const all = (selector) => [...content.querySelectorAll(selector)].map((element) => element.textContent.trim());
      return {
        title: content.querySelector('.settings-header h1')?.textContent,
        back: content.querySelector('.settings-header .back-btn')?.textContent,
        labels: all('.settings-item-label'),
        descriptions: all('.settings-item-desc'),
        soundOn: document.getElementById('mute-toggle')?.checked,
        streak: document.getElementById('streak-input')?.value,
        checkButton: document.getElementById('settings-check-updates-btn')?.textContent,
        result: all('#settings-update-result > *'),
        reset: content.querySelector('.reset-link')?.textContent,
      };
    });
  }

  versionLine() {
    return this.browser.execute(() => document.getElementById('settings-version-info')?.textContent ?? null);
  }

  async back() {
    await this.app.click('#settings-content .back-btn');
    await waitForPage(this.browser, 'page-decks', 'the back button of the settings');
  }

  /** Clicks the sound switch and waits for it to flip. */
  async toggleSound() {
    const before = (await this.shown()).soundOn;
    await this.app.click('#settings-content .toggle-slider');
    await waitFor(this.browser, async () => (await this.shown()).soundOn === !before, 'the sound switch did not flip');
  }

  /** Clicks the streak field, replaces its number with `keys` (keysyms, e.g. ['1', '2']) and leaves it with Tab. */
  async typeStreak(keys) {
    await this.app.click('#streak-input');
    await this.app.pressKey('ctrl+a', ...keys, 'Tab');
    await waitFor(this.browser, () => this.browser.execute(() => document.activeElement?.id !== 'streak-input'),
      'Tab did not leave the streak field');
  }

  /** Clicks the reset link and waits for its confirm dialog. */
  async askReset() {
    await this.app.click('#settings-content .reset-link');
    await new ConfirmDialog(this.app).waitOpen();
  }

  /** Clicks "check for updates" and waits for the check's result line. */
  async checkForUpdates() {
    await this.browser.execute(() => {
      const line = document.querySelector('#settings-update-result .update-result-line');
      if (line) line.__e2eSeen = true;
    });
    await this.app.click('#settings-check-updates-btn');
    await waitFor(this.browser, () => this.browser.execute(() => {
      const line = document.querySelector('#settings-update-result .update-result-line');
      // The button is disabled while the check runs, under a line of its own.
      return !document.getElementById('settings-check-updates-btn').disabled && Boolean(line) && !line.__e2eSeen;
    }), 'the check for updates did not finish');
  }

  /** The install button under an update found by the check. */
  clickInstall() {
    return this.app.click('#settings-update-result .session-btn');
  }
}

/** The update banner above the screens. */
