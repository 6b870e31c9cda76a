// History lines: what a file's text gives, line by line, and what it refuses.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { historyLine, parseHistoryText } from '../../interface/store/history/history-lines.js';
import { computerOfSyncFile } from '../../interface/store/history/sync-file-names.js';
import { dailyCounts } from '../../interface/trainer/history/history-daily.js';

const C = 'aaaaaaaa-1111';
const T = Date.UTC(2026, 0, 5, 10);
const answer = { c: C, s: 1, t: T, e: 'answer', k: 'Olá', m: 'flash', ok: true, lvl: 1, next: 60 };

test('a written line reads back as the event it was made of', () => {
  const events = [answer, { c: C, s: 2, t: T, e: 'reset' }, { c: C, s: 3, t: T, e: 'deck-order', order: { a1: 0 } }];
  assert.deepEqual(parseHistoryText(events.map(historyLine).join('')), { events, refused: [], incomplete: false });
});

test('a last line still being written is left for later, not refused', () => {
  const text = historyLine(answer) + historyLine({ ...answer, s: 2 }).slice(0, 20);
  const parsed = parseHistoryText(text);
  assert.equal(parsed.events.length, 1);
  assert.deepEqual(parsed.refused, []);
  assert.equal(parsed.incomplete, true);
});

test('bad lines are refused one by one with the reason; the lines around them count', () => {
  const bad = [
    ['not json', 'not JSON'],
    ['[1,2]', 'not a JSON object'],
    [JSON.stringify({ ...answer, c: 'X' }), 'computer id'],
    [JSON.stringify({ ...answer, s: 0 }), 'sequence number'],
    [JSON.stringify({ ...answer, t: 12 }), 'time'],
    [JSON.stringify({ ...answer, e: 'explode' }), 'unknown kind'],
    [JSON.stringify({ ...answer, lvl: 'high' }), 'malformed'],
    [JSON.stringify({ ...answer, k: '__proto__' }), 'malformed'],
    [JSON.stringify({ c: C, s: 1, t: T, e: 'import', progress: { word_progress: { x: { lvl: -3, next: 0 } } }, words: [], order: null }), 'malformed'],
    [JSON.stringify({ ...answer, c: 'bbbbbbbb-2222' }), 'another computer'],
  ];
  const text = [historyLine(answer), ...bad.map(([line]) => `${line}\n`), historyLine({ ...answer, s: 2 })].join('');
  const parsed = parseHistoryText(text, { computer: C });
  assert.deepEqual(parsed.events.map((event) => event.s), [1, 2]);
  assert.equal(parsed.refused.length, bad.length);
  parsed.refused.forEach(({ line, reason }, index) => {
    assert.equal(line, index + 2);
    assert.match(reason, new RegExp(bad[index][1]));
  });
});

test('files in the sync folder: the computer each belongs to, or none', () => {
  const cases = [
    [`${C}.jsonl`, C],
    [`${C}.sync-conflict-20260105-101500-ABCDEFG.jsonl`, C],
    [`${C} (Laptop's conflicted copy 2026-01-05).jsonl`, C],
    [`${C} (conflicted copy 2026-01-05 101500).jsonl`, C],
    [`${C}.jsonl~`, C],
    [`.syncthing.${C}.jsonl.tmp`, null],
    [`${C}.jsonl.part`, null],
    [`~$${C}.jsonl`, null],
    ['notes.txt', null],
    ['Short.jsonl', null],
    ['..jsonl', null],
  ];
  for (const [name, computer] of cases) assert.equal(computerOfSyncFile(name), computer, name);
});

test('a snapshot\'s daily counts add its answers per UTC day, an undone one taken off, old days dropped', () => {
  const day = 86_400_000;
  const events = [
    answer,
    { ...answer, s: 2, t: T + day },
    { ...answer, s: 3, t: T + day },
    { c: C, s: 4, t: T + day, e: 'undo', k: 'Olá', m: 'flash', lvl: 1, next: 0 },
    { ...answer, s: 5, c: 'bbbbbbbb-2222' },
  ];
  const earlier = { '2025-01-01': { flash: { Sim: 1 } }, '2026-01-05': { flash: { Olá: 2 } } };
  assert.deepEqual(dailyCounts(earlier, events, C, T + day), {
    '2026-01-05': { flash: { Olá: 3 } },
    '2026-01-06': { flash: { Olá: 1 } },
  });
});
