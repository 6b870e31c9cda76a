// The update banner as a learner sees and uses it.

import { waitFor } from './common.mjs';

export class UpdateBanner {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  /** null without a banner. */
  shown() {
    return this.browser.execute(() => {
      const element = document.getElementById('update-banner');
      if (!element) return null;
      const button = element.querySelector('.update-btn');
      return {
        count: document.querySelectorAll('.update-banner').length,
        text: element.querySelector('.update-text').textContent,
        button: button.textContent,
        disabled: button.disabled,
        icon: element.querySelector('.update-icon').textContent,
        close: element.querySelector('.update-close').textContent,
        next: element.nextElementSibling?.id,
      };
    });
  }

  async close() {
    await this.app.click('#update-banner .update-close');
    await waitFor(this.browser, async () => (await this.shown()) === null, 'the cross left the banner');
  }

  clickInstall() {
    return this.app.click('#update-banner .update-btn');
  }
}

/**
 * A fresh program for the test `t` (with launchApp's `options`), closed when the test ends, and
 * the page object of every screen.
 */
