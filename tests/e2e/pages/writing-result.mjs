// The wrong-answer screen of the writing exercise: "I was right" (and its key "+"), "Next word"
// and the undo button, each waiting for the card that follows.

export class WritingResult {
  constructor(app, writing) {
    this.app = app;
    this.browser = app.browser;
    this.writing = writing;
  }

  /** The "I was right" button's text, or null when the screen has none. */
  wasRightButton() {
    return this.browser.execute(() => document.querySelector('#flashcard .write-was-right')?.textContent.trim() ?? null);
  }

  /**
   * The boxes of the result's buttons ("Next word", "I was right") and of the footer's links,
   * and the window's inner height.
   */
  layout() {
    return this.browser.execute(() => {
      const box = (element) => {
        const { top, bottom, left, right } = element.getBoundingClientRect();
        return { top, bottom, left, right };
      };
      return {
        buttons: [...document.querySelectorAll('#flashcard .write-next, #flashcard .write-was-right')].map(box),
        footer: [...document.querySelectorAll('.app-footer a')].map(box),
        windowHeight: window.innerHeight,
      };
    });
  }

  async clickWasRight() {
    await this.app.click('#flashcard .write-was-right');
    await this.writing.waitForNextCard('"I was right"');
  }

  async pressPlus() {
    await this.app.pressKey('plus');
    await this.writing.waitForNextCard('"+"');
  }

  async undoByCtrlZ() {
    await this.app.pressKey('ctrl+z');
    await this.writing.waitForNextCard('Ctrl+Z on the wrong-answer screen');
  }

  /** Shift+Tab (as a keyboard sends it) until the undo button has the focus, then Enter. */
  async undoWithKeyboard() {
    for (let pressed = 0; pressed < 10; pressed += 1) {
      if (await this.browser.execute(() => document.activeElement?.classList.contains('undo-btn'))) break;
      await this.app.pressShiftTab(1);
    }
    await this.app.pressKey('Return');
    await this.writing.waitForNextCard('Enter on the focused undo button');
  }
}
