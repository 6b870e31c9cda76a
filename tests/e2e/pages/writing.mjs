// The writing as a learner sees and uses it.

import { waitFor } from './common.mjs';
import { Trainer } from './trainer.mjs';

export class Writing extends Trainer {
  get mode() {
    return 'write';
  }

  /** Waits for a writing card not seen before, with the keyboard focus in its answer field. */
  async waitForCard() {
    await waitFor(this.browser, () => this.browser.execute(() => {
      const card = document.querySelector('#page-trainer:not(.hidden) #trainer-content #flashcard.writing-card');
      return Boolean(card) && !card.__e2eSeen && document.activeElement === card.querySelector('#write-input');
    }), 'no new writing card took the keyboard focus');
    await this.browser.execute(() => { document.getElementById('flashcard').__e2eSeen = true; });
  }

  /** Whether the card on screen is the one waitForCard last saw (no other card came meanwhile). */
  sameCard() {
    return this.browser.execute(() => document.getElementById('flashcard')?.__e2eSeen === true);
  }

  /** After an answer: a new card (waited for as by waitForCard) or the finished screen. */
  async waitForNextCard(how) {
    await waitFor(this.browser, () => this.browser.execute(() => {
      const card = document.getElementById('flashcard');
      return Boolean(document.querySelector('#trainer-content .finished-box')) || (Boolean(card) && !card.__e2eSeen);
    }), `${how} did not lead to the next card`);
    if (!(await this.finished())) await this.waitForCard();
  }

  label() {
    return this.browser.execute(() => document.querySelector('#flashcard .card-label')?.textContent.trim() ?? null);
  }

  prompt() {
    return this.browser.execute(() => document.querySelector('#flashcard .card-front')?.textContent.trim() ?? null);
  }

  /** The phrase the card asks for, as the running session holds it. */
  phrase() {
    return this.browser.executeAsync((done) => {
      verboltTestImport('trainer/session/trainer-state.js')
        .then((module) => done(module.getTrainerState()?.currentWord ?? null), () => done(null));
    });
  }

  /** The answer field: value, disabled, classes, focused; null without one. */
  field() {
    return this.browser.execute(() => {
      const field = document.getElementById('write-input');
      if (!field) return null;
      return {
        value: field.value,
        disabled: field.disabled,
        classes: [...field.classList],
        focused: document.activeElement === field,
      };
    });
  }

  /** The result line: kind 'correct', 'wrong' or null (nothing yet), its text and its bold part. */
  result() {
    return this.browser.execute(() => {
      const line = document.getElementById('write-result');
      if (!line) return null;
      const kind = line.classList.contains('write-correct') ? 'correct' : line.classList.contains('write-wrong') ? 'wrong' : null;
      return { kind, text: line.textContent.trim(), bold: line.querySelector('strong')?.textContent ?? null };
    });
  }

  checkButtonShown() {
    return this.browser.execute(() => Boolean(document.querySelector('#flashcard .write-submit')));
  }

  /** The text of the "Next word" button, or null while there is none. */
  nextButtonText() {
    return this.browser.execute(() => document.querySelector('#flashcard .write-next')?.textContent.trim() ?? null);
  }

  /** The marked stretches of a wrong answer's result as shown: { phrase: [...], typed: [...] }. */
  resultMarks() {
    return this.browser.execute(() => ({
      phrase: [...document.querySelectorAll('#write-result mark.write-diff')].map((mark) => mark.textContent),
      typed: [...document.querySelectorAll('#flashcard .write-typed mark.write-diff')].map((mark) => mark.textContent),
    }));
  }

  /** Bottom of the "Next word" button and the window's inner height. */
  nextButtonBox() {
    return this.browser.execute(() => {
      const box = document.querySelector('#flashcard .write-next')?.getBoundingClientRect();
      return box && { bottom: box.bottom, windowHeight: window.innerHeight };
    });
  }

  countdownText() {
    return this.browser.execute(() => document.querySelector('#flashcard .write-countdown')?.textContent ?? null);
  }

  /** Types `text` with real keys into the answer field (which has the focus) and waits for it there. */
  async type(text) {
    const before = (await this.field())?.value ?? '';
    await this.app.typeText(text);
    await waitFor(this.browser, async () => (await this.field())?.value === before + text,
      `the answer field does not hold "${before + text}"; it holds "${(await this.field())?.value}"`);
  }

  /** Clicks the progress line above the card, which takes the keyboard focus out of the field. */
  async clickBesideCard() {
    await this.app.click('#trainer-content .progress-text');
    await waitFor(this.browser, async () => !(await this.field())?.focused, 'the answer field kept the focus');
  }

  /** Clicks the prompt on the card, which puts the keyboard focus in the answer field. */
  async clickCard() {
    await this.app.click('#flashcard .card-front');
    await waitFor(this.browser, async () => (await this.field())?.focused, 'a click on the card left the answer field without focus');
  }

  /** Empties the answer field with Ctrl+A and Backspace. */
  async clearField() {
    await this.app.pressKey('ctrl+a', 'BackSpace');
    await waitFor(this.browser, async () => (await this.field())?.value === '', 'the answer field was not emptied');
  }

  async waitForResult(how) {
    await waitFor(this.browser, async () => (await this.result())?.kind != null, `${how} showed no result`);
  }

  /** Enter in the answer field: the check. */
  async checkWithEnter() {
    await this.app.pressKey('Return');
    await this.waitForResult('Enter in the answer field');
  }

  async checkByClick() {
    await this.app.click('#flashcard .write-submit');
    await this.waitForResult('the check button');
  }

  /** Types the phrase the card asks for and checks it with Enter; answers the phrase. */
  async answerRight() {
    const phrase = await this.phrase();
    await this.type(phrase);
    await this.checkWithEnter();
    return phrase;
  }

  /** Types `text` (not the phrase) and checks it with Enter; waits for "Next word"; answers the phrase. */
  async answerWrong(text) {
    const phrase = await this.phrase();
    if (text) await this.type(text);
    await this.checkWithEnter();
    await this.waitForNextButton();
    return phrase;
  }

  /** "Next word" comes once the wrong answer is stored. */
  async waitForNextButton() {
    await waitFor(this.browser, async () => (await this.nextButtonText()) !== null, 'no "Next word" button came');
  }

  async nextByClick() {
    await this.app.click('#flashcard .write-next');
    await this.waitForNextCard('the "Next word" button');
  }

  /** Enter with the focus nowhere in particular (the disabled field has none). */
  async nextWithEnter() {
    await this.app.pressKey('Return');
    await this.waitForNextCard('Enter after a wrong answer');
  }

  /**
   * Starts noting, in order, what the card shows after a check: each new countdown text, the
   * recording's 'playing' and 'ended', and 'next card' when another card (or the finished
   * screen) replaces this one. Read with watched().
   */
  watch() {
    return this.browser.execute(() => {
      const card = document.getElementById('flashcard');
      const log = [];
      window.__e2eWritingLog = log;
      let last = null;
      const onMedia = (event) => {
        if (event.target.id === 'tts-player' && card.contains(event.target)) log.push(event.type);
      };
      document.addEventListener('playing', onMedia, true);
      document.addEventListener('ended', onMedia, true);
      const observer = new MutationObserver(() => {
        if (document.getElementById('flashcard') !== card) {
          log.push('next card');
          observer.disconnect();
          document.removeEventListener('playing', onMedia, true);
          document.removeEventListener('ended', onMedia, true);
          return;
        }
        const text = card.querySelector('.write-countdown')?.textContent ?? '';
        if (text && text !== last) log.push(text);
        last = text;
      });
      observer.observe(document.getElementById('trainer-content'), { childList: true, subtree: true, characterData: true });
    });
  }

  watched() {
    return this.browser.execute(() => [...(window.__e2eWritingLog ?? [])]);
  }

  /**
   * Follows the card's player past the card: whether its pipeline had a first frame or an error
   * ('settled') when its source was taken away (its 'emptied'). Read with playerEnds().
   * The state is read as the page reloads the player to empty it: 'loadeddata' is only queued
   * when the first frame is ready, and that reload drops an event still in the queue.
   */
  followPlayer() {
    return this.browser.execute(() => {
      const player = document.getElementById('tts-player');
      const ends = (window.__e2ePlayerEnds ??= []);
      // HAVE_CURRENT_DATA: a first frame ready.
      const settledNow = () => player.readyState >= 2 || player.error !== null;
      const end = { settled: settledNow(), emptied: false, settledWhenEmptied: null };
      ends.push(end);
      const settle = () => { end.settled = true; };
      player.addEventListener('loadeddata', settle);
      player.addEventListener('error', settle);
      const load = player.load.bind(player);
      player.load = () => {
        end.settled ||= settledNow();
        load();
      };
      player.addEventListener('emptied', () => {
        end.emptied = true;
        end.settledWhenEmptied = end.settled;
      }, { once: true });
    });
  }

  playerEnds() {
    return this.browser.execute(() => (window.__e2ePlayerEnds ?? []).map((end) => ({ ...end })));
  }

  /**
   * "Next word" clicked the moment the card's recording is told to play, while its player is
   * still starting: a window of a few milliseconds that a learner's quick second Enter can meet
   * but the test's own keys, a WebDriver round trip away, cannot.
   */
  async nextAsRecordingStarts() {
    await this.browser.execute(() => {
      const player = document.getElementById('tts-player');
      const next = () => document.querySelector('#flashcard .write-next').click();
      if (!player.paused) next();
      else player.addEventListener('play', next, { once: true });
    });
    await this.waitForNextCard('"Next word" as the recording started');
  }

  /** Waits until every player followed has had its source taken away. */
  async waitPlayersFreed() {
    await waitFor(this.browser, async () => (await this.playerEnds()).every((end) => end.emptied),
      'a player that left the screen kept its media');
  }
}

/** The keyboard alone: Tab until a control has the focus, Enter on it. */
