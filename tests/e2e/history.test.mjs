// This computer's history across starts of the real program: old data starts a history from
// what it holds; a kill between an answer's history line and its state write is put right at
// the next start; progress changed outside the program is kept.

import assert from 'node:assert/strict';
import { appendFile, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { startLearner } from './pages.mjs';

const APP_DIR = 'com.verbolt.desktop';
const NOW = Math.floor(Date.now() / 1000);

async function historyLines(home) {
  return (await readFile(path.join(home, APP_DIR, 'history.jsonl'), 'utf8')).trim().split('\n').map((line) => JSON.parse(line));
}

async function storedDocument(home) {
  return JSON.parse(await readFile(path.join(home, APP_DIR, 'app_data.json'), 'utf8'));
}

// The program on `home` until its history has started (its computer id is on disk).
async function programOn(t, home) {
  const learner = await startLearner(t, { dataHome: home });
  await learner.browser.waitUntil(() => readFile(path.join(home, APP_DIR, 'history.jsonl'), 'utf8').then((text) => text.endsWith('\n'), () => false),
    { timeoutMsg: 'the history did not start' });
  await learner.decks.waitForCards();
  return learner;
}

test('the history starts from old data, puts right a kill after its line, and keeps outside edits', async (t) => {
  const root = await mkdtemp(path.join(tmpdir(), 'verbolt-history-'));
  t.after(() => rm(root, { recursive: true, force: true }));
  const home = path.join(root, 'data');
  await mkdir(path.join(home, APP_DIR), { recursive: true });
  const oldData = { word_progress: { 'Bom dia': { lvl: 4, next: NOW + 3600 } }, vb_deck_order: { smalltalk: 0, love: 1 } };
  await writeFile(path.join(home, APP_DIR, 'app_data.json'), JSON.stringify(oldData));

  // Old data: the history begins with a snapshot of it, and the data is left as it was.
  const first = await programOn(t, home);
  await first.trainer.study('smalltalk');
  await first.trainer.flipAndAnswerRight();
  await first.trainer.abortAndConfirm();
  await first.app.close();
  const lines = await historyLines(home);
  assert.equal(lines[0].e, 'snapshot');
  assert.deepEqual(lines[0].progress, { word_progress: oldData.word_progress });
  assert.deepEqual(lines.slice(1).map((line) => line.e), ['answer']);
  const afterAnswer = await storedDocument(home);
  assert.deepEqual(afterAnswer.word_progress[lines[1].k], { lvl: lines[1].lvl, next: lines[1].next });

  // Killed after the history's line of an answer, before its state write.
  const last = lines.at(-1);
  const lost = { ...last, s: last.s + 1, t: last.t + 2000, k: 'Até amanhã', ok: false, lvl: 0, next: Math.floor((last.t + 2000) / 1000) };
  await appendFile(path.join(home, APP_DIR, 'history.jsonl'), `${JSON.stringify(lost)}\n`);
  const second = await programOn(t, home);
  await second.browser.waitUntil(async () => Boolean((await second.stored.wordProgress())['Até amanhã']),
    { timeoutMsg: 'the answer in the history did not reach the progress' });
  assert.deepEqual((await second.stored.wordProgress())['Até amanhã'], { lvl: 0, next: lost.next });
  await second.app.close();

  // Changed outside the program: the change is kept, and a snapshot of it goes into the history.
  const edited = await storedDocument(home);
  edited.word_progress['Bom dia'] = { lvl: 1, next: NOW };
  await writeFile(path.join(home, APP_DIR, 'app_data.json'), JSON.stringify(edited));
  const third = await programOn(t, home);
  await third.browser.waitUntil(async () => (await historyLines(home)).at(-1).e === 'snapshot', { timeoutMsg: 'no snapshot of the edit' });
  assert.deepEqual((await third.stored.wordProgress())['Bom dia'], { lvl: 1, next: NOW });
  assert.deepEqual((await historyLines(home)).at(-1).progress.word_progress, edited.word_progress);
});
