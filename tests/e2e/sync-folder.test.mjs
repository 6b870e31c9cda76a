// Two computers sharing one sync folder: two data homes, the real program on each, driven by
// real input. A program on a bus of its own would hand its start over to the other (one window
// per desktop session), so the two mostly take turns, as a laptop and a desktop do.

import assert from 'node:assert/strict';
import { cp, readFile, readdir, rename } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import { answerSome, closeAll, computer, storedProgress, syncFiles, twoComputers, waitMerged } from './sync-homes.mjs';

// What the deck list shows of the progress: today's figures and the deck's badges.
async function deckFigures(learner) {
  await learner.decks.waitForCards();
  return { today: await learner.due.waitForToday(), badges: await learner.due.badges('smalltalk') };
}

test('an answer on one computer shows on the other once it starts', async (t) => {
  const { folder, homes } = await twoComputers(t);
  const a = await computer(t, homes.A, folder, { choose: true });
  await answerSome(a, 2);
  const progressOnA = await a.stored.wordProgress();
  assert.equal(Object.keys(progressOnA).length, 2);
  const figuresOnA = await deckFigures(a);
  await closeAll(a);
  // A's file in the folder holds its answers; it is the folder's only file.
  const files = await syncFiles(folder);
  assert.equal(files.length, 1);
  const lines = (await readFile(path.join(folder, 'Verbolt', files[0]), 'utf8')).trim().split('\n').map((line) => JSON.parse(line));
  assert.equal(lines.filter((line) => line.e === 'answer').length, 2);

  const b = await computer(t, homes.B, folder);
  assert.notDeepEqual(await deckFigures(b), figuresOnA, 'B showed the progress before it synced');
  await b.settings.open();
  await b.sync.choose();
  assert.equal(await waitMerged(b), 1);
  assert.deepEqual(await b.stored.wordProgress(), progressOnA);
  await b.settings.back();
  assert.deepEqual(await deckFigures(b), figuresOnA);
  assert.equal((await syncFiles(folder)).length, 2);
});

// The two phrases of the deck "test", both answered right, then back to the deck list.
async function answerTestDeck(learner) {
  await learner.trainer.study('test', 'All');
  await learner.trainer.flipAndAnswerRight();
  await learner.trainer.flipAndAnswerRight();
  await learner.app.click('#trainer-content .finished-box [data-action="overview"]');
  await learner.decks.waitForCards();
}

test('two computers apart answer different and the same phrases, then hold byte-equal progress', async (t) => {
  const { root, folder, homes } = await twoComputers(t);
  const a = await computer(t, homes.A, folder, { choose: true });
  await answerSome(a, 3);
  await answerTestDeck(a);
  await closeAll(a);
  // Apart: A's file has not reached the folder B sees.
  const aside = path.join(root, 'aside');
  await rename(path.join(folder, 'Verbolt'), aside);
  const b = await computer(t, homes.B, folder, { choose: true });
  await answerTestDeck(b);
  await answerSome(b, 2, 'love');
  await closeAll(b);
  assert.notEqual(await storedProgress(homes.A), await storedProgress(homes.B));
  // Together again: both files in the one folder.
  for (const name of await readdir(aside)) await cp(path.join(aside, name), path.join(folder, 'Verbolt', name));
  for (const home of [homes.A, homes.B]) {
    const learner = await computer(t, home, folder);
    await learner.settings.open();
    assert.equal(await waitMerged(learner), 1);
    await closeAll(learner);
  }
  assert.equal(await storedProgress(homes.A), await storedProgress(homes.B));
  // Every answer was right: each phrase's level counts its answers on both computers; the two
  // of "test", answered on both while apart, count both.
  const merged = JSON.parse(await storedProgress(homes.A));
  const answered = new Map();
  for (const name of await syncFiles(folder)) {
    for (const line of (await readFile(path.join(folder, 'Verbolt', name), 'utf8')).trim().split('\n')) {
      const event = JSON.parse(line);
      if (event.e === 'answer') answered.set(event.k, (answered.get(event.k) ?? 0) + 1);
    }
  }
  assert.equal(answered.size, Object.keys(merged.flash).length);
  assert.deepEqual([answered.get('ser'), answered.get('sou')], [2, 2]);
  for (const [phrase, count] of answered) assert.equal(merged.flash[phrase].lvl, count, phrase);
});

test('a reset on one computer reaches the other; My Words ends as the later change says', async (t) => {
  const { folder, homes } = await twoComputers(t);
  const a = await computer(t, homes.A, folder, { choose: true });
  await a.trainer.study('smalltalk');
  await a.trainer.addToMyWords();
  await a.trainer.flipAndAnswerRight();
  await a.trainer.abortAndConfirm();
  const [phrase] = await a.stored.customList();
  await closeAll(a);

  const b = await computer(t, homes.B, folder, { choose: true });
  assert.deepEqual(await b.stored.customList(), [phrase]);
  await b.words.openFromDeckList();
  await b.words.removeByClick(phrase);
  await closeAll(b);

  const a2 = await computer(t, homes.A, folder);
  await a2.settings.open();
  await waitMerged(a2);
  assert.deepEqual(await a2.stored.customList(), []);
  assert.equal(Object.keys(await a2.stored.wordProgress()).length, 1);
  await a2.settings.askReset();
  await a2.confirm.confirm();
  await a2.decks.waitForCards();
  await closeAll(a2);

  const b2 = await computer(t, homes.B, folder);
  await b2.settings.open();
  await waitMerged(b2);
  assert.deepEqual(await b2.stored.wordProgress(), {});
  // The reset kept B's sync folder: it has to reach every computer.
  assert.equal((await b2.sync.buttons()).length, 2);
});
