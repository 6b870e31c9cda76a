// The keyboard as a learner sees and uses it.

import { pageShown, waitFor } from './common.mjs';

export class Keyboard {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  focused(selector) {
    return this.browser.execute((sel) => Boolean(document.activeElement?.matches(sel)), selector);
  }

  /** Presses Tab (Shift+Tab with `back`) until `selector` has the focus; fails after `limit` presses. */
  async tabTo(selector, { limit = 60, back = false } = {}) {
    for (let pressed = 0; pressed < limit; pressed += 1) {
      if (await this.focused(selector)) return pressed;
      await this.app.pressKey(back ? 'shift+Tab' : 'Tab');
    }
    if (await this.focused(selector)) return limit;
    throw new Error(`${limit} Tab presses never reached ${selector}`);
  }

  /**
   * Whether the focused control shows where the focus is: a ring (an outline of some width) that
   * no ancestor clipping its overflow cuts off, or for a text field, which shows it with its
   * border, a border of another colour than without the focus.
   */
  focusShown() {
    return this.browser.execute(() => {
      const focused = document.activeElement;
      const style = getComputedStyle(focused);
      const width = Number.parseFloat(style.outlineWidth);
      if (style.outlineStyle !== 'none' && width > 0) {
        const reach = width + Number.parseFloat(style.outlineOffset || '0');
        const box = focused.getBoundingClientRect();
        const ring = { left: box.left - reach, top: box.top - reach, right: box.right + reach, bottom: box.bottom + reach };
        for (let parent = focused.parentElement; parent; parent = parent.parentElement) {
          const { overflowX, overflowY } = getComputedStyle(parent);
          if (overflowX === 'visible' && overflowY === 'visible') continue;
          const clip = parent.getBoundingClientRect();
          if (ring.left < clip.left || ring.right > clip.right || ring.top < clip.top || ring.bottom > clip.bottom) return false;
        }
        return true;
      }
      if (!focused.matches('input, textarea')) return false;
      // Without its transition, so that the colour read after the blur is the unfocused one.
      const transition = focused.style.transition;
      focused.style.transition = 'none';
      const withFocus = style.borderTopColor;
      focused.blur();
      const without = getComputedStyle(focused).borderTopColor;
      focused.focus();
      focused.style.transition = transition;
      return withFocus !== without;
    });
  }

  /**
   * Tabs once round the screen (at most `limit` presses, until a control comes back) and names
   * every control reached and those of them that do not show their focus (`focusShown`).
   */
  async focusRound(limit = 60) {
    const reached = [];
    const unshown = [];
    await this.browser.execute(() => { window.__e2eFocusRound = new WeakSet(); });
    for (let pressed = 0; pressed < limit; pressed += 1) {
      await this.app.pressKey('Tab');
      const { name, again } = await this.browser.execute(() => {
        const element = document.activeElement;
        if (!element || element === document.body) return { name: null };
        const again = window.__e2eFocusRound.has(element);
        window.__e2eFocusRound.add(element);
        const label = (element.getAttribute('aria-label') ?? element.textContent).trim().slice(0, 40);
        return { name: `${element.tagName.toLowerCase()}${element.id ? `#${element.id}` : ''}.${[...element.classList].join('.')} "${label}"`, again };
      });
      if (name === null) continue;
      if (again) break;
      reached.push(name);
      if (!(await this.focusShown())) unshown.push(name);
    }
    return { reached, unshown };
  }

  pressEnter() {
    return this.app.pressKey('Return');
  }

  pressEscape() {
    return this.app.pressKey('Escape');
  }

  /** Holds Enter down long enough for the keyboard to repeat it a few times. */
  holdEnter() {
    return this.app.holdKey('Return', 5);
  }

  /** Waits until the page `pageId` is on screen. */
  async waitForPage(pageId) {
    await waitFor(this.browser, () => pageShown(this.browser, pageId), `${pageId} was not shown`);
  }

  /** Waits until the yes/no dialog is open or closed. */
  async waitForDialog(open) {
    await waitFor(this.browser, () => this.browser.execute(() => Boolean(document.getElementById('confirm-overlay')))
      .then((shown) => shown === open), open ? 'no dialog opened' : 'the dialog stayed open');
  }
}

/** What the program has stored, read through the interface's own store in turn with its writes. */
