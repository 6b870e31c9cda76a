// The trainer as a learner sees and uses it.

import { ANSWER_GUARD_MS, COUNT_BUTTONS, MODE_BUTTONS, accessibleName, pageShown, waitFor } from './common.mjs';
import { DeckList } from './deck-list.mjs';

export class Trainer {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
    this.lastAnswerAt = 0;
  }

  isShown() {
    return pageShown(this.browser, 'page-trainer');
  }

  /** The study mode this page drives: flip cards here, the writing exercise in Writing. */
  get mode() {
    return 'flash';
  }

  /**
   * Opens `deckId` from the deck list with the real pointer, chooses this page's study mode and
   * the card count `count` (a button's label: '10', 'All'…), waits for the first card; answers the
   * chosen button's full label.
   */
  async study(deckId, count = '10') {
    await new DeckList(this.app).openDeck(deckId);
    await this.chooseMode(this.mode);
    const label = await this.chooseCount(count);
    await this.waitForCard();
    return label;
  }

  // The buttons of the setup box on screen, once it shows `count` of them.
  async setupButtons(count, what) {
    await waitFor(this.browser, async () => (await this.browser.execute(
      () => document.querySelectorAll('#page-trainer:not(.hidden) #trainer-content .setup-box .session-btn').length)) === count,
    `the ${what} was not shown`);
    return this.browser.execute(
      () => [...document.querySelectorAll('#trainer-content .setup-box .session-btn')].map((b) => b.textContent.trim()));
  }

  /** 'flash' (Flashcards), 'write' (Writing exercise) or 'listen' (Listening), in that order. */
  async chooseMode(mode) {
    const index = MODE_BUTTONS.indexOf(mode);
    if (index < 0) throw new Error(`no study mode ${mode}`);
    await this.setupButtons(MODE_BUTTONS.length, 'mode choice');
    await this.app.click('#trainer-content .setup-box .session-btn', { index });
  }

  /** '10', '20', '30' or 'All'; answers the label of the button clicked, e.g. 'Alle (50)'. */
  async chooseCount(count) {
    const index = COUNT_BUTTONS.indexOf(count);
    if (index < 0) throw new Error(`no card count ${count}`);
    const labels = await this.setupButtons(4, 'card-count choice');
    await this.app.click('#trainer-content .setup-box .session-btn', { index });
    return labels[index];
  }

  /**
   * Waits for a card on screen that was not there before (a new one after an answer), and starts
   * watching its phrase player, so that playerState() can tell whether it played.
   */
  async waitForCard() {
    await waitFor(this.browser, () => this.browser.execute(() => {
      const card = document.querySelector('#page-trainer:not(.hidden) #trainer-content #flashcard');
      return Boolean(card) && !card.__e2eSeen && Boolean(card.querySelector('.card-front'));
    }), 'no new card was shown');
    await this.browser.execute(() => {
      const card = document.getElementById('flashcard');
      card.__e2eSeen = true;
      const player = document.getElementById('tts-player');
      if (player && !player.__e2e) {
        player.__e2e = { playing: false, ended: false };
        player.addEventListener('playing', () => { player.__e2e.playing = true; });
        player.addEventListener('ended', () => { player.__e2e.ended = true; });
      }
    });
  }

  frontText() {
    return this.browser.execute(() => document.querySelector('#flashcard .card-front')?.textContent.trim() ?? null);
  }

  /** The phrase on the back of the card (readable before it is turned, as the page holds it). */
  backText() {
    return this.browser.execute(() => document.querySelector('#flashcard .card-back-text')?.textContent.trim() ?? null);
  }

  /** Whether the card shows its back and the answer buttons. */
  isFlipped() {
    return this.browser.execute(() => {
      const back = document.querySelector('#flashcard .card-back');
      const controls = document.getElementById('controls');
      return Boolean(back && controls) && !back.classList.contains('hidden') && !controls.classList.contains('hidden');
    });
  }

  frontShown() {
    return this.browser.execute(() => {
      const front = document.querySelector('#flashcard .card-front');
      return Boolean(front) && !front.classList.contains('hidden') && front.getBoundingClientRect().height > 0;
    });
  }

  async waitFlipped(how) {
    await waitFor(this.browser, () => this.isFlipped(), `${how} did not turn the card`);
  }

  async flipWithSpace() {
    await this.app.pressKey('space');
    await this.waitFlipped('Space');
  }

  async flipWithDown() {
    await this.app.pressKey('Down');
    await this.waitFlipped('Down arrow');
  }

  async flipByClick() {
    await this.app.click('#flashcard .card-front');
    await this.waitFlipped('a click on the card');
  }

  async waitOutAnswerGuard() {
    await waitFor(this.browser, async () => Date.now() - this.lastAnswerAt > ANSWER_GUARD_MS + 50, 'answer guard');
  }

  // Answers with `act` and waits for the next view: a new card or the finished screen.
  async answer(act, how) {
    await this.waitOutAnswerGuard();
    await act();
    this.lastAnswerAt = Date.now();
    await waitFor(this.browser, () => this.browser.execute(() => {
      const card = document.getElementById('flashcard');
      return Boolean(document.querySelector('#trainer-content .finished-box')) || (Boolean(card) && !card.__e2eSeen);
    }), `${how} did not lead to the next card`);
    if (!(await this.finished())) await this.waitForCard();
  }

  answerRightWithEnter() {
    return this.answer(() => this.app.pressKey('Return'), 'Enter');
  }

  answerRightWithArrow() {
    return this.answer(() => this.app.pressKey('Right'), 'Right arrow');
  }

  answerWrongWithOne() {
    return this.answer(() => this.app.pressKey('1'), '"1"');
  }

  clickRight() {
    return this.answer(() => this.app.click('#controls .control-btn.right'), 'the right button');
  }

  clickWrong() {
    return this.answer(() => this.app.click('#controls .control-btn.wrong'), 'the wrong button');
  }

  /** Turns the card with Space and answers right with Enter. */
  async flipAndAnswerRight() {
    await this.flipWithSpace();
    await this.answerRightWithEnter();
  }

  /** The line under the progress bar, e.g. '3 / 10 erledigt'. */
  progressLine() {
    return this.browser.execute(
      () => document.querySelector('#trainer-content .progress-bar')?.nextElementSibling?.textContent.trim() ?? null);
  }

  /** Done and total of the progress line, e.g. [3, 10]. */
  async progress() {
    const line = await this.progressLine();
    const match = line?.match(/^(\d+) \/ (\d+) /);
    return match ? [Number(match[1]), Number(match[2])] : null;
  }

  progressFillPercent() {
    return this.browser.execute(() => {
      const fill = document.querySelector('#trainer-content .progress-fill');
      return fill ? Number.parseFloat(fill.style.width) : null;
    });
  }

  async waitForProgress(done, total) {
    await waitFor(this.browser, async () => JSON.stringify(await this.progress()) === JSON.stringify([done, total]),
      `the progress line did not show ${done} / ${total}; it shows ${await this.progressLine()}`);
  }

  async abortAndConfirm() {
    await this.app.click('#trainer-content .abort-btn');
    await waitFor(this.browser, () => this.browser.execute(() => Boolean(document.getElementById('confirm-ok'))), 'no confirm dialog');
    await this.app.click('#confirm-ok');
    await waitFor(this.browser, () => pageShown(this.browser, 'page-decks'), 'confirming the abort did not lead to the deck list');
  }

  async abortAndCancel() {
    await this.app.click('#trainer-content .abort-btn');
    await waitFor(this.browser, () => this.browser.execute(() => Boolean(document.getElementById('confirm-cancel'))), 'no confirm dialog');
    await this.app.click('#confirm-cancel');
    await waitFor(this.browser, () => this.browser.execute(() => !document.getElementById('confirm-overlay')), 'the dialog stayed open');
  }

  finished() {
    return this.browser.execute(() => Boolean(document.querySelector('#page-trainer:not(.hidden) #trainer-content .finished-box')));
  }

  async waitForFinished() {
    await waitFor(this.browser, () => this.finished(), 'the finished screen was not shown');
  }

  /** 'add', 'remove' or null: the personal word list button on the card. */
  listButton() {
    return this.browser.execute(() => {
      const button = document.querySelector('#flashcard .bookmark-btn');
      if (!button) return null;
      return button.classList.contains('remove-btn') ? 'remove' : 'add';
    });
  }

  async addToMyWords() {
    await this.app.click('#flashcard .bookmark-btn:not(.remove-btn)');
    await waitFor(this.browser, async () => (await this.listButton()) === null, 'the add button stayed on the card');
  }

  /** Removes the phrase on screen from My Words; the next card or the finished screen follows. */
  removeFromMyWords() {
    return this.answer(() => this.app.click('#flashcard .bookmark-btn.remove-btn'), 'the remove button');
  }

  /** Whether the card shows the play and slow buttons. */
  audioButtonsShown() {
    return this.browser.execute(() => ['play-btn', 'slow-btn'].every((id) => {
      const button = document.getElementById(id);
      return Boolean(button) && button.getBoundingClientRect().width > 0;
    }));
  }

  /** The card's phrase player: null without one; else paused, ended, currentTime and reached ('playing', 'ended' or null). */
  playerState() {
    return this.browser.execute(() => {
      const player = document.getElementById('tts-player');
      if (!player) return null;
      const seen = player.__e2e ?? { playing: false, ended: false };
      return {
        paused: player.paused,
        ended: player.ended,
        currentTime: player.currentTime,
        reached: seen.ended ? 'ended' : seen.playing ? 'playing' : null,
      };
    });
  }

  /** Clicks the play button (▶/⏸) of the card's player. */
  async clickPlay() {
    await this.app.click('#play-btn');
  }

  /** Clicks the slow button (🐢) of the card's player. */
  async clickSlow() {
    await this.app.click('#slow-btn');
  }

  /** The player's paused, ended and playbackRate right now, and whether the card is still on screen. */
  playerNow() {
    return this.browser.execute(() => {
      const player = document.getElementById('tts-player');
      // Numbers only when finite: WebDriver cannot carry NaN across while a source loads.
      const finite = (value) => (Number.isFinite(value) ? value : null);
      return player ? {
        paused: player.paused, ended: player.ended, rate: finite(player.playbackRate), time: finite(player.currentTime),
      } : null;
    });
  }

  /** Waits until the card's recording plays at `rate` (1 or slower) with its time going on. */
  async waitPlaying(rate, how) {
    await waitFor(this.browser, async () => {
      const now = await this.playerNow();
      return Boolean(now) && !now.paused && !now.ended && (rate === 1 ? now.rate === 1 : now.rate < 1) && now.time > 0;
    }, `${how}: the recording did not play at rate ${rate}; the player: ${JSON.stringify(await this.playerNow())}`);
  }

  async waitPaused(how) {
    await waitFor(this.browser, async () => (await this.playerNow())?.paused === true,
      `${how}: the recording did not pause`);
  }

  async waitEnded(how) {
    await waitFor(this.browser, async () => (await this.playerNow())?.ended === true,
      `${how}: the recording did not end`);
  }

  /** Top and bottom of the answer row ("Wrong"/"Correct") and the window's inner height. */
  answerRowBox() {
    return this.browser.execute(() => {
      const box = document.getElementById('controls')?.getBoundingClientRect();
      return box && { top: box.top, bottom: box.bottom, windowHeight: window.innerHeight };
    });
  }

  /** From a turned card, answers right and turns the next until one has a marked verb. */
  async answerUntilMarkedVerb() {
    while ((await this.markedVerbs()).length === 0) {
      await this.answerRightWithEnter();
      if (await this.finished()) throw new Error('no card of the session had a marked verb');
      await this.flipWithSpace();
    }
  }

  /** The marked verbs on the card: [{ text, index }] with the verb's index in the verb table. */
  markedVerbs() {
    return this.browser.execute(() => [...document.querySelectorAll('#flashcard .card-back-text .verb-highlight')]
      .map((mark) => ({ text: mark.textContent, index: Number(mark.dataset.verbIdx) })));
  }

  async clickVerb(n = 0) {
    await this.app.click('#flashcard .card-back-text .verb-highlight', { index: n });
    await waitFor(this.browser, () => this.popupShown(), 'the marked verb opened no conjugation window');
  }

  popupShown() {
    return this.browser.execute(() => Boolean(document.querySelector('.verb-popup-overlay .verb-popup')));
  }

  popupInfinitive() {
    return this.browser.execute(() => document.querySelector('.verb-popup-overlay .vp-infin')?.textContent.trim() ?? null);
  }

  /** Clicks the dimmed backdrop beside the window (its top-left corner). */
  async closePopupByBackdrop() {
    await this.app.click('.verb-popup-overlay', { offset: { x: 12, y: 12 } });
    await waitFor(this.browser, async () => !(await this.popupShown()), 'a click on the backdrop left the window open');
  }

  /** The element with the keyboard focus: { tag, classes, text, inPopup }. */
  focused() {
    return this.browser.execute(() => {
      const element = document.activeElement;
      return {
        tag: element?.tagName.toLowerCase() ?? null,
        classes: [...(element?.classList ?? [])],
        text: element?.textContent.trim() ?? null,
        inPopup: Boolean(element?.closest('.verb-popup-overlay')),
      };
    });
  }

  /** Presses Tab until a marked verb has the focus; answers its text. */
  async tabToVerb() {
    for (let presses = 0; presses < 30; presses += 1) {
      await this.app.pressKey('Tab');
      const focused = await this.focused();
      if (focused.classes.includes('verb-highlight')) return focused.text;
    }
    throw new Error('Tab never reached a marked verb');
  }

  async openFocusedVerbWithEnter() {
    await this.app.pressKey('Return');
    await waitFor(this.browser, () => this.popupShown(), 'Enter on the marked verb opened no conjugation window');
  }

  async closePopupWithEscape() {
    await this.app.pressKey('Escape');
    await waitFor(this.browser, async () => !(await this.popupShown()), 'Escape left the conjugation window open');
  }

  /** The conjugation window's role and accessible name. */
  async popupDialog() {
    return {
      role: await this.browser.execute(() => document.querySelector('.verb-popup')?.getAttribute('role') ?? null),
      name: await accessibleName(this.browser, '.verb-popup'),
    };
  }

  /** The trainer page's polite live regions: what each one says now. */
  liveRegions() {
    return this.browser.execute(() => [...document.querySelectorAll('#page-trainer [aria-live="polite"]')]
      .map((region) => region.textContent));
  }

  /** Waits until the trainer's live region says something `accept` takes; answers it. */
  async waitForAnnouncement(accept, what) {
    let said = null;
    await waitFor(this.browser, async () => {
      const regions = await this.liveRegions();
      said = regions.length === 1 ? regions[0] : null;
      return said !== null && accept(said);
    }, `the live region did not announce ${what}; it says ${JSON.stringify(said)}`);
    return said;
  }
}

/**
 * The writing exercise (the trainer in mode 'write'): the learner types the Portuguese phrase with
 * real keys and checks it with Enter or the check button.
 *
 *   const writing = new Writing(app);
 *   await writing.study('smalltalk');
 *   await writing.type('Como está?');
 *   await writing.checkWithEnter();
 */
