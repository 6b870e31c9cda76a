// The flip-card trainer in the real program, driven with the real pointer and keyboard: each
// test starts its own program with an empty data home and acts as a learner would.

import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';

import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { startLearner, waitFor } from './pages.mjs';

// The program starts in German.
const DE = TRANSLATIONS.de;
const line = (done, total) => `${done} / ${total} ${DE['page.trainer.done']}`;
const readJson = async (relative) => JSON.parse(await readFile(new URL(relative, import.meta.url), 'utf8'));
const SMALLTALK = (await readJson('../../interface/data/flashcards/smalltalk.json')).items;
const VERBS = (await readJson('../../interface/data/verbs.json')).irregular_verbs;

test('smalltalk, Flashcards, All (50): Space and Down turn the card, Enter, Right and "1" answer it', async (t) => {
  const { trainer, stored } = await startLearner(t);
  assert.equal(await trainer.study('smalltalk', 'All'), `${DE['page.trainer.all']} (50)`);
  assert.equal(await trainer.progressLine(), line(0, 50));
  assert.equal(await trainer.isFlipped(), false);
  assert.notEqual(await trainer.frontText(), '');

  await trainer.flipWithSpace();
  assert.equal(await trainer.frontShown(), true, 'the front stays above the back');
  await trainer.answerRightWithEnter();
  assert.equal(await trainer.progressLine(), line(1, 50));
  assert.equal(await trainer.isFlipped(), false, 'the next card comes unturned');

  await trainer.flipWithDown();
  const wrong = await trainer.backText();
  await trainer.answerWrongWithOne();
  assert.equal(await trainer.progressLine(), line(1, 50), 'a wrong answer adds nothing done');

  await trainer.flipWithSpace();
  await trainer.answerRightWithArrow();
  assert.equal(await trainer.progressLine(), line(2, 50));

  const records = await stored.wordProgress();
  assert.equal(Object.keys(records).length, 3, JSON.stringify(records));
  assert.ok(wrong in records);
  const session = await stored.session('smalltalk', 50);
  assert.equal(session.cardIds.length, 50);
  assert.equal(session.history.length, 2);
  assert.deepEqual(session.ignore, [wrong]);
});

test('a double Enter grades one answer', async (t) => {
  const { app, trainer, stored } = await startLearner(t);
  await trainer.study('smalltalk');
  await trainer.flipWithSpace();
  const phrase = await trainer.backText();
  await trainer.answer(() => app.pressKey('Return', 'Return'), 'a double Enter');
  assert.equal(await trainer.progressLine(), line(1, 10));
  const records = await stored.wordProgress();
  assert.deepEqual(Object.keys(records), [phrase]);
  // Graded twice, the phrase would have climbed two levels.
  assert.equal(records[phrase].lvl, (SMALLTALK[phrase].lvl ?? 0) + 1, 'one level up');
  assert.deepEqual((await stored.session('smalltalk', 10)).history, [phrase]);
  assert.equal(await trainer.isFlipped(), false, 'the second Enter did not reach the next card either');

  // The next single Enter counts again.
  await trainer.flipAndAnswerRight();
  assert.equal(await trainer.progressLine(), line(2, 10));
  assert.equal(Object.keys(await stored.wordProgress()).length, 2);
});

test('leaving by the logo after 3 right of 10 keeps the session; the same choice resumes at 3 / 10', async (t) => {
  const { decks, trainer, header } = await startLearner(t);
  await trainer.study('smalltalk');
  const answered = [];
  for (let i = 0; i < 3; i += 1) {
    await trainer.flipByClick();
    answered.push(await trainer.backText());
    await trainer.clickRight();
  }
  assert.equal(await trainer.progressLine(), line(3, 10));

  await header.clickLogo();
  assert.equal(await decks.isShown(), true);
  await trainer.study('smalltalk');
  assert.equal(await trainer.progressLine(), line(3, 10));
  assert.equal(await trainer.isFlipped(), false);
  assert.ok(!answered.includes(await trainer.backText()), 'a phrase already answered right is not asked again');
  await trainer.flipAndAnswerRight();
  assert.equal(await trainer.progressLine(), line(4, 10));
});

test('abort: cancelling keeps the card, confirming deletes the session and the next start is new', async (t) => {
  const { app, trainer, stored } = await startLearner(t);
  await trainer.study('smalltalk');
  await trainer.flipAndAnswerRight();
  await trainer.flipAndAnswerRight();
  assert.equal(await trainer.progressLine(), line(2, 10));
  const front = await trainer.frontText();

  await trainer.abortAndCancel();
  assert.equal(await trainer.isShown(), true);
  assert.equal(await trainer.progressLine(), line(2, 10));
  assert.equal(await trainer.frontText(), front);
  assert.notEqual(await stored.session('smalltalk', 10), null);

  await trainer.abortAndConfirm();
  await waitFor(app.browser, async () => (await stored.session('smalltalk', 10)) === null, 'the session record was kept');
  assert.equal(Object.keys(await stored.wordProgress()).length, 2, 'the answers already graded stay');

  await trainer.study('smalltalk');
  assert.equal(await trainer.progressLine(), line(0, 10));
});

test('the finished screen deletes the session record (the 2-phrase deck "test")', async (t) => {
  const { app, trainer, stored, keys } = await startLearner(t);
  assert.equal(await trainer.study('test', 'All'), `${DE['page.trainer.all']} (2)`);
  const session = await stored.session('test', 2);
  assert.deepEqual([...session.cardIds].sort(), ['ser', 'sou']);

  await trainer.flipAndAnswerRight();
  assert.equal(await trainer.progressLine(), line(1, 2));
  await trainer.flipAndAnswerRight();
  assert.equal(await trainer.finished(), true);
  await waitFor(app.browser, async () => (await stored.session('test', 2)) === null, 'the finished session was kept');
  const texts = await app.browser.execute(() => [...document.querySelectorAll('#trainer-content .finished-box button')]
    .map((button) => button.textContent.trim()));
  assert.deepEqual(texts, [DE['page.trainer.back_to_overview'], DE['page.trainer.again']]);
  // The last answer's Enter left the focus on the box's first button, for the keyboard to go on.
  assert.equal(await keys.focused('#trainer-content .finished-box [data-action="overview"]'), true,
    'the finished box did not take the focus');
  await keys.pressEnter();
  await keys.waitForPage('page-decks');
});

test('with the deck list on screen, Enter, Right and "1" grade nothing', async (t) => {
  const { decks, trainer, header, stored } = await startLearner(t);
  await trainer.study('smalltalk');
  await trainer.flipWithSpace();
  // The turned card with its answer buttons stays behind in the hidden trainer page.
  await header.clickLogo();
  await trainer.app.pressKey('Return');
  await trainer.app.pressKey('1');
  await trainer.app.pressKey('Right');
  await trainer.app.pressKey('space');

  assert.equal(await decks.isShown(), true);
  assert.deepEqual(await stored.wordProgress(), {});
  assert.deepEqual((await stored.session('smalltalk', 10)).history, []);

  await trainer.study('smalltalk');
  assert.equal(await trainer.progressLine(), line(0, 10));
});

test('a card of "love" has no recording: no audio buttons, nothing plays', async (t) => {
  const { trainer } = await startLearner(t);
  await trainer.study('love');
  await trainer.flipWithSpace();
  assert.equal(await trainer.audioButtonsShown(), false);
  assert.equal(await trainer.playerState(), null);
  assert.equal(await trainer.app.browser.execute(() => document.querySelectorAll('#flashcard .play-btn').length), 0);
});

test('a recorded smalltalk card plays its phrase when turned', async (t) => {
  const { app, trainer } = await startLearner(t);
  await trainer.study('smalltalk');
  const before = await trainer.playerState();
  assert.equal(before.reached, null, 'nothing plays before the card is turned');
  assert.equal(before.paused, true);

  await trainer.flipWithSpace();
  assert.equal(await trainer.audioButtonsShown(), true);
  await waitFor(app.browser, async () => (await trainer.playerState()).reached !== null, 'the phrase did not play');
  const symbol = await app.browser.execute(() => document.getElementById('play-btn').textContent);
  assert.equal(symbol, '\u25B6', 'playback started by turning leaves the play button as it was');
});

test('muted silences the answer effects, not the phrase', async (t) => {
  const { app, trainer } = await startLearner(t);
  const { browser } = app;
  // Counts the effects as they start: each is one Web Audio buffer source.
  await browser.execute(() => {
    window.__effects = 0;
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function countedStart(...args) {
      window.__effects += 1;
      return start.apply(this, args);
    };
  });
  const effects = () => browser.execute(() => window.__effects);
  await trainer.study('smalltalk');

  // Not muted: a right answer sounds.
  await trainer.flipAndAnswerRight();
  await waitFor(app.browser, async () => (await effects()) === 1, 'a right answer played no effect');

  await browser.execute(() => localStorage.setItem('vb_settings', '{"muted":true}'));
  await trainer.flipWithSpace();
  await waitFor(app.browser, async () => (await trainer.playerState()).reached !== null, 'muted: the phrase did not play');
  await trainer.answerRightWithEnter();
  await trainer.flipWithSpace();
  await trainer.answerWrongWithOne();
  // The next phrase playing shows the answers' effects would have had time to start.
  await trainer.flipWithSpace();
  await waitFor(app.browser, async () => (await trainer.playerState()).reached !== null, 'muted: the next phrase did not play');
  assert.equal(await effects(), 1, 'muted answers played effects');
});

test('a marked verb opens its conjugation window without turning the card back; the backdrop closes it', async (t) => {
  const { trainer, header } = await startLearner(t);
  await trainer.study('smalltalk');
  await trainer.flipWithSpace();
  // Nearly every phrase of the deck has a verb.
  await trainer.answerUntilMarkedVerb();
  const [verb] = await trainer.markedVerbs();
  const entry = VERBS[verb.index];
  const forms = [entry.infinitiv, ...Object.values(entry.present ?? {}), ...Object.values(entry.preterito ?? {})];
  assert.ok(forms.includes(verb.text.toLowerCase().normalize('NFC')), `${verb.text} is a form of ${entry.infinitiv}`);
  const progress = await trainer.progressLine();

  for (const theme of ['dark', 'light']) {
    assert.equal(await header.theme(), theme);
    await trainer.app.screenshot(`trainer-card-verbs-${theme}`);
    await trainer.clickVerb(0);
    assert.equal(await trainer.popupInfinitive(), entry.infinitiv);
    assert.equal(await trainer.isFlipped(), true, 'the card stays turned');
    await trainer.app.screenshot(`trainer-verb-popup-${theme}`);
    await trainer.closePopupByBackdrop();
    assert.equal(await trainer.isFlipped(), true);
    assert.equal(await trainer.progressLine(), progress, 'no answer was given');
    if (theme === 'dark') await header.toggleTheme();
  }
});

test('a phrase saved to My Words is studied there, opened from the deck list', async (t) => {
  const { trainer, header, stored } = await startLearner(t);
  await trainer.study('smalltalk');
  assert.equal(await trainer.listButton(), 'add');
  const phrase = await trainer.backText();
  await trainer.addToMyWords();
  assert.deepEqual(await stored.customList(), [phrase]);
  assert.equal(await trainer.isFlipped(), false, 'saving does not turn the card');
  await trainer.flipAndAnswerRight();

  await header.clickLogo();
  assert.equal(await trainer.study('user_custom', 'All'), `${DE['page.trainer.all']} (1)`);
  await trainer.flipWithSpace();
  assert.equal(await trainer.backText(), phrase);
  assert.equal(await trainer.listButton(), 'remove');
});

test('removing the phrases of a My Words session one by one ends it with the finished screen', async (t) => {
  const { app, trainer, stored } = await startLearner(t);
  const phrases = ['Como está?', 'Sou da Suíça.'];
  const written = await app.invoke('write_data_file', { filename: 'user_custom.json', contents: JSON.stringify(phrases) });
  assert.ok(written.ok, written.error);

  assert.equal(await trainer.study('user_custom', 'All'), `${DE['page.trainer.all']} (2)`);
  assert.equal(await trainer.progressLine(), line(0, 2));
  const first = await trainer.backText();
  await trainer.removeFromMyWords();
  assert.equal(await trainer.progressLine(), line(0, 1));
  assert.equal(await trainer.backText(), phrases.find((p) => p !== first));
  assert.deepEqual(await stored.customList(), phrases.filter((p) => p !== first));

  await trainer.removeFromMyWords();
  assert.equal(await trainer.finished(), true);
  assert.deepEqual(await stored.customList(), []);
  await waitFor(app.browser, async () => (await stored.session('user_custom', 2)) === null, 'the finished session was kept');
});

test('the streak badge shows 1 after the first answer', async (t) => {
  const { app, trainer, header } = await startLearner(t);
  assert.equal(await header.streakCount(), 0);
  await trainer.study('smalltalk');
  await trainer.flipWithSpace();
  await trainer.answerWrongWithOne();
  await waitFor(app.browser, async () => (await header.streakCount()) === 1, 'the badge did not count the first answer');
  await trainer.flipAndAnswerRight();
  assert.equal(await header.streakCount(), 1, 'a second answer on the same day keeps 1');
});
