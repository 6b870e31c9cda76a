// The writing exercise in the real program, driven with the real pointer and keyboard: each test
// starts its own program with an empty data home and types its answers as a learner would.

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
const HOURGLASS = '\u23F3';
const COUNTDOWN = new RegExp(`^${HOURGLASS} (\\d+\\.\\d)s$`);

test('smalltalk, Schreibübung, 10: a right answer moves on after its recording, a wrong one waits for "Nächstes Wort"', async (t) => {
  const { app, writing, stored } = await startLearner(t);
  assert.equal(await writing.study('smalltalk', '10'), '10');
  assert.equal(await writing.progressLine(), line(0, 10));
  assert.equal(await writing.label(), `${DE['card.label.de']} \u2192 PT`);
  const first = await writing.phrase();
  assert.equal(await writing.prompt(), SMALLTALK[first].de);
  assert.equal(await writing.checkButtonShown(), true);
  assert.deepEqual(await writing.result(), { kind: null, text: '', bold: null });

  await writing.watch();
  await writing.answerRight();
  assert.deepEqual(await writing.result(), { kind: 'correct', text: DE['page.trainer.write_correct'], bold: null });
  const field = await writing.field();
  assert.equal(field.disabled, true);
  assert.ok(field.classes.includes('write-input-correct'), field.classes.join(' '));
  assert.ok(field.classes.includes('write-input-disabled'), field.classes.join(' '));
  // The recording plays, the countdown shows the time still to play, and the next card comes by itself.
  await writing.waitForProgress(1, 10);
  await writing.waitForCard();
  const seen = await writing.watched();
  assert.deepEqual(seen.filter((entry) => !COUNTDOWN.test(entry)), ['playing', 'ended', 'next card'], JSON.stringify(seen));
  const times = seen.filter((entry) => COUNTDOWN.test(entry)).map((entry) => Number(entry.match(COUNTDOWN)[1]));
  assert.ok(times.length > 0, `no countdown while the recording played: ${JSON.stringify(seen)}`);
  assert.ok(seen.indexOf('playing') < seen.findIndex((entry) => COUNTDOWN.test(entry)), JSON.stringify(seen));
  assert.deepEqual(times, [...times].sort((a, b) => b - a), `the countdown went up: ${JSON.stringify(seen)}`);

  const second = await writing.phrase();
  assert.notEqual(second, first, 'a phrase answered right is not asked again');
  await writing.watch();
  await writing.answerWrong('não sei');
  assert.deepEqual(await writing.result(),
    { kind: 'wrong', text: `${DE['page.trainer.write_wrong']} ${second}`, bold: second });
  const wrongField = await writing.field();
  assert.equal(wrongField.disabled, true);
  assert.equal(wrongField.value, 'não sei');
  assert.ok(wrongField.classes.includes('write-input-disabled'), wrongField.classes.join(' '));
  assert.ok(!wrongField.classes.includes('write-input-correct'), wrongField.classes.join(' '));
  assert.equal(await writing.checkButtonShown(), false);
  assert.equal(await writing.nextButtonText(), DE['page.trainer.write_next']);
  await waitFor(app.browser, async () => (await writing.watched()).includes('playing'), 'the wrong answer\'s recording did not play');
  assert.equal(await writing.progressLine(), line(1, 10), 'a wrong answer adds nothing done');
  assert.equal(await writing.sameCard(), true, 'the card waits for the learner');

  const records = await stored.wordProgress('write');
  assert.deepEqual(Object.keys(records).sort(), [first, second].sort(), JSON.stringify(records));
  assert.equal(records[first].lvl, (SMALLTALK[first].lvl ?? 0) + 1);
  assert.equal(records[second].lvl, 0);
  assert.deepEqual(await stored.wordProgress('flash'), {}, 'the flip-card progress is untouched');
  const session = await stored.session('smalltalk', 10, 'write');
  assert.deepEqual(session.history, [first]);
  assert.equal(session.cardIds.at(-1), second, 'the phrase answered wrong goes to the end of the card list');
});

test('a one-phrase session answered wrong comes back after "Nächstes Wort" and after Enter', async (t) => {
  const { app, writing, stored } = await startLearner(t);
  const written = await app.invoke('write_data_file', { filename: 'user_custom.json', contents: JSON.stringify(['Como está?']) });
  assert.ok(written.ok, written.error);
  assert.equal(await writing.study('user_custom', 'All'), `${DE['page.trainer.all']} (1)`);
  assert.equal(await writing.phrase(), 'Como está?');

  // An extra space and a missing accent count, and the result marks both where they are.
  await writing.answerWrong('Como  esta?');
  assert.equal((await writing.result()).kind, 'wrong');
  assert.deepEqual(await writing.resultMarks(), { phrase: ['á'], typed: ['\u2423', 'a'] });
  await writing.nextByClick();
  assert.equal(await writing.phrase(), 'Como está?');
  assert.equal(await writing.progressLine(), line(0, 1));
  assert.deepEqual(await writing.result(), { kind: null, text: '', bold: null });
  assert.equal((await writing.field()).disabled, false);

  await writing.answerWrong('como');
  assert.deepEqual(await writing.resultMarks(), { phrase: [' está'], typed: [] }, 'only what was left out is marked');
  await writing.nextWithEnter();
  assert.equal(await writing.phrase(), 'Como está?');
  assert.equal(await writing.progressLine(), line(0, 1));
  // The Enter binding went with the result: Enter outside the field does nothing on the new card,
  // and Enter in its empty field checks that card.
  await writing.clickBesideCard();
  await app.pressKey('Return');
  assert.equal(await writing.sameCard(), true, 'Enter on the page skipped the new card');
  assert.equal((await writing.result()).kind, null, 'Enter on the page checked the new card');
  await writing.clickCard();
  await writing.checkWithEnter();
  assert.equal(await writing.sameCard(), true, 'the second Enter skipped the card');
  assert.deepEqual(await writing.result(),
    { kind: 'wrong', text: `${DE['page.trainer.write_wrong']} Como está?`, bold: 'Como está?' });
  await writing.waitForNextButton();
  assert.equal((await stored.wordProgress('write'))['Como está?'].lvl, 0);

  await writing.nextByClick();
  await writing.answerRight();
  assert.equal((await writing.result()).kind, 'correct');
  await writing.waitForFinished();
  assert.equal((await stored.wordProgress('write'))['Como está?'].lvl, 1);
  await waitFor(app.browser, async () => (await stored.session('user_custom', 1, 'write')) === null, 'the finished session was kept');
});

test('Enter in the answer field checks once; Space in it is a space', async (t) => {
  const { app, writing, stored } = await startLearner(t);
  await writing.study('smalltalk');

  await writing.type('um  dois tres ');
  const typed = await writing.field();
  assert.equal(typed.value, 'um  dois tres ', 'every Space went into the text');
  assert.equal(typed.focused, true);
  assert.equal(await writing.sameCard(), true);
  assert.equal((await writing.result()).kind, null, 'typing checked nothing');
  assert.equal(await app.browser.execute(() => document.querySelector('#flashcard .card-back')), null, 'no card was turned');
  assert.deepEqual(await stored.wordProgress('write'), {});

  // A quick double Enter: the first checks, the second finds the field disabled and does nothing.
  await writing.clearField();
  const phrase = await writing.phrase();
  await writing.type(phrase);
  await app.pressKey('Return', 'Return');
  await writing.waitForResult('a double Enter');
  assert.equal((await writing.result()).kind, 'correct');
  await writing.waitForProgress(1, 10);
  await writing.waitForCard();
  assert.deepEqual(await writing.result(), { kind: null, text: '', bold: null }, 'the second Enter did not reach the next card');
  const records = await stored.wordProgress('write');
  assert.deepEqual(Object.keys(records), [phrase]);
  // Graded twice, the phrase would have climbed two levels.
  assert.equal(records[phrase].lvl, (SMALLTALK[phrase].lvl ?? 0) + 1, 'one level up');
  assert.deepEqual((await stored.session('smalltalk', 10, 'write')).history, [phrase]);
});

test('a right answer without a recording moves on after the countdown 0.4s, 0.3s, 0.2s, 0.1s ("love")', async (t) => {
  const { writing, stored } = await startLearner(t);
  await writing.study('love');
  await writing.watch();
  const phrase = await writing.answerRight();
  assert.equal((await writing.result()).kind, 'correct');
  await writing.waitForProgress(1, 10);
  await writing.waitForCard();
  assert.deepEqual(await writing.watched(),
    [`${HOURGLASS} 0.4s`, `${HOURGLASS} 0.3s`, `${HOURGLASS} 0.2s`, `${HOURGLASS} 0.1s`, 'next card'],
    'countdown steps in order, nothing played, then the next card');
  assert.equal((await stored.wordProgress('write'))[phrase].lvl, 1);
});

test('an empty answer checked with Enter is graded wrong, level 0', async (t) => {
  const { writing, stored } = await startLearner(t);
  await writing.study('smalltalk');
  const phrase = await writing.phrase();
  const seconds = () => Math.floor(Date.now() / 1000);
  const before = seconds();
  await writing.checkWithEnter();
  assert.deepEqual(await writing.result(),
    { kind: 'wrong', text: `${DE['page.trainer.write_wrong']} ${phrase}`, bold: phrase });
  await writing.waitForNextButton();
  const records = await stored.wordProgress('write');
  assert.deepEqual(Object.keys(records), [phrase]);
  assert.equal(records[phrase].lvl, 0);
  assert.ok(records[phrase].next >= before && records[phrase].next <= seconds(), `due at once: ${records[phrase].next}`);
  assert.equal(await writing.progressLine(), line(0, 10));
});

test('the writing card after a wrong answer, in both themes', async (t) => {
  const { app, writing, header } = await startLearner(t);
  await writing.study('smalltalk');
  await writing.watch();
  await writing.answerWrong('Não faço ideia');
  await waitFor(app.browser, async () => (await writing.watched()).includes('playing'), 'the recording did not play');
  for (const theme of ['dark', 'light']) {
    assert.equal(await header.theme(), theme);
    await app.screenshot(`writing-wrong-${theme}`);
    if (theme === 'dark') await header.toggleTheme();
  }
  assert.equal((await writing.result()).kind, 'wrong', 'the theme change kept the result');
});
