// The wrong-answer screen of the writing exercise: "I was right" counts the answer as right,
// graded once, and Undo takes the wrong answer back right there.

import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';

import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { startLearner } from './pages.mjs';
import { Focus } from './pages/focus.mjs';
import { WritingResult } from './pages/writing-result.mjs';

const TEXTS = TRANSLATIONS.de;
const readJson = async (relative) => JSON.parse(await readFile(new URL(relative, import.meta.url), 'utf8'));
const SMALLTALK = Object.keys((await readJson('../../interface/data/flashcards/smalltalk.json')).items);
const NOW = Math.floor(Date.now() / 1000);
// Every phrase has a record, so right, wrong and a restore each leave a different one.
const SEEDED = Object.fromEntries(SMALLTALK.map((phrase) => [phrase, { lvl: 3, next: NOW - 60 }]));

async function start(t) {
  const learner = await startLearner(t);
  await learner.app.startOn({ 'app_data.json': { word_progress_write: SEEDED } });
  return { ...learner, result: new WritingResult(learner.app, learner.writing), focus: new Focus(learner.app) };
}

test('"I was right" by click and by "+" grades a wrong written answer as a right one would, once', async (t) => {
  const { writing, stored, result, focus, overview } = await start(t);
  await writing.study('smalltalk');
  const sessionAtStart = await stored.session('smalltalk', 10, 'write');
  const right = await writing.answerRight();
  await writing.waitForNextCard('a right answer');
  const rightRecord = (await stored.wordProgress('write'))[right];

  const first = await writing.answerWrong('nada');
  assert.equal(await result.wasRightButton(), TEXTS['tools.write.was_right']);
  assert.match((await focus.focused()).name, /write-next/, 'the focus did not go to "Next word"');
  const wrongRecord = (await stored.wordProgress('write'))[first];
  assert.notEqual(wrongRecord.lvl, rightRecord.lvl, 'a wrong and a right answer leave the same level');
  await result.clickWasRight();
  await writing.waitForProgress(2, 10);

  // "?" in the answer field is typed; outside it the overview opens.
  await writing.clickBesideCard();
  await overview.openWithKey();
  const rows = (await overview.state()).rows;
  assert.ok(rows.some(([keys, does]) => keys.includes('+') && does === TEXTS['tools.keys.was_right']), 'the overview names no key for "I was right"');
  await overview.closeWith('Escape');
  await writing.clickCard();

  const second = await writing.answerWrong('nada');
  await result.pressPlus();
  await writing.waitForProgress(3, 10);

  const records = await stored.wordProgress('write');
  for (const phrase of [first, second]) {
    assert.equal(records[phrase].lvl, rightRecord.lvl, `${phrase}: not the level of a right answer`);
    assert.ok(records[phrase].next >= rightRecord.next, `${phrase}: not the schedule of a right answer`);
  }
  const session = await stored.session('smalltalk', 10, 'write');
  assert.deepEqual(session.cardIds, sessionAtStart.cardIds, 'the session list changed as for a wrong answer');
  assert.deepEqual(session.history, [right, first, second]);
});

test('Undo on the wrong-answer screen: Ctrl+Z, and Enter on the focused undo button, bring the phrase back as it was', async (t) => {
  const { writing, stored, result, undo } = await start(t);
  await writing.study('smalltalk');
  const sessionAtStart = await stored.session('smalltalk', 10, 'write');
  const phrase = await writing.answerWrong('nada');
  assert.notEqual(await undo.button(), null, 'the wrong-answer screen offers no undo');
  await result.undoByCtrlZ();
  assert.equal(await undo.phrase(), phrase);
  assert.deepEqual((await stored.wordProgress('write'))[phrase], SEEDED[phrase]);
  assert.deepEqual(await stored.session('smalltalk', 10, 'write'), sessionAtStart);

  assert.equal(await writing.answerWrong('nada'), phrase);
  await result.undoWithKeyboard();
  assert.equal(await undo.phrase(), phrase, 'Enter on the undo button went to the next word');
  assert.deepEqual((await stored.wordProgress('write'))[phrase], SEEDED[phrase]);

  // "I was right", then Undo on the next card: back to before both grades.
  await writing.answerWrong('nada');
  await result.clickWasRight();
  await undo.waitForButton();
  await undo.pressCtrlZ(phrase);
  assert.deepEqual((await stored.wordProgress('write'))[phrase], SEEDED[phrase]);
  assert.deepEqual(await stored.session('smalltalk', 10, 'write'), sessionAtStart);
});

const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

test('at 800×600 the result of a long wrong answer fits above the footer', async (t) => {
  const { app, writing, result } = await start(t);
  await app.resizeWindow(800, 600);
  await writing.study('smalltalk');
  const longest = SMALLTALK.reduce((a, b) => (b.length > a.length ? b : a));
  // The longest prompt on the card, and typed a phrase as long as the longest one.
  await app.browser.execute((text) => { document.querySelector('#flashcard .card-front').textContent = text; }, `${longest} ${longest}`);
  await writing.answerWrong(`${longest.slice(0, -1)}x`);
  const { buttons, footer, windowHeight } = await result.layout();
  await app.screenshot('wrong-written-result-800x600');
  assert.equal(buttons.length, 2);
  for (const button of buttons) {
    assert.ok(button.bottom <= windowHeight, `a result button ends at ${button.bottom} in a window ${windowHeight} high`);
    for (const link of footer) assert.ok(!overlaps(button, link), `a result button lies under the footer: ${JSON.stringify({ button, link })}`);
  }
  assert.ok(buttons.every((button) => footer.every((link) => button.bottom <= link.top)), 'the result runs into the footer\'s line');
});
