// The daily reminder's section of the settings screen.
import { waitFor } from '../pages.mjs';

export class DailyReminder {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  /** { on, time, status, carrier, label, timeLabel }, or null when the screen has no section. */
  shown() {
    return this.browser.execute(() => {
      const toggle = document.getElementById('reminder-toggle');
      if (!toggle) return null;
      const status = document.getElementById('reminder-status');
      const time = document.getElementById('reminder-time');
      return {
        on: toggle.checked,
        time: time.value,
        status: status.textContent,
        carrier: status.dataset.carrier,
        applied: Number(status.dataset.applied),
        label: document.getElementById(toggle.getAttribute('aria-labelledby'))?.textContent,
        timeLabel: time.labels[0]?.textContent,
      };
    });
  }

  // Waits until the host has taken a change made after `before` was read.
  async #waitForCarrier(before, carrier, how) {
    await waitFor(this.browser, async () => {
      const now = await this.shown();
      return now.applied > before.applied && now.carrier === carrier;
    }, `${how}: the host did not take the change, or the reminder did not become "${carrier}"`);
    return this.shown();
  }

  /** Clicks the switch; answers the section once the host has taken the change. */
  async toggle(expectedCarrier) {
    const before = await this.shown();
    await this.app.click('#reminder-toggle + .toggle-slider');
    return this.#waitForCarrier(before, expectedCarrier, 'the switch');
  }

  /** Focuses the switch from the time field with Shift+Tab and presses Space. */
  async toggleByKeyboard(expectedCarrier) {
    const before = await this.shown();
    await this.app.click('#reminder-time');
    await this.app.pressKey('shift+Tab');
    await waitFor(this.browser, () => this.browser.execute(() => document.activeElement?.id === 'reminder-toggle'),
      'Shift+Tab did not reach the reminder switch');
    await this.app.pressKey('space');
    return this.#waitForCarrier(before, expectedCarrier, 'Space on the switch');
  }

  /** Steps the time field's hour up `steps` times with the arrow key; answers the new value. */
  async stepHourUp(steps, expectedCarrier) {
    const before = await this.shown();
    await this.app.click('#reminder-time', { offset: { x: 14, y: 14 } });
    for (let step = 0; step < steps; step += 1) await this.app.pressKey('Up');
    await this.app.pressKey('Tab');
    await waitFor(this.browser, async () => (await this.shown()).time !== before.time, 'the time did not change');
    return this.#waitForCarrier(before, expectedCarrier, 'the time field');
  }
}
