// Page objects for the end-to-end tests: what a learner does on each screen, with the real
// pointer and keyboard (app.click, app.pressKey), and what the screen shows, read from the page.
// Every action waits until its outcome is on screen, so a test reads as a list of steps.
//
//   const decks = new DeckList(app);
//   const trainer = new Trainer(app);
//   await trainer.study('smalltalk');
//   await trainer.flipWithSpace();
//   await trainer.answerRightWithEnter();

import { launchApp } from './harness.mjs';

const WAIT_MS = 15_000;

export function waitFor(browser, condition, message) {
  return browser.waitUntil(condition, { timeout: WAIT_MS, timeoutMsg: message });
}

function pageShown(browser, pageId) {
  return browser.execute((id) => {
    const page = document.getElementById(id);
    return Boolean(page) && !page.classList.contains('hidden');
  }, pageId);
}

export class DeckList {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  isShown() {
    return pageShown(this.browser, 'page-decks');
  }

  async waitForCards() {
    await waitFor(this.browser, async () => (await this.isShown()) && (await this.browser.execute(
      () => document.querySelectorAll('#deck-list .deck-card .deck-title').length > 0)),
    'the deck list did not show its decks');
  }

  /** Clicks the title of the deck `deckId` (e.g. 'smalltalk', 'user_custom' for My Words). */
  async openDeck(deckId) {
    await this.waitForCards();
    await this.app.click(`.deck-card[data-deck-id="${deckId}"] .deck-title`);
    await waitFor(this.browser, () => pageShown(this.browser, 'page-trainer'), `the title of ${deckId} did not open the trainer`);
  }

  /** The titles of the decks on the list, in order. */
  async titles() {
    await this.waitForCards();
    return this.browser.execute(
      () => [...document.querySelectorAll('#deck-list .deck-card .deck-title')].map((title) => title.textContent.trim()));
  }

  async openStats(deckId) {
    await this.waitForCards();
    await this.app.click(`.deck-card[data-deck-id="${deckId}"] .stats-btn`);
    await waitFor(this.browser, () => pageShown(this.browser, 'page-stats'), `the statistics of ${deckId} did not open`);
  }

  /** The title shown for the deck `deckId`. */
  title(deckId) {
    return this.browser.execute(
      (id) => document.querySelector(`.deck-card[data-deck-id="${id}"] .deck-title`)?.textContent ?? null, deckId);
  }

  /**
   * The accessible names of the row's buttons, as a screen reader gets them:
   * { up, down, info, stats }, null for a button the row does not have.
   */
  async rowButtonNames(deckId) {
    await this.waitForCards();
    const names = {};
    for (const [name, button] of Object.entries({ up: '.sort-up', down: '.sort-down', info: '.info-btn', stats: '.stats-btn' })) {
      names[name] = await accessibleName(this.browser, `.deck-card[data-deck-id="${deckId}"] ${button}`);
    }
    return names;
  }
}

// The accessible name of the first element matching `selector` (null without one): the
// browser's own computation where the driver offers it, else the name the markup gives
// (aria-label, aria-labelledby, then the text), which is what that computation starts from.
async function accessibleName(browser, selector) {
  const element = await browser.$(selector);
  if (!(await element.isExisting())) return null;
  try {
    return await element.getComputedLabel();
  } catch {
    return browser.execute((target) => {
      const labelledBy = target.getAttribute('aria-labelledby');
      if (target.hasAttribute('aria-label')) return target.getAttribute('aria-label');
      if (labelledBy) return labelledBy.split(/\s+/).map((id) => document.getElementById(id)?.textContent ?? '').join(' ');
      return target.textContent.trim();
    }, element);
  }
}

export class Header {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  async clickLogo() {
    await this.app.click('#main-header .logo');
    await waitFor(this.browser, () => pageShown(this.browser, 'page-decks'), 'the logo did not lead to the deck list');
  }

  /** The number on the streak badge, or null while it shows none. */
  streakCount() {
    return this.browser.execute(() => {
      const number = document.querySelector('#streak-badge .streak-num');
      return number ? Number(number.textContent) : null;
    });
  }

  /** Whether the streak badge's icon is animating now. */
  streakIconMoving() {
    return this.browser.execute(() => (document.querySelector('#streak-badge .streak-icon')?.getAnimations() ?? [])
      .some((animation) => animation.playState === 'running'));
  }

  /** Waits until the streak badge's icon moves (true) or rests (false). */
  async waitStreakIconMoving(moving, why) {
    await waitFor(this.browser, async () => (await this.streakIconMoving()) === moving,
      `${why}: the streak badge ${moving ? 'rests' : 'still moves'}`);
  }

  theme() {
    return this.browser.execute(() => document.documentElement.getAttribute('data-theme'));
  }

  /** Switches the theme with the header button and waits for the page's colours to settle. */
  async toggleTheme() {
    const before = await this.theme();
    await this.app.click('#theme-btn');
    await waitFor(this.browser, async () => (await this.theme()) !== before, 'the theme button did not switch the theme');
    // The colours fade for a moment; a picture taken meanwhile would mix both themes.
    await waitForStillness(this.browser, 'the theme change');
  }

  /** Whether the menu `menuId` ('lang-menu', 'account-menu') shows, once its fade is over. */
  async menuShown(menuId) {
    await waitForStillness(this.browser, `the ${menuId}`);
    return this.browser.execute((id) => getComputedStyle(document.getElementById(id)).visibility === 'visible', menuId);
  }

  /** Whether the button of the menu `menuId` says, through aria-expanded, that the menu is open. */
  menuSaidShown(menuId) {
    return this.browser.execute((id) => document.querySelector(`[aria-controls="${id}"]`)?.getAttribute('aria-expanded') === 'true', menuId);
  }

  langMenuOpen() {
    return this.browser.execute(() => document.querySelector('.lang-dropdown')?.classList.contains('active') ?? false);
  }

  language() {
    return this.browser.execute(() => document.documentElement.lang);
  }

  /** The flag on the language button. */
  flag() {
    return this.browser.execute(() => document.getElementById('current-flag')?.textContent ?? null);
  }

  /** The theme button's symbol. */
  themeIcon() {
    return this.browser.execute(() => document.getElementById('theme-btn')?.textContent ?? null);
  }

  /** Clicks the language button; answers whether the menu is open afterwards. */
  async clickLangButton() {
    await this.app.click('#lang-trigger');
    return this.langMenuOpen();
  }

  async openLangMenu() {
    if (!(await this.langMenuOpen())) await this.app.click('#lang-trigger');
    await waitFor(this.browser, () => this.langMenuOpen(), 'the language menu did not open');
  }

  /** Clicks the entry of `lang` in the open menu, without waiting for any outcome. */
  clickLanguage(lang) {
    return this.app.click(`#lang-menu [data-lang="${lang}"]`);
  }

  /** Chooses `lang` ('en', 'de', 'fr', 'it') from the language menu and waits for the page to take it. */
  async chooseLanguage(lang) {
    await this.openLangMenu();
    await this.clickLanguage(lang);
    await waitFor(this.browser, async () => (await this.language()) === lang, `the page did not switch to ${lang}`);
    // The menu shows while the pointer rests on it; the learner moves on to the page.
    await this.restPointer();
  }

  /** Moves the pointer off the header (to the quiet strip at the view's left edge), so no menu shows by hover. */
  async restPointer() {
    const height = await this.browser.execute(() => window.innerHeight);
    await this.app.moveTo(2, Math.floor(height / 2));
    await waitFor(this.browser, () => this.browser.execute(() => !document.querySelector('.dropdown-wrapper:hover')),
      'the pointer stayed on a header menu');
  }

  /** The account menu opens while the pointer rests on its button; the entry is clicked from there. */
  async accountMenuItem(action) {
    await this.app.click('#account-trigger');
    await waitFor(this.browser, () => this.browser.execute((a) => {
      const item = document.querySelector(`#account-menu [data-action="${a}"]`);
      return Boolean(item) && getComputedStyle(item.closest('.dropdown-menu')).visibility === 'visible';
    }, action), 'the account menu did not open');
    await this.app.click(`#account-menu [data-action="${action}"]`);
  }

  async openSettings() {
    await this.accountMenuItem('settings');
    await waitFor(this.browser, () => this.browser.execute(() => !document.getElementById('page-settings').classList.contains('hidden')
      && Boolean(document.querySelector('#settings-content .settings-container'))), 'the settings screen did not show');
  }

  openHelp() {
    return this.accountMenuItem('help');
  }

  /** Clicks a footer link: 'imprint', 'terms' or 'privacy'. */
  clickFooterLink(name) {
    return this.app.click(`#app-footer a[data-legal="${name}"]`);
  }
}

// The trainer ignores a second answer within this time of the last one (a double press).
// A learner reading the next card is slower; the page object waits it out before answering.
const ANSWER_GUARD_MS = 500;

const COUNT_BUTTONS = ['10', '20', '30', 'All'];
const MODE_BUTTONS = ['flash', 'write', 'listen'];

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
      verboltTestImport('trainer/trainer-state.js')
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
export class Stored {
  constructor(app) {
    this.browser = app.browser;
  }

  #call(name, args) {
    return this.browser.executeAsync((fn, fnArgs, done) => {
      verboltTestImport('store/store.js')
        .then((store) => store[fn](...fnArgs))
        .then((value) => done({ value: value ?? null }), (error) => done({ failure: String(error) }));
    }, name, args).then((answer) => {
      if ('failure' in answer) throw new Error(`${name}: ${answer.failure}`);
      return answer.value;
    });
  }

  /** Phrase key -> { lvl, next } of the mode's progress records. */
  wordProgress(mode = 'flash') {
    return this.#call('loadAllWordProgress', [mode]);
  }

  /** The saved session record of the deck, card count and mode, or null. */
  session(deckId, limit, mode = 'flash') {
    return this.#call('loadSession', [deckId, limit, mode]);
  }

  customList() {
    return this.#call('loadCustomList', []);
  }
}

/**
 * Draws the page as under the system setting "more contrast" (prefers-contrast: more), which
 * WebDriver cannot set: every style rule for that setting is made to apply unconditionally.
 */
export async function preferMoreContrast(app) {
  const switched = await app.browser.execute(() => {
    let count = 0;
    const visit = (rules) => {
      for (const rule of rules) {
        if (rule instanceof CSSMediaRule && /prefers-contrast:\s*more/.test(rule.conditionText)) {
          rule.media.appendMedium('all');
          count += 1;
        }
        if (rule.cssRules) visit(rule.cssRules);
      }
    };
    for (const sheet of document.styleSheets) visit(sheet.cssRules);
    return count;
  });
  if (switched === 0) throw new Error('the style sheet has no rule for more contrast');
  // Let the colour transitions finish before anything is measured or photographed.
  await waitFor(app.browser, () => app.browser.executeAsync((done) => {
    const running = document.getAnimations().some((animation) => animation.playState === 'running'
      && animation.effect?.getComputedTiming().iterations !== Infinity);
    done(!running);
  }), 'the page did not settle after switching to more contrast');
}

/**
 * The contrast ratio (WCAG 2) the engine draws between the colour `fg` ([selector, property]),
 * taken with its element's opacity, and the opaque colour `bg`, from computed styles.
 */
export function drawnContrast(app, fg, bg) {
  return app.browser.execute(([fgSelector, fgProperty], [bgSelector, bgProperty]) => {
    const rgba = (text) => {
      const [r, g, b, a = 1] = text.match(/[\d.]+/g).map(Number);
      return { r, g, b, a };
    };
    const style = (selector) => getComputedStyle(document.querySelector(selector));
    const ground = rgba(style(bgSelector)[bgProperty]);
    const top = rgba(style(fgSelector)[fgProperty]);
    const alpha = top.a * Number(style(fgSelector).opacity);
    const drawn = ['r', 'g', 'b'].map((c) => top[c] * alpha + ground[c] * (1 - alpha));
    const luminance = (channels) => {
      const [r, g, b] = channels.map((c) => {
        const s = c / 255;
        return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const [high, low] = [luminance(drawn), luminance([ground.r, ground.g, ground.b])].sort((x, y) => y - x);
    return (high + 0.05) / (low + 0.05);
  }, fg, bg);
}

/** The accent keys under the writing exercise's answer field. */
export class AccentKeys {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  /** The letters of the keys on screen, in order, with their accessible names. */
  keys() {
    return this.browser.execute(() => [...document.querySelectorAll('#flashcard .accent-keys .accent-key')]
      .map((key) => ({ letter: key.textContent, name: key.getAttribute('aria-label') })));
  }

  /** Clicks the key of `letter` with the real pointer; waits until the field holds one more letter. */
  async click(letter) {
    const before = await this.browser.execute(() => document.getElementById('write-input').value.length);
    await this.app.click(`#flashcard .accent-key[data-letter="${letter}"]`);
    await waitFor(this.browser, () => this.browser.execute(
      (length) => document.getElementById('write-input').value.length > length, before), `the key ${letter} inserted nothing`);
  }

  /**
   * Types `text` as a learner without Portuguese keys would: plain letters on the keyboard, each
   * accented letter with its accent key (lower-case: the check ignores case).
   */
  async typeWithKeys(text) {
    const letters = await this.browser.execute(() => [...document.querySelectorAll('.accent-key')].map((key) => key.dataset.letter));
    let plain = '';
    const flush = async () => {
      if (plain) await this.app.typeText(plain);
      plain = '';
    };
    for (const character of text) {
      if (letters.includes(character.toLowerCase())) {
        await flush();
        await this.click(character.toLowerCase());
      } else {
        plain += character;
      }
    }
    await flush();
  }
}

/** The key overview that "?" opens. */
export class KeyOverview {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  /** null when closed; else its title, its rows ([keys, what they do]) and what has the focus. */
  state() {
    return this.browser.execute(() => {
      const overlay = document.getElementById('key-overview');
      if (!overlay) return null;
      const active = document.activeElement;
      return {
        title: overlay.querySelector('h2')?.textContent ?? null,
        rows: [...overlay.querySelectorAll('tr')].map((row) => [
          [...row.querySelectorAll('kbd')].map((key) => key.textContent), row.cells[1]?.textContent ?? '']),
        focusInside: overlay.contains(active),
        focusName: active?.textContent?.trim() ?? null,
      };
    });
  }

  /** What has the keyboard focus in the page: tag, id and classes. */
  focused() {
    return this.browser.execute(() => {
      const active = document.activeElement;
      return active ? { tag: active.tagName.toLowerCase(), id: active.id, classes: [...active.classList] } : null;
    });
  }

  async openWithKey() {
    await this.app.pressKey('question');
    await waitFor(this.browser, async () => (await this.state()) !== null, '"?" did not open the key overview');
  }

  async closeWith(keysym) {
    await this.app.pressKey(keysym);
    await waitFor(this.browser, async () => (await this.state()) === null, `${keysym} did not close the key overview`);
  }

  async closeByClick() {
    await this.app.click('#key-overview .key-overview-close');
    await waitFor(this.browser, async () => (await this.state()) === null, 'the close button did not close the key overview');
  }
}

/** The due figures on the deck list and the card-count screen. */
export class DueFigures {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  /** Waits until the line above the deck list shows figures, and answers its text. */
  async waitForToday() {
    await waitFor(this.browser, () => this.browser.execute(() => Boolean(document.getElementById('due-today')?.textContent.trim())),
      'the deck list showed no line of today\'s figures');
    return this.browser.execute(() => document.getElementById('due-today').textContent);
  }

  /** The badges beside the ring of `deckId`: mode -> { figure, name }. */
  badges(deckId) {
    return this.browser.execute((id) => Object.fromEntries(
      [...document.querySelectorAll(`.deck-card[data-deck-id="${id}"] .deck-progress .due-badge`)].map((badge) => [
        ['write', 'listen'].find((mode) => badge.classList.contains(`due-badge-${mode}`)) ?? 'flash',
        { figure: Number(badge.textContent), name: badge.getAttribute('aria-label') },
      ])), deckId);
  }

  /** The note of the card-count screen once it came, or null when none came within a moment. */
  async countScreenNote() {
    const note = () => this.browser.execute(() => document.querySelector('#trainer-content .setup-box .due-note')?.textContent ?? null);
    try {
      await this.browser.waitUntil(async () => (await note()) !== null, { timeout: 3000 });
    } catch {
      return null;
    }
    return note();
  }
}

/** The My Words list screen, opened from the My Words card. */
export class WordListScreen {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  isShown() {
    return pageShown(this.browser, 'page-words');
  }

  /** Clicks the list button on the My Words card and waits for the list (or its empty line). */
  async openFromDeckList() {
    await this.app.click('.deck-card[data-deck-id="user_custom"] .words-btn');
    await waitFor(this.browser, async () => (await this.isShown())
      && (await this.browser.execute(() => Boolean(document.querySelector('#words-content .words-box')))),
    'the My Words list did not open');
  }

  /** What the screen shows: title, the count line, the rows [phrase, translation, remove button's name]. */
  shown() {
    return this.browser.execute(() => {
      const box = document.querySelector('#words-content .words-box');
      if (!box) return null;
      return {
        title: box.querySelector('h1').textContent,
        count: box.querySelector('.words-count').textContent,
        rows: [...box.querySelectorAll('.words-row')].map((row) => [
          row.querySelector('.words-phrase').textContent,
          row.querySelector('.words-translation').textContent,
          row.querySelector('.words-remove').getAttribute('aria-label'),
        ]),
        search: box.querySelector('.words-search').value,
        searchName: box.querySelector('.words-search').getAttribute('aria-label'),
        focused: document.activeElement?.closest?.('.words-row')?.dataset.phrase
          ?? (document.activeElement?.classList.contains('words-search') ? 'search' : null),
      };
    });
  }

  /** Clicks the search field and types `text` into it with real keys. */
  async search(text) {
    await this.app.click('#words-content .words-search');
    await this.app.typeText(text);
    await waitFor(this.browser, async () => (await this.shown()).search.endsWith(text), 'the search field did not take the text');
  }

  /** Clicks the remove button of `phrase`'s row and waits for the row to go. */
  async removeByClick(phrase) {
    const index = (await this.shown()).rows.findIndex(([shown]) => shown === phrase);
    if (index < 0) throw new Error(`no row for ${phrase}`);
    await this.app.click('#words-content .words-remove', { index });
    await waitFor(this.browser, async () => !(await this.shown()).rows.some(([shown]) => shown === phrase), `${phrase} stayed on the list`);
  }

  /** Presses Enter on the focused remove button, and waits for its row to go. */
  async removeFocusedWithEnter() {
    const phrase = (await this.shown()).focused;
    await this.app.pressKey('Return');
    await waitFor(this.browser, async () => !(await this.shown()).rows.some(([shown]) => shown === phrase), `${phrase} stayed on the list`);
    return phrase;
  }
}

/** The settings screen's data actions: reset, and export and import of the progress file. */
export class DataSettings {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  /** Opens the settings from the header's menu, from the deck list. */
  async open() {
    await waitFor(this.browser, () => pageShown(this.browser, 'page-decks'), 'the deck list did not show');
    await this.app.click('#account-trigger');
    await this.app.click('#account-menu [data-action="settings"]');
    await waitFor(this.browser, async () => (await pageShown(this.browser, 'page-settings'))
      && this.browser.execute(() => Boolean(document.querySelector('#settings-content .settings-container'))),
    'the settings screen did not show');
  }

  /** The export and import buttons' texts, or null when the screen has none. */
  transferButtons() {
    return this.browser.execute(() => {
      const buttons = [...document.querySelectorAll('#settings-content .transfer-buttons .session-btn')];
      return buttons.length ? buttons.map((button) => button.textContent.trim()) : null;
    });
  }

  /** The status line under them: { text, failed }. */
  status() {
    return this.browser.execute(() => {
      const line = document.getElementById('progress-transfer-status');
      return line ? { text: line.textContent, failed: line.classList.contains('is-error') } : null;
    });
  }

  async #waitForStatus(how) {
    await waitFor(this.browser, async () => Boolean((await this.status())?.text), `${how} showed no outcome`);
    return this.status();
  }

  async exportProgress() {
    await this.app.click('#settings-content .transfer-export');
    return this.#waitForStatus('"Export progress"');
  }

  /** Clicks "Import progress"; answers the confirmation's text, or the outcome when none is asked. */
  async startImport() {
    await this.browser.execute(() => {
      const line = document.getElementById('progress-transfer-status');
      if (line) line.textContent = '';
    });
    await this.app.click('#settings-content .transfer-import');
    await waitFor(this.browser, async () => (await this.browser.execute(() => Boolean(document.getElementById('confirm-overlay'))))
      || Boolean((await this.status())?.text), '"Import progress" asked nothing and showed no outcome');
    return this.browser.execute(() => document.querySelector('#confirm-overlay .confirm-message')?.textContent ?? null);
  }

  async confirm() {
    await this.app.click('#confirm-ok');
    return this.#waitForStatus('the confirmed import');
  }

  /** "Reset all data", confirmed; waits for the deck list it ends on. */
  async resetAll() {
    await this.app.click('#settings-content .reset-link');
    await waitFor(this.browser, () => this.browser.execute(() => Boolean(document.getElementById('confirm-overlay'))), 'no confirm dialog');
    await this.app.click('#confirm-ok');
    await waitFor(this.browser, () => pageShown(this.browser, 'page-decks'), 'the reset did not end on the deck list');
  }
}

/** "Undo last answer" on the card after an answer, and Ctrl+Z. */
export class UndoAnswer {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  /** The undo button's text, or null while the card has none. */
  button() {
    return this.browser.execute(() => document.querySelector('#trainer-content .undo-btn')?.textContent.trim() ?? null);
  }

  /** Whether the card offers the undo: its button is there and not disabled (an undo under way
   * disables it at once). */
  offered() {
    return this.browser.execute(() => {
      const button = document.querySelector('#trainer-content .undo-btn');
      return Boolean(button) && !button.disabled;
    });
  }

  /** The phrase on screen, as the running session holds it. */
  phrase() {
    return this.browser.executeAsync((done) => {
      verboltTestImport('trainer/trainer-state.js')
        .then((module) => done(module.getTrainerState()?.currentWord ?? null), () => done(null));
    });
  }

  async waitForButton() {
    await waitFor(this.browser, async () => (await this.button()) !== null, 'the next card offered no undo');
  }

  async #waitForComeBack(phrase, how) {
    await waitFor(this.browser, async () => (await this.phrase()) === phrase
      && (await this.browser.execute(() => Boolean(document.querySelector('#trainer-content #flashcard .card-front')))),
    `${how} did not bring back "${phrase}"`);
  }

  async click(phrase) {
    await this.app.click('#trainer-content .undo-btn');
    await this.#waitForComeBack(phrase, 'the undo button');
  }

  async pressCtrlZ(phrase) {
    await this.app.pressKey('ctrl+z');
    await this.#waitForComeBack(phrase, 'Ctrl+Z');
  }
}

// ---------------------------------------------------------------------------------------------
// The frame around the screens: menus, footer, confirm dialog; and the deck list's order arrows,
// rings and descriptions, the statistics screen, the settings screen and the update banner.

/** The page on screen ('page-decks', ...), or null. Only one is shown at a time. */
export function shownPage(browser) {
  return browser.execute(() => [...document.querySelectorAll('.page')]
    .filter((page) => !page.classList.contains('hidden')).map((page) => page.id).join() || null);
}

export function waitForPage(browser, pageId, what) {
  return waitFor(browser, () => pageShown(browser, pageId), `${what} did not show ${pageId}`);
}

/** The address of the page after its '#', e.g. 'stats?deck=a1'. */
export function route(browser) {
  return browser.execute(() => location.hash.replace(/^#/, ''));
}

/**
 * Goes to `address` as a link inside the program would (only for addresses no control leads to,
 * such as a mode the tabs do not offer); waits for the page of the address.
 */
export async function visit(browser, address, pageId) {
  await browser.execute((hash) => { location.hash = `#${hash}`; }, address);
  if (pageId) await waitForPage(browser, pageId, `the address #${address}`);
}

// WCAG's contrast ratio of two 'rgb(...)' colours.
function contrastRatio(a, b) {
  const luminance = (colour) => {
    const [r, g, b2] = colour.match(/[\d.]+/g).slice(0, 3).map((v) => {
      const c = Number(v) / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b2;
  };
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

/**
 * The colours the learner sees: the page's background, and for each selector's first match its
 * text colour, the colour behind it (the nearest opaque background up its ancestors, the page's
 * at the top), their contrast ratio and the ratio its text size requires. A match that is not
 * displayed answers null.
 */
export async function colours(browser, selectors) {
  const seen = await browser.execute((list) => {
    const parse = (colour) => {
      const [r, g, b, a = 1] = (colour.match(/[\d.]+/g) ?? [0, 0, 0, 0]).map(Number);
      return colour === 'transparent' ? [0, 0, 0, 0] : [r, g, b, a];
    };
    // Translucent backgrounds (a tint over a card) are laid over what lies under them, up to the
    // first opaque one; the root's colour (or white) lies under all.
    const behind = (element) => {
      const layers = [];
      for (let node = element; node; node = node.parentElement) {
        const colour = parse(getComputedStyle(node).backgroundColor);
        if (colour[3] > 0) layers.push(colour);
        if (colour[3] >= 1) break;
      }
      let [r, g, b] = layers.at(-1)?.[3] >= 1 ? layers.pop() : [255, 255, 255];
      for (const [lr, lg, lb, la] of layers.reverse()) {
        [r, g, b] = [lr * la + r * (1 - la), lg * la + g * (1 - la), lb * la + b * (1 - la)];
      }
      return `rgb(${Math.round(r)}, ${Math.round(g)}, ${Math.round(b)})`;
    };
    const page = behind(document.body);
    const texts = {};
    for (const selector of list) {
      const element = document.querySelector(selector);
      texts[selector] = element && element.getBoundingClientRect().width > 0
        ? {
          text: getComputedStyle(element).color,
          background: behind(element),
          fontSize: Number.parseFloat(getComputedStyle(element).fontSize),
          fontWeight: Number(getComputedStyle(element).fontWeight),
        } : null;
    }
    return { page, texts };
  }, selectors);
  for (const entry of Object.values(seen.texts)) {
    if (!entry) continue;
    entry.contrast = contrastRatio(entry.text, entry.background);
    // WCAG AA: 4.5:1, or 3:1 for large text (24 px, or 18.66 px bold).
    const large = entry.fontSize >= 24 || (entry.fontSize >= 18.66 && entry.fontWeight >= 700);
    entry.required = large ? 3 : 4.5;
  }
  return seen;
}

/** The entries of colours() whose contrast is below what their text size requires, as readable lines. */
export function unreadable(seen) {
  return Object.entries(seen.texts).filter(([, entry]) => entry && entry.contrast < entry.required)
    .map(([selector, entry]) => `${selector}: ${entry.text} on ${entry.background}, ${entry.contrast.toFixed(2)}:1 (needs ${entry.required}:1)`);
}

/**
 * Clicks the first match of `selector` on a spot of its own, where none of its children lies
 * (e.g. a menu's background between its entries); fails when its children cover it all.
 */
export async function clickBareSpot(app, selector) {
  const point = await app.browser.execute((s) => {
    const element = document.querySelector(s);
    const box = element.getBoundingClientRect();
    for (let y = Math.ceil(box.top) + 1; y < box.bottom - 1; y += 1) {
      for (let x = Math.ceil(box.left) + 1; x < box.right - 1; x += 4) {
        if (document.elementFromPoint(x, y) === element) return { x, y };
      }
    }
    return null;
  }, selector);
  if (!point) throw new Error(`${selector} has no spot of its own to click`);
  await app.clickAt(point.x, point.y);
}

/** Waits until no finite animation or transition runs (colour fades, growing bars). */
export function waitForStillness(browser, what) {
  return waitFor(browser, () => browser.execute(() => !document.getAnimations().some((animation) =>
    animation.playState === 'running' && animation.effect?.getComputedTiming().iterations !== Infinity)),
  `${what} kept moving`);
}


/** The confirm dialog in front of any screen. */
export class ConfirmDialog {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  count() {
    return this.browser.execute(() => document.querySelectorAll('.confirm-overlay').length);
  }

  async waitOpen() {
    await waitFor(this.browser, async () => (await this.count()) === 1, 'no confirm dialog');
  }

  async waitClosed(how) {
    await waitFor(this.browser, async () => (await this.count()) === 0, `${how} left the dialog open`);
  }

  /** Its message, the number of elements inside it, and its buttons as [id, text]. */
  shown() {
    return this.browser.execute(() => {
      const message = document.querySelector('#confirm-overlay .confirm-message');
      return {
        message: message?.textContent ?? null,
        elements: message?.children.length ?? 0,
        buttons: [...document.querySelectorAll('#confirm-overlay .confirm-buttons button')].map((b) => [b.id, b.textContent]),
      };
    });
  }

  async confirm() {
    await this.app.click('#confirm-ok');
    await this.waitClosed('the confirm button');
  }

  async cancel() {
    await this.app.click('#confirm-cancel');
    await this.waitClosed('the cancel button');
  }

  /** Clicks the dimmed backdrop beside the box (its top-left corner). */
  async clickBackdrop() {
    await this.app.click('#confirm-overlay', { offset: { x: 8, y: 8 } });
    await this.waitClosed('a click on the backdrop');
  }

  /** Clicks inside the box (`selector` within it); the dialog stays. */
  clickInside(selector) {
    return this.app.click(`#confirm-overlay ${selector}`);
  }
}

Object.assign(DeckList.prototype, {
  /** Waits until the list shows `count` cards; answers their deck ids in screen order. */
  async deckIds(count) {
    await waitFor(this.browser, async () => (await this.isShown()) && (count === undefined
      ? (await this.browser.execute(() => document.querySelectorAll('#deck-list .deck-card').length)) > 0
      : (await this.browser.execute(() => document.querySelectorAll('#deck-list .deck-card').length)) === count),
    `the deck list did not show ${count ?? 'any'} cards`);
    return this.browser.execute(() => [...document.querySelectorAll('#deck-list .deck-card')].map((c) => c.dataset.deckId));
  },

  /** Marks the cards on screen, so that waitForRedraw() can tell a new drawing from them. */
  markCards() {
    return this.browser.execute(() => {
      for (const card of document.querySelectorAll('#deck-list .deck-card')) card.__e2eSeen = true;
    });
  },

  /** Waits for a drawing of the list after markCards(): cards none of which were there. */
  async waitForRedraw(what) {
    await waitFor(this.browser, async () => (await this.isShown()) && this.browser.execute(() => {
      const cards = [...document.querySelectorAll('#deck-list .deck-card')];
      return cards.length > 0 && cards.every((card) => !card.__e2eSeen);
    }), `${what} did not draw the deck list anew`);
  },

  /** Leaves for the settings and comes back with their back button: the list is drawn anew. */
  async revisit() {
    await this.markCards();
    await new Header(this.app).openSettings();
    await this.app.click('#settings-content .back-btn');
    await waitFor(this.browser, () => this.isShown(), 'the back button of the settings did not show the deck list');
  },

  /** The opacity of each card's arrows, [up, down] (null without arrows), by deck id. */
  arrows() {
    return this.browser.execute(() => Object.fromEntries([...document.querySelectorAll('#deck-list .deck-card')].map((card) => [
      card.dataset.deckId,
      ['.sort-up', '.sort-down'].map((s) => (card.querySelector(s) ? getComputedStyle(card.querySelector(s)).opacity : null)),
    ])));
  },

  /** Clicks the up or down arrow of a card ('up', 'down'), without waiting for any outcome. */
  clickArrow(deckId, direction) {
    return this.app.click(`.deck-card[data-deck-id="${deckId}"] .sort-${direction}`);
  },

  /** Moves a card one place with its arrow and waits for the list to show the new order. */
  async move(deckId, direction) {
    const before = await this.deckIds();
    const at = before.indexOf(deckId);
    const expected = [...before];
    const other = direction === 'up' ? at - 1 : at + 1;
    [expected[at], expected[other]] = [expected[other], expected[at]];
    await this.clickArrow(deckId, direction);
    await waitFor(this.browser, async () => JSON.stringify(await this.deckIds()) === JSON.stringify(expected),
      `the ${direction} arrow of ${deckId} did not move it`);
    return expected;
  },

  /** Each card's ring: [label, dash pattern], by deck id. */
  rings() {
    return this.browser.execute(() => Object.fromEntries([...document.querySelectorAll('#deck-list .deck-card')].map((card) => [
      card.dataset.deckId,
      [card.querySelector('.progress-label')?.textContent, card.querySelector('.progress-fg')?.getAttribute('stroke-dasharray')],
    ])));
  },

  /** Title text, number of elements in the title, and whether there is a description button, by deck id. */
  cards() {
    return this.browser.execute(() => Object.fromEntries([...document.querySelectorAll('#deck-list .deck-card')].map((card) => {
      const title = card.querySelector('.deck-title');
      return [card.dataset.deckId, {
        title: title?.textContent ?? null,
        elements: title?.children.length ?? 0,
        info: Boolean(card.querySelector('.info-btn')),
        custom: card.classList.contains('deck-card-custom'),
      }];
    })));
  },

  heading() {
    return this.browser.execute(() => document.getElementById('decks-title')?.textContent ?? null);
  },

  /** The line the list shows instead of cards (loading, empty, hint), as markup; null with cards. */
  lineMarkup() {
    return this.browser.execute(() => document.querySelector('#deck-list .no-decks')?.innerHTML ?? null);
  },

  infoCount() {
    return this.browser.execute(() => document.querySelectorAll('.deck-info-overlay').length);
  },

  /** Clicks the description button of a deck and waits for its description. */
  async openInfo(deckId) {
    await this.browser.execute(() => {
      const popup = document.querySelector('.deck-info-popup');
      if (popup) popup.__e2eSeen = true;
    });
    await this.app.click(`.deck-card[data-deck-id="${deckId}"] .info-btn`);
    await waitFor(this.browser, () => this.browser.execute(() => {
      const popup = document.querySelector('.deck-info-overlay .deck-info-popup');
      return Boolean(popup) && !popup.__e2eSeen;
    }), `the description of ${deckId} did not open`);
  },

  async waitInfoClosed(how) {
    await waitFor(this.browser, async () => (await this.infoCount()) === 0, `${how} left the description open`);
  },

  async closeInfoWithEscape() {
    await this.app.pressKey('Escape');
    await this.waitInfoClosed('Escape');
  },

  async closeInfoByCross() {
    await this.app.click('.deck-info-close');
    await this.waitInfoClosed('the cross');
  },

  async closeInfoByBackdrop() {
    await this.app.click('.deck-info-overlay', { offset: { x: 8, y: 8 } });
    await this.waitInfoClosed('a click on the backdrop');
  },

  /** Clicks inside the description's box (its text); the description stays. */
  clickInsideInfo() {
    return this.app.click('.deck-info-popup .deck-info-content');
  },
});

/** The statistics screen. */
export class Stats {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  isShown() {
    return pageShown(this.browser, 'page-stats');
  }

  /** Marks what the screen shows, so that waitForDrawing() can tell a new drawing from it. */
  mark() {
    return this.browser.execute(() => {
      for (const element of document.querySelectorAll('#stats-content > *')) element.__e2eSeen = true;
    });
  }

  /** Waits for a drawing (the figures or the error line) that was not there at mark(). */
  async waitForDrawing(what) {
    await waitFor(this.browser, async () => (await this.isShown()) && this.browser.execute(() => {
      const drawn = document.querySelector('#stats-content .stats-container, #stats-content .session-btn');
      return Boolean(drawn) && !drawn.__e2eSeen;
    }), `${what} drew no statistics`);
  }

  /** The statistics from the deck list's button of `deckId`. */
  async openFromDeckList(deckId) {
    await this.mark();
    await new DeckList(this.app).openStats(deckId);
    await this.waitForDrawing(`the statistics button of ${deckId}`);
    return this.shown();
  }

  /** The statistics at an address no control leads to (see visit()). */
  async openAddress(address) {
    await this.mark();
    await visit(this.browser, address);
    await this.waitForDrawing(`the address #${address}`);
    return this.shown();
  }

  /** What the screen shows; null while it shows no figures. */
  shown() {
    return this.browser.execute(() => {
      const stats = document.querySelector('#stats-content .stats-container');
      if (!stats) return null;
      const all = (selector, read) => [...stats.querySelectorAll(selector)].map(read);
      return {
        title: stats.querySelector('.stats-header h1').textContent,
        titleElements: stats.querySelector('.stats-header h1').children.length,
        tabs: all('.stats-mode-tab', (tab) => [tab.textContent, tab.classList.contains('active')]),
        boxClasses: all('.stat-box', (box) => box.className),
        labels: all('.stat-box', (box) => box.children[0].textContent),
        boxes: all('.stat-box', (box) => box.children[1].textContent),
        barLabels: all('.bar-label', (label) => label.textContent),
        counts: all('.bar-count', (count) => count.textContent),
        widths: all('.bar-fill', (bar) => Number.parseFloat(bar.style.width)),
        fills: all('.bar-fill', (bar) => getComputedStyle(bar).backgroundColor),
        back: stats.querySelector('.stats-header .back-btn')?.textContent ?? null,
        study: stats.querySelector('.train-link')?.textContent ?? null,
      };
    });
  }

  /** The line shown instead of figures (loading, error) and its button's text. */
  line() {
    return this.browser.execute(() => [
      document.querySelector('#stats-content .no-decks')?.textContent ?? null,
      document.querySelector('#stats-content .session-btn')?.textContent ?? null,
    ]);
  }

  /** Clicks the tab of `mode` ('flash' first, 'write' second) without waiting for the drawing. */
  async clickTab(mode) {
    await this.mark();
    await this.app.click('#stats-content .stats-mode-tab', { index: MODE_BUTTONS.indexOf(mode) });
  }

  /** Clicks the tab of `mode` and waits for its figures. */
  async chooseTab(mode) {
    await this.clickTab(mode);
    await this.waitForDrawing(`the ${mode} tab`);
    return this.shown();
  }

  async study() {
    await this.app.click('#stats-content .train-link');
    await waitForPage(this.browser, 'page-trainer', 'the study button');
  }

  async back() {
    await this.app.click('#stats-content .stats-header .back-btn');
    await waitForPage(this.browser, 'page-decks', 'the back button');
  }

  /** The button under the error line. */
  async backFromError() {
    await this.app.click('#stats-content .session-btn');
    await waitForPage(this.browser, 'page-decks', 'the button under the error line');
  }
}

/** The settings screen (open it with Header.openSettings). */
export class Settings {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  isShown() {
    return pageShown(this.browser, 'page-settings');
  }

  /** Opens the settings from the deck list through the account menu, as a learner does. */
  async open() {
    await waitFor(this.browser, () => pageShown(this.browser, 'page-decks'), 'the deck list did not show');
    await this.app.click('#account-trigger');
    await this.app.click('#account-menu [data-action="settings"]');
    await waitFor(this.browser, async () => (await this.isShown()) && this.browser.execute(
      () => Boolean(document.querySelector('#settings-content .settings-container'))), 'the settings screen did not show');
  }

  shown() {
    return this.browser.execute(() => {
      const content = document.getElementById('settings-content');
      const all = (selector) => [...content.querySelectorAll(selector)].map((element) => element.textContent.trim());
      return {
        title: content.querySelector('.settings-header h1')?.textContent,
        back: content.querySelector('.settings-header .back-btn')?.textContent,
        labels: all('.settings-item-label'),
        descriptions: all('.settings-item-desc'),
        soundOn: document.getElementById('mute-toggle')?.checked,
        streak: document.getElementById('streak-input')?.value,
        checkButton: document.getElementById('settings-check-updates-btn')?.textContent,
        result: all('#settings-update-result > *'),
        reset: content.querySelector('.reset-link')?.textContent,
      };
    });
  }

  versionLine() {
    return this.browser.execute(() => document.getElementById('settings-version-info')?.textContent ?? null);
  }

  async back() {
    await this.app.click('#settings-content .back-btn');
    await waitForPage(this.browser, 'page-decks', 'the back button of the settings');
  }

  /** Clicks the sound switch and waits for it to flip. */
  async toggleSound() {
    const before = (await this.shown()).soundOn;
    await this.app.click('#settings-content .toggle-slider');
    await waitFor(this.browser, async () => (await this.shown()).soundOn === !before, 'the sound switch did not flip');
  }

  /** Clicks the streak field, replaces its number with `keys` (keysyms, e.g. ['1', '2']) and leaves it with Tab. */
  async typeStreak(keys) {
    await this.app.click('#streak-input');
    await this.app.pressKey('ctrl+a', ...keys, 'Tab');
    await waitFor(this.browser, () => this.browser.execute(() => document.activeElement?.id !== 'streak-input'),
      'Tab did not leave the streak field');
  }

  /** Clicks the reset link and waits for its confirm dialog. */
  async askReset() {
    await this.app.click('#settings-content .reset-link');
    await new ConfirmDialog(this.app).waitOpen();
  }

  /** Clicks "check for updates" and waits for the check's result line. */
  async checkForUpdates() {
    await this.browser.execute(() => {
      const line = document.querySelector('#settings-update-result .update-result-line');
      if (line) line.__e2eSeen = true;
    });
    await this.app.click('#settings-check-updates-btn');
    await waitFor(this.browser, () => this.browser.execute(() => {
      const line = document.querySelector('#settings-update-result .update-result-line');
      // The button is disabled while the check runs, under a line of its own.
      return !document.getElementById('settings-check-updates-btn').disabled && Boolean(line) && !line.__e2eSeen;
    }), 'the check for updates did not finish');
  }

  /** The install button under an update found by the check. */
  clickInstall() {
    return this.app.click('#settings-update-result .session-btn');
  }
}

/** The update banner above the screens. */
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
export async function startLearner(t, options) {
  const app = await launchApp(options);
  t.after(() => app.close());
  return {
    app,
    browser: app.browser,
    decks: new DeckList(app),
    header: new Header(app),
    trainer: new Trainer(app),
    writing: new Writing(app),
    keys: new Keyboard(app),
    stored: new Stored(app),
    overview: new KeyOverview(app),
    due: new DueFigures(app),
    words: new WordListScreen(app),
    data: new DataSettings(app),
    undo: new UndoAnswer(app),
    confirm: new ConfirmDialog(app),
    stats: new Stats(app),
    settings: new Settings(app),
    banner: new UpdateBanner(app),
  };
}
