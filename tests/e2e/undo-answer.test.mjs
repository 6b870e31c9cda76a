// Undo of the last answer: the button on the next card and Ctrl+Z bring the card back and
// return the progress record and the session record to what they were before that answer.

import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';

import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { startLearner } from './pages.mjs';

const TEXTS = TRANSLATIONS.de;
const readJson = async (relative) => JSON.parse(await readFile(new URL(relative, import.meta.url), 'utf8'));
const SMALLTALK = Object.keys((await readJson('../../interface/data/flashcards/smalltalk.json')).items);
const NOW = Math.floor(Date.now() / 1000);
// Every phrase has a record already, so an undo has one to restore.
const SEEDED = Object.fromEntries(SMALLTALK.map((phrase) => [phrase, { lvl: 3, next: NOW - 60 }]));

async function start(t, data) {
  const learner = await startLearner(t);
  if (data) await learner.app.startOn({ 'app_data.json': data });
  return learner;
}

test('flip cards: undo by button and by Ctrl+Z restores the progress record and the session record; the streak stays; one answer back only', async (t) => {
  const { app, trainer, undo, stored, header } = await start(t, { word_progress: SEEDED });
  await trainer.study('smalltalk');
  assert.equal(await undo.button(), null, 'the first card has no answer to undo');
  const first = await undo.phrase();
  const sessionBefore = await stored.session('smalltalk', 10);

  await trainer.flipAndAnswerRight();
  await undo.waitForButton();
  assert.equal(await undo.button(), `\u21B6 ${TEXTS['tools.undo.button']}`);
  assert.equal((await stored.wordProgress())[first].lvl, 4);
  assert.equal(await header.streakCount(), 1);
  await app.screenshot('undo-answer-dark');
  await header.toggleTheme();
  await app.screenshot('undo-answer-light');

  await undo.click(first);
  assert.deepEqual((await stored.wordProgress())[first], SEEDED[first]);
  assert.deepEqual(await stored.session('smalltalk', 10), sessionBefore);
  assert.deepEqual(await trainer.progress(), [0, 10]);
  assert.equal(await header.streakCount(), 1, 'the undo took the streak back');
  assert.equal(await undo.button(), null, 'a second undo is offered');

  // A wrong answer, taken back with Ctrl+Z.
  await trainer.flipWithSpace();
  await trainer.answerWrongWithOne();
  await undo.waitForButton();
  assert.equal((await stored.wordProgress())[first].lvl, 0);
  assert.deepEqual((await stored.session('smalltalk', 10)).ignore, [first]);
  await undo.pressCtrlZ(first);
  assert.deepEqual((await stored.wordProgress())[first], SEEDED[first]);
  assert.deepEqual(await stored.session('smalltalk', 10), sessionBefore);
  // The card that came back is answered as usual.
  await trainer.flipAndAnswerRight();
  await trainer.waitForProgress(1, 10);
});

test('writing: undo of a wrong answer from the next card with Ctrl+Z in the empty field; a phrase without a record has none again', async (t) => {
  const { app, writing, undo, stored } = await start(t);
  await writing.study('smalltalk');
  const sessionBefore = await stored.session('smalltalk', 10, 'write');
  const first = await writing.answerWrong('nada');
  await writing.nextWithEnter();
  await undo.waitForButton();
  assert.deepEqual((await stored.wordProgress('write'))[first]?.lvl, 0);

  // Text in the field: Ctrl+Z is the field's own undo, not the answer's.
  await writing.type('ab');
  await app.pressKey('ctrl+z');
  // No undo began (the next card may well be the same phrase, so its text tells nothing).
  assert.equal(await undo.offered(), true);
  assert.equal((await stored.wordProgress('write'))[first]?.lvl, 0);
  await writing.clearField();
  await undo.pressCtrlZ(first);
  assert.equal(Object.hasOwn(await stored.wordProgress('write'), first), false);
  assert.deepEqual(await stored.session('smalltalk', 10, 'write'), sessionBefore);
  assert.equal((await writing.field()).value, '');
});
