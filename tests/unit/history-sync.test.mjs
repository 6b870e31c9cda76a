// The history at start in a program without a sync folder: a long history is compacted into one
// snapshot that stands for it, and the stored progress stays what it was.
import { test, mock } from 'node:test';
import assert from 'node:assert/strict';

import { historyLine, parseHistoryText } from '../../interface/store/history/history-lines.js';
import { replayHistory } from '../../interface/trainer/history/history-merge.js';
import { COMPACT_AFTER_LINES, startHistorySync } from '../../interface/trainer/history/history-sync.js';
import { installLocalStorage, installSchemeHost } from './store-fakes.mjs';

const C = 'aaaaaaaa-1111-4000-8000-000000000001';
// Recent: a snapshot keeps the counts of the last days only.
const T0 = Date.now() - 3 * 86_400_000;

test('a history longer than the compaction limit becomes one snapshot at start, standing for all of it', async () => {
  mock.method(console, 'log', () => {});
  installLocalStorage();
  const events = [{ c: C, s: 1, t: T0, e: 'snapshot', progress: {}, words: [], order: null, daily: {} }];
  for (let i = 0; events.length <= COMPACT_AFTER_LINES + 10; i += 1) {
    const t = T0 + i * 60_000;
    events.push({ c: C, s: events.length + 1, t, e: 'answer', k: `frase ${i % 40}`, m: i % 2 ? 'write' : 'flash', ok: i % 3 !== 0, lvl: i % 3 ? 1 : 0, next: Math.floor(t / 1000) });
  }
  const replayed = replayHistory(events);
  const document = { word_progress: replayed.progress.word_progress, word_progress_write: replayed.progress.word_progress_write };
  const host = installSchemeHost({
    files: {
      'computer-id': `${C}\n`,
      'history.jsonl': events.map(historyLine).join(''),
      'app_data.json': JSON.stringify(document),
      'user_custom.json': '[]',
    },
  });
  await startHistorySync();
  const left = parseHistoryText(host.files.get('history.jsonl'), { computer: C }).events;
  assert.equal(left.length, 1);
  assert.equal(left[0].e, 'snapshot');
  assert.equal(left[0].s, events.length + 1);
  assert.deepEqual(replayHistory(left), replayed);
  const counted = Object.values(left[0].daily).flatMap((modes) => Object.values(modes)).flatMap((counts) => Object.values(counts));
  assert.equal(counted.reduce((sum, count) => sum + count, 0), events.length - 1);
  assert.deepEqual(JSON.parse(host.files.get('app_data.json')), document);
});
