// The listening exercise's card: a writing card that plays the phrase instead of showing it, with
// its replay buttons and keys, and what it shows once answered.

import { DeckList, Writing, waitFor } from '../pages.mjs';

export class Listening extends Writing {
  get mode() {
    return 'listen';
  }

  /** The mode screen's buttons: [text, disabled] each, and the note of a deck without recordings. */
  async modeScreen(deckId) {
    await new DeckList(this.app).openDeck(deckId);
    await this.setupButtons(3, 'mode choice');
    return this.browser.execute(() => {
      const box = document.querySelector('#trainer-content .setup-box');
      const listen = box.querySelector('[data-mode="listen"]');
      const noteId = listen.getAttribute('aria-describedby');
      return {
        buttons: [...box.querySelectorAll('.session-btn')].map((button) => [button.textContent.trim(), button.disabled]),
        note: noteId ? document.getElementById(noteId)?.textContent ?? null : null,
      };
    });
  }

  /** The card's text as shown, and every attribute value of the page, for what they may give away. */
  exposed() {
    return this.browser.execute(() => {
      const attributes = [...document.querySelectorAll('*')].flatMap((element) => [...element.attributes].map((a) => a.value));
      return {
        card: document.getElementById('flashcard')?.innerText ?? '',
        page: document.body.innerText,
        attributes,
        announced: document.getElementById('trainer-announcer')?.textContent ?? '',
        title: document.title,
      };
    });
  }

  /** What the card shows once answered: the phrase line, its marked verbs and the translation; null before. */
  revealed() {
    return this.browser.execute(() => {
      const answer = document.querySelector('#flashcard .listen-answer');
      if (!answer) return null;
      return {
        phrase: answer.querySelector('.card-back-text').textContent,
        verbs: [...answer.querySelectorAll('.verb-highlight')].map((mark) => mark.textContent),
        translation: answer.querySelector('.listen-translation').textContent,
      };
    });
  }

  /** Clicks the card's label, which puts the keyboard focus in the answer field. */
  async clickLabel() {
    await this.app.click('#flashcard .card-label');
    await waitFor(this.browser, async () => (await this.field())?.focused, 'a click on the card left the answer field without focus');
  }

  /** The play button's symbol. */
  playSymbol() {
    return this.browser.execute(() => document.getElementById('play-btn')?.textContent ?? null);
  }

  /** Ctrl+Space: play or pause at normal speed, from wherever the focus is. */
  async playWithKey() {
    await this.app.pressKey('ctrl+space');
  }

  /** Ctrl+Shift+Space: play slowly, or pause. */
  async slowWithKey() {
    await this.app.pressKey('ctrl+shift+space');
  }

  /** Waits until the card's recording has ended (or none plays any more). */
  async waitQuiet(how) {
    await waitFor(this.browser, async () => {
      const now = await this.playerNow();
      return !now || now.paused || now.ended;
    }, `${how}: the recording went on playing`);
  }
}
