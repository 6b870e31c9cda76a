// Where the keyboard focus is, and the way it goes with Shift+Tab as a physical keyboard sends it.

export class Focus {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  /**
   * The focused element: a short name (tag, id, classes, text), and whether it lies inside
   * `within` (a selector), when given. Answers { name: 'body' } when nothing has the focus.
   */
  focused(within = null) {
    return this.browser.execute((selector) => {
      const element = document.activeElement;
      if (!element || element === document.body) return { name: 'body', inside: false };
      const text = (element.getAttribute('aria-label') ?? element.textContent).trim().slice(0, 30);
      const name = `${element.tagName.toLowerCase()}${element.id ? `#${element.id}` : ''}${[...element.classList].map((c) => `.${c}`).join('')} "${text}"`;
      return { name, inside: selector ? Boolean(element.closest(selector)) : false };
    }, within);
  }

  /** Presses Shift+Tab `times` times, one after another, and answers where each press left the focus. */
  async shiftTabTrail(times, within) {
    const trail = [];
    for (let pressed = 0; pressed < times; pressed += 1) {
      await this.app.pressShiftTab(1);
      trail.push(await this.focused(within));
    }
    return trail;
  }

  /** Whether the focused control shows it was reached by the keyboard (:focus-visible). */
  focusVisible() {
    return this.browser.execute(() => document.activeElement?.matches(':focus-visible') ?? false);
  }
}
