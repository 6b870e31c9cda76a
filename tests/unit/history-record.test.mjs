// Every change the learner makes to progress goes into this computer's history, and the store's
// state is what the history replays to.
import { test, before, mock } from 'node:test';
import assert from 'node:assert/strict';

import {
  addCustomPhrase, loadProgressState, removeCustomPhrase, replaceAllData, resetAllProgress,
  restoreAnswer, saveAnswer, saveDeckOrder,
} from '../../interface/store/store.js';
import { historyComputer, startHistory } from '../../interface/store/history/history-log.js';
import { readHistoryEvents } from '../../interface/store/history/history-events.js';
import { COMPUTER_ID, parseHistoryText } from '../../interface/store/history/history-lines.js';
import { replayHistory } from '../../interface/trainer/history/history-merge.js';
import { installLocalStorage, installSchemeHost } from './store-fakes.mjs';

let host;
const OLD_DATA = { word_progress: { Sim: { lvl: 3, next: 500 } }, vb_deck_order: { a1: 0 } };

before(async () => {
  mock.method(console, 'log', () => {});
  installLocalStorage();
  host = installSchemeHost({ files: { 'app_data.json': JSON.stringify(OLD_DATA), 'user_custom.json': '["Sim"]' } });
  await startHistory(loadProgressState);
});

const events = () => parseHistoryText(host.files.get('history.jsonl'), { computer: historyComputer() }).events;

test('old data without a history starts one with a snapshot of what it holds, under an id kept on disk', () => {
  assert.match(historyComputer(), COMPUTER_ID);
  assert.equal(host.files.get('computer-id').trim(), historyComputer());
  const [snapshot] = events();
  assert.equal(snapshot.e, 'snapshot');
  assert.deepEqual({ progress: snapshot.progress, words: snapshot.words, order: snapshot.order },
    { progress: { word_progress: OLD_DATA.word_progress }, words: ['Sim'], order: OLD_DATA.vb_deck_order });
});

test('each store operation appends its event, before it counts as saved, and the state is the replay', async () => {
  const steps = [
    ['answer', () => saveAnswer('Olá', 1, 160, 'flash', null, Date.UTC(2026, 0, 5) + 100)],
    ['answer', () => saveAnswer('Olá', 0, 200, 'write', null)],
    ['undo', () => restoreAnswer('Olá', null, 'write', null)],
    ['word-add', () => addCustomPhrase('Olá')],
    ['word-remove', () => removeCustomPhrase('Sim')],
    ['deck-order', () => saveDeckOrder({ a1: 1, love: 0 })],
  ];
  for (const [kind, step] of steps) {
    const before = events().length;
    await step();
    const added = events().slice(before);
    assert.deepEqual(added.map((event) => event.e), [kind]);
    assert.equal(added[0].s, events()[before - 1].s + 1);
    assert.deepEqual(replayHistory(events()), await loadProgressState(), `after ${kind}`);
  }
  const [answer] = events().filter((event) => event.e === 'answer');
  assert.deepEqual({ ok: answer.ok, lvl: answer.lvl, next: answer.next, m: answer.m }, { ok: true, lvl: 1, next: 160, m: 'flash' });
});

test('an import and the total reset go into the history as what they leave', async () => {
  const imported = { word_progress: { Adeus: { lvl: 2, next: 9 } }, word_progress_write: { Adeus: { lvl: 1, next: 8 } }, vb_session: 1 };
  await replaceAllData(imported, ['Adeus']);
  assert.equal(events().at(-1).e, 'import');
  assert.deepEqual(replayHistory(events()), await loadProgressState());
  await resetAllProgress();
  assert.equal(events().at(-1).e, 'reset');
  assert.deepEqual(replayHistory(events()), { progress: {}, words: [], order: null });
  assert.deepEqual(await loadProgressState(), { progress: {}, words: [], order: null });
});

test('an event that cannot be written fails the operation', async () => {
  host.failWrites = new Error('write: No space left on device (os error 28)');
  await assert.rejects(saveAnswer('Bom dia', 1, 60, 'flash', null), /No space left/);
  host.failWrites = null;
});

test('the events read for the statistics are this computer\'s and the merged ones, once each, in merge order', async () => {
  const other = 'bbbbbbbb-2222';
  const merged = [
    { c: other, s: 2, t: Date.UTC(2026, 0, 5) + 50, e: 'word-add', k: 'Sim' },
    { c: other, s: 1, t: Date.UTC(2026, 0, 5) + 50, e: 'reset' },
  ];
  host.writeOutside('history-others.jsonl', [...merged, merged[0]].map((event) => `${JSON.stringify(event)}\n`).join(''));
  const read = await readHistoryEvents();
  assert.equal(read.length, events().length + 2);
  const order = (a, b) => a.t - b.t || (a.c < b.c ? -1 : a.c > b.c ? 1 : 0) || a.s - b.s;
  assert.deepEqual(read, [...read].sort(order));
});
