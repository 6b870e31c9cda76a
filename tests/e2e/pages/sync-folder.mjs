// "Sync folder" on the settings screen: the button, "Stop syncing" and the lines under them.
import { waitFor } from '../pages.mjs';

export class SyncFolder {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  /** The lines under the buttons as shown, each { text, failed }; null without the section. */
  lines() {
    return this.browser.execute(() => {
      const status = document.getElementById('sync-folder-status');
      return status ? [...status.querySelectorAll('.sync-line')]
        .map((line) => ({ text: line.textContent.trim(), failed: line.classList.contains('is-error') })) : null;
    });
  }

  buttons() {
    return this.browser.execute(() => [...document.querySelectorAll('#sync-folder-buttons button')].map((button) => button.textContent.trim()));
  }

  /** Waits for lines that `accept(lines)`; answers them. */
  async waitForLines(accept, what) {
    let shown = null;
    try {
      await waitFor(this.browser, async () => {
        shown = await this.lines();
        return Boolean(shown) && accept(shown);
      }, `the sync folder's lines did not show ${what}`);
    } catch (error) {
      throw new Error(`${error.message}; they show ${JSON.stringify(shown)}`);
    }
    return shown;
  }

  /** Clicks "Sync folder" (the test build's dialog answers at once) and waits for "Stop syncing". */
  async choose() {
    await this.app.click('#sync-folder-buttons .sync-choose');
    await waitFor(this.browser, async () => (await this.buttons()).length === 2, '"Stop syncing" did not appear');
  }

  /** Clicks "Stop syncing" and waits for it to go. */
  async stop() {
    await this.app.click('#sync-folder-buttons .sync-stop');
    await waitFor(this.browser, async () => (await this.buttons()).length === 1, '"Stop syncing" stayed');
  }

  /** Takes the window's focus away and gives it back, as a learner coming back to it. */
  async focusAgain() {
    await this.app.focusWindow(false);
    await this.app.focusWindow(true);
  }
}
