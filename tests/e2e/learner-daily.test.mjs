// What a learner meets after the first days, in the real program with the real pointer and keys:
// the recording's buttons in every state of the player, the program by keyboard alone, a turned
// card that fits a small window, and a written answer whose recording is paused.

import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';

import { withPageModule } from './harness.mjs';
import { startLearner } from './pages.mjs';
import { Listening } from './pages/listening.mjs';

const readJson = async (relative) => JSON.parse(await readFile(new URL(relative, import.meta.url), 'utf8'));

// Brings the card's player into `state` with the buttons themselves, each from a fresh start of
// the recording so that a state meant to be playing does not end under the next click.
async function arrange(trainer, state) {
  const now = await trainer.playerNow();
  if (now.paused && !now.ended) await trainer.clickPlay();
  await trainer.waitEnded(`before ${state}`);
  if (state === 'ended') return;
  if (state === 'ended after slow') {
    await trainer.clickSlow();
    await trainer.waitPlaying(0.75, 'arranging a slow run');
    await trainer.waitEnded('the slow run');
    return;
  }
  await trainer.clickPlay();
  await trainer.waitPlaying(1, `arranging ${state}`);
  if (state === 'playing') return;
  await trainer.clickPlay();
  await trainer.waitPaused(`arranging ${state}`);
  if (state === 'paused after slow') {
    await trainer.clickSlow();
    await trainer.waitPlaying(0.75, 'arranging a slow run');
    await trainer.clickSlow();
    await trainer.waitPaused('arranging a slow pause');
  }
}

test('both play buttons work in every state of the player, the slow one after the end too', async (t) => {
  const { trainer } = await startLearner(t);
  await trainer.study('smalltalk');
  await trainer.flipWithSpace();
  // Turning the card plays the recording, the first state: playing, never played before.
  await trainer.waitPlaying(1, 'turning the card');
  const cases = [
    // state, button, what follows: 'paused' or the rate it plays at
    ['playing', 'play', 'paused'],
    ['playing', 'slow', 'paused'],
    ['paused', 'play', 1],
    ['paused', 'slow', 0.75],
    ['paused after slow', 'play', 1],
    ['paused after slow', 'slow', 0.75],
    ['ended', 'slow', 0.75],
    ['ended after slow', 'slow', 0.75],
    ['ended after slow', 'play', 1],
    ['ended', 'play', 1],
    ['ended', 'slow', 0.75],
  ];
  for (const [state, button, outcome] of cases) {
    const name = `${button === 'play' ? '▶' : '🐢'} when ${state}`;
    try {
      await arrange(trainer, state);
      await (button === 'play' ? trainer.clickPlay() : trainer.clickSlow());
      if (outcome === 'paused') await trainer.waitPaused(name);
      else await trainer.waitPlaying(outcome, name);
    } catch (error) {
      throw new Error(`${name}: ${error.message}`);
    }
    // A crashed web process reloads the page to the deck list.
    assert.equal(await trainer.isFlipped(), true, `${name}: the turned card is gone`);
  }
});

test('a deck opened, the settings reached and a dialog answered with the keyboard alone', async (t) => {
  const { app, decks, trainer, keys } = await startLearner(t);
  await decks.waitForCards();

  // A deck title takes the focus, shows it, and Enter opens the deck; held down, it presses
  // nothing in the box that opens.
  await keys.tabTo('.deck-card[data-deck-id="smalltalk"] .deck-title');
  assert.equal(await keys.focusShown(), true, 'the focused deck title shows no ring');
  await keys.holdEnter();
  await keys.waitForPage('page-trainer');
  // Each choice box takes the focus on its first button, with its ring.
  await trainer.setupButtons(3, 'mode choice');
  assert.equal(await keys.focused('#trainer-content .setup-box .session-btn[data-mode="flash"]'), true,
    'the mode choice did not take the focus');
  assert.equal(await keys.focusShown(), true, 'the focused mode button shows no ring');
  await keys.pressEnter();
  await trainer.setupButtons(4, 'card-count choice');
  assert.equal(await keys.focused('#trainer-content .setup-box .session-btn[data-count="10"]'), true,
    'the card-count choice did not take the focus');
  await keys.pressEnter();
  await trainer.waitForCard();

  // The account menu opens under the keyboard focus; its items take Tab and Enter.
  await keys.tabTo('#account-trigger', { back: true });
  assert.equal(await keys.focusShown(), true, 'the focused ⚙️ shows no ring');
  await keys.tabTo('#account-menu [data-action="settings"]', { limit: 3 });
  assert.equal(await app.browser.execute(
    () => getComputedStyle(document.getElementById('account-menu')).visibility), 'visible', 'the menu stayed closed');
  assert.equal(await keys.focusShown(), true, 'the menu cuts off the ring of its focused item');
  await keys.pressEnter();
  await keys.waitForPage('page-settings');

  // The reset dialog takes the focus, keeps Tab inside, and gives the focus back when it closes.
  await keys.tabTo('.reset-link');
  await keys.pressEnter();
  await keys.waitForDialog(true);
  assert.equal(await keys.focused('#confirm-cancel'), true, 'the dialog did not take the focus');
  const round = [];
  for (let i = 0; i < 3; i += 1) {
    await app.pressKey('Tab');
    round.push(await app.browser.execute(() => document.activeElement?.id ?? null));
  }
  assert.deepEqual(round, ['confirm-ok', 'confirm-cancel', 'confirm-ok'], 'Tab left the dialog');
  await app.pressKey('shift+Tab');
  assert.equal(await keys.focused('#confirm-cancel'), true, 'Shift+Tab left the dialog');
  await keys.pressEnter();
  await keys.waitForDialog(false);
  assert.equal(await keys.focused('.reset-link'), true, 'the focus did not come back to the reset button');
  assert.equal(await keys.focusShown(), true);
});

// Each screen as a keyboard learner reaches it; Tab then goes once round its controls.
const SCREENS = {
  'the deck list': async () => {},
  'a turned flip card': async ({ trainer }) => { await trainer.study('smalltalk'); await trainer.flipWithSpace(); },
  'a writing card': ({ writing }) => writing.study('smalltalk'),
  'a listening card': ({ app }) => new Listening(app).study('smalltalk'),
  'an answered listening card': async ({ app }) => {
    const listening = new Listening(app);
    await listening.study('smalltalk');
    await listening.answerWrong('não sei');
  },
  'the statistics': ({ decks }) => decks.openStats('smalltalk'),
  'the settings': ({ settings }) => settings.open(),
  'the My Words list': ({ words }) => words.openFromDeckList(),
};

for (const [screen, reach] of Object.entries(SCREENS)) {
  test(`every control of ${screen} shows where the keyboard focus is`, async (t) => {
    const learner = await startLearner(t);
    await learner.decks.waitForCards();
    await reach(learner);
    const { reached, unshown } = await learner.keys.focusRound();
    assert.ok(reached.length >= 3, `Tab reached only ${JSON.stringify(reached)}`);
    assert.deepEqual(unshown, [], `of ${reached.length} controls these hide their focus`);
  });
}

test('a week-long streak moves its badge while the learner is at the window and rests while the window is away', async (t) => {
  const { app, decks, header } = await startLearner(t);
  await decks.waitForCards();
  await withPageModule(app, 'streak.js', (streak) => streak.renderStreak({ count: 7 }));
  assert.equal(await app.focusWindow(true), true, 'the window did not take the focus');
  await header.waitStreakIconMoving(true, 'the window has the focus');
  assert.equal(await app.focusWindow(false), true, 'the window kept the focus');
  await header.waitStreakIconMoving(false, 'the focus went elsewhere');
  assert.equal(await app.focusWindow(true), true);
  await header.waitStreakIconMoving(true, 'the focus came back');
});

// Per deck the card with the most text (the phrase and its German front, the start language).
async function longestCards() {
  const { decks } = await readJson('../../interface/data/flashcards/index.json');
  const cards = [];
  for (const { file } of decks) {
    const items = Object.entries((await readJson(`../../interface/data/flashcards/${file}`)).items ?? {})
      .map(([phrase, item]) => ({ deck: file, phrase, front: item?.de ?? phrase }));
    const size = ({ phrase, front }) => phrase.length + front.length;
    if (items.length > 0) cards.push(items.sort((a, b) => size(b) - size(a))[0]);
  }
  return cards;
}

test('at 800×600 the answer row of a turned card stays inside the window for the longest phrase of every deck', async (t) => {
  const { app, trainer, header } = await startLearner(t);
  await app.resizeWindow(800, 600);
  await trainer.study('smalltalk');
  await trainer.flipWithSpace();

  const cards = await longestCards();
  assert.ok(cards.length >= 3, `decks read: ${cards.map((c) => c.deck)}`);
  for (const { deck, phrase, front } of cards) {
    // The card on screen carries the deck's longest texts, as its own card would.
    await app.browser.execute((frontText, backText) => {
      document.querySelector('#flashcard .card-front').textContent = frontText;
      document.querySelector('#flashcard .card-back-text').textContent = backText;
    }, front, phrase);
    const box = await trainer.answerRowBox();
    if (box.bottom > box.windowHeight) await app.screenshot(`turned-card-800x600-${deck}`);
    assert.ok(box.bottom <= box.windowHeight, `${deck}: the answer row ends at ${box.bottom} in a window ${box.windowHeight} high ("${phrase}")`);
  }

  // Both themes, looked at by a person.
  await app.screenshot(`turned-card-800x600-${await header.theme()}`);
  await header.toggleTheme();
  await app.screenshot(`turned-card-800x600-${await header.theme()}`);
});

test('at 800×600 a wrong written answer on the longest card of all decks keeps "Next word" inside the window', async (t) => {
  const { app, writing } = await startLearner(t);
  await app.resizeWindow(800, 600);
  await writing.study('smalltalk');
  const cards = await longestCards();
  // The longest front goes onto the card; typed, the longest phrase with its last letter
  // changed, so that the typed line is as long as it gets.
  const { deck, phrase, front } = cards.sort((a, b) => (b.phrase.length + b.front.length) - (a.phrase.length + a.front.length))[0];
  await app.browser.execute((text) => { document.querySelector('#flashcard .card-front').textContent = text; }, front);
  await writing.answerWrong(`${phrase.slice(0, -1)}x`);
  const box = await writing.nextButtonBox();
  await app.screenshot('wrong-written-800x600');
  assert.ok(box.bottom <= box.windowHeight, `${deck}: "Next word" ends at ${box.bottom} in a window ${box.windowHeight} high ("${phrase}")`);
});

test('a written answer whose recording is paused still leads to the next card', async (t) => {
  const { writing } = await startLearner(t);
  await writing.study('smalltalk');
  await writing.answerRight();
  await writing.waitPlaying(1, 'a right written answer');
  await writing.clickPlay();
  await writing.waitPaused('▶ on the written card');
  await writing.waitForNextButton();
  await writing.nextWithEnter();
  assert.equal(await writing.result().then((r) => r.kind), null, 'the next card shows an old result');
});

test('Next word as a recording starts or later: every player is freed, none while it starts', async (t) => {
  const { writing } = await startLearner(t);
  await writing.study('smalltalk');
  for (let i = 0; i < 8; i += 1) {
    // A wrong answer plays the recording as "Next word" comes.
    await writing.answerWrong('x');
    await writing.followPlayer();
    if (i % 2) await writing.nextWithEnter();
    else await writing.nextAsRecordingStarts();
    if (await writing.finished()) break;
  }
  await writing.waitPlayersFreed();
  const ends = await writing.playerEnds();
  assert.ok(ends.length >= 5, `only ${ends.length} cards answered`);
  assert.deepEqual(ends.filter((end) => !end.settledWhenEmptied), [], 'a player was torn down while it started');
});
