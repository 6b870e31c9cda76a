// This computer's answer history as readHistoryEvents reads it from the data directory.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { readHistoryEvents } from '../../interface/store/history/history-events.js';
import { clearGlobals, installSchemeHost } from './store-fakes.mjs';

afterEach(clearGlobals);

const C = 'laptop-0001';
const line = (value) => `${JSON.stringify(value)}\n`;
const event = (s, t, more = {}) => ({ c: C, s, t, e: 'answer', k: 'olá', m: 'flash', ok: true, lvl: 1, next: 60, ...more });

test('no history file: no events', async () => {
  installSchemeHost();
  assert.deepEqual(await readHistoryEvents(), []);
});

test('every complete, well-formed line is an event; the rest is left out', async () => {
  const good = [event(1, 1000), event(2, 2000, { e: 'undo' }), event(3, 3000, { e: 'something-new', extra: [1] })];
  const text = [
    line(good[0]),
    'not json\n',
    line([1, 2]),
    line({ ...event(4, 3500), c: 'UPPER-CASE' }),
    line({ ...event(4, 3500), c: 'short' }),
    line({ ...event(4, 3500), s: 0 }),
    line({ ...event(4, 3500), s: 1.5 }),
    line({ ...event(4, 3500), t: -1 }),
    line({ ...event(4, 3500), t: '3500' }),
    line({ ...event(4, 3500), e: '' }),
    '\n',
    line(good[1]),
    // A repeated sequence number is the same event again, not a new one.
    line({ ...good[1], t: 9999 }),
    line(good[2]),
    // The last line is still being written.
    JSON.stringify(event(5, 5000)),
  ].join('');
  installSchemeHost({ files: { 'history.jsonl': text } });
  assert.deepEqual(await readHistoryEvents(), good);
});

test('events come in merge order: time, then computer, then sequence number', async () => {
  const other = 'desktop-0002';
  const lines = [event(1, 3000), event(2, 1000), { ...event(1, 1000), c: other }, event(3, 1000)];
  installSchemeHost({ files: { 'history.jsonl': lines.map(line).join('') } });
  const order = (await readHistoryEvents()).map(({ c, s, t }) => `${t}/${c}/${s}`);
  assert.deepEqual(order, [`1000/${other}/1`, `1000/${C}/2`, `1000/${C}/3`, `3000/${C}/1`]);
});

test('a history file that is there but cannot be read is an error, not an empty history', async () => {
  const refused = new Error('read: stream did not contain valid UTF-8');
  installSchemeHost({ unreadable: { 'history.jsonl': refused } });
  await assert.rejects(readHistoryEvents(), refused);
});

test('a history file unchanged since the last read is not sent again; a changed one is read afresh', async () => {
  const host = installSchemeHost({ files: { 'history.jsonl': line(event(1, 1000)) } });
  const first = await readHistoryEvents();
  const again = await readHistoryEvents();
  assert.deepEqual(again, first);
  host.writeOutside('history.jsonl', line(event(1, 1000)) + line(event(2, 2000)));
  assert.deepEqual((await readHistoryEvents()).map((each) => each.s), [1, 2]);
  assert.deepEqual(host.requests.map((request) => request.answer), ['whole', 'unchanged', 'whole']);
  // What a caller does to the list it got does not reach the next caller's.
  const mine = await readHistoryEvents();
  mine.length = 0;
  assert.equal((await readHistoryEvents()).length, 2);
});
