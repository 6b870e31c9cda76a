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
