// The merge rules: every computer's events in one order, replayed by the grading rules.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { CLOCK_AHEAD_LIMIT_MS, mergeOrder, replayHistory, snapshotContent } from '../../interface/trainer/history/history-merge.js';
import { gradeAnswer, nowSeconds } from '../../interface/trainer/schedule/model.js';

const A = 'aaaaaaaa-1111';
const B = 'bbbbbbbb-2222';
const T0 = Date.UTC(2026, 0, 5, 10);
const MIN = 60_000;

// Events of one computer, numbered in the order given; `t` in minutes after T0.
function computer(c, events) {
  return events.map((event, index) => ({ c, s: index + 1, ...event, t: T0 + event.t * MIN }));
}
const right = (k, t, m = 'flash') => ({ e: 'answer', k, m, ok: true, lvl: 1, next: 0, t });
const wrong = (k, t, m = 'flash') => ({ e: 'answer', k, m, ok: false, lvl: 0, next: 0, t });

const flash = (replayed) => replayed.progress.word_progress ?? {};

// Every order of the files (and of the lines within them) gives the same bytes.
function shuffled(events, seed) {
  const copy = [...events];
  let state = seed;
  for (let i = copy.length - 1; i > 0; i -= 1) {
    state = (state * 1103515245 + 12345) % 2 ** 31;
    const j = state % (i + 1);
    [copy[i], copy[j]] = [copy[j], copy[i]];
  }
  return copy;
}

test('two computers that hold the same events hold byte-equal progress, whatever order they came in', () => {
  const events = [
    ...computer(A, [right('Olá', 0), right('Olá', 2), right('Adeus', 3, 'write'), { e: 'word-add', k: 'Olá', t: 4 }]),
    ...computer(B, [right('Olá', 1), wrong('Bom dia', 2), { e: 'word-add', k: 'Bom dia', t: 3 }, right('Adeus', 5, 'write')]),
  ];
  const expected = JSON.stringify(replayHistory(events));
  for (const seed of [1, 2, 3, 4, 5]) assert.equal(JSON.stringify(replayHistory(shuffled(events, seed))), expected);
  // Copies of files counted once.
  assert.equal(JSON.stringify(replayHistory([...events, ...shuffled(events, 9)])), expected);
});

test('the answers of both computers replay by the grading rules in time order', () => {
  // A answers "Olá" right at 0 and 2, B at 1 (while apart): three right answers in a row.
  const events = [...computer(A, [right('Olá', 0), right('Olá', 2)]), ...computer(B, [right('Olá', 1)])];
  let record = { lvl: 1, next: 0 };
  record = gradeAnswer(record, true, nowSeconds(T0 + 1 * MIN));
  record = gradeAnswer(record, true, nowSeconds(T0 + 2 * MIN));
  assert.deepEqual(flash(replayHistory(events)).Olá, record);
});

test('a phrase answered on both while apart ends as the later answer leaves it', () => {
  const cases = [
    { name: 'wrong later on B', a: [right('Olá', 0), right('Olá', 1)], b: [wrong('Olá', 5)], lvl: 0 },
    { name: 'right later on A', a: [right('Olá', 0), right('Olá', 6)], b: [wrong('Olá', 5)], lvl: 1 },
  ];
  for (const { name, a, b, lvl } of cases) {
    const replayed = flash(replayHistory([...computer(A, a), ...computer(B, b)]));
    assert.equal(replayed.Olá.lvl, lvl, name);
  }
});

test('an undo takes back its own computer\'s latest answer of that phrase and mode', () => {
  const events = computer(A, [
    right('Olá', 0), right('Olá', 1),
    { e: 'undo', k: 'Olá', m: 'flash', lvl: 1, next: 0, t: 2 },
    right('Olá', 1, 'write'),
    { e: 'undo', k: 'Olá', m: 'write', lvl: -1, next: 0, t: 3 },
  ]);
  const replayed = replayHistory(events);
  assert.equal(flash(replayed).Olá.lvl, 1);
  assert.equal(replayed.progress.word_progress_write, undefined);
  // B's answer between A's answer and A's undo stays: the undo takes back A's only.
  const withB = [...computer(A, [right('Adeus', 0), { e: 'undo', k: 'Adeus', m: 'flash', lvl: -1, next: 0, t: 2 }]),
    ...computer(B, [wrong('Adeus', 1)])];
  assert.equal(flash(replayHistory(withB)).Adeus.lvl, 0);
});

test('a reset drops what came before it on every computer, not what came after', () => {
  const events = [
    ...computer(A, [right('Olá', 0), { e: 'word-add', k: 'Olá', t: 0 }, { e: 'reset', t: 3 }, right('Sim', 4)]),
    ...computer(B, [right('Adeus', 1), { e: 'deck-order', order: { a1: 0 }, t: 2 }, right('Não', 5)]),
  ];
  const replayed = replayHistory(events);
  assert.deepEqual(Object.keys(flash(replayed)), ['Sim', 'Não']);
  assert.deepEqual(replayed.words, []);
  assert.equal(replayed.order, null);
});

test('a deck reset clears its phrases in its mode, or in every mode', () => {
  const answered = [right('Olá', 0), right('Olá', 0, 'write'), right('Sim', 0)];
  const cases = [
    { m: 'flash', flashKeys: ['Sim'], write: true },
    { m: 'all', flashKeys: ['Sim'], write: false },
  ];
  for (const { m, flashKeys, write } of cases) {
    const replayed = replayHistory(computer(A, [...answered, { e: 'reset-deck', deck: 'a1', keys: ['Olá'], m, t: 1 }]));
    assert.deepEqual(Object.keys(flash(replayed)), flashKeys, m);
    assert.equal('word_progress_write' in replayed.progress, write, m);
  }
});

test('an import replaces progress, My Words and the deck order at its time', () => {
  const progress = { word_progress: { Obrigado: { lvl: 3, next: 99 } } };
  const events = [
    ...computer(A, [right('Olá', 0), { e: 'import', progress, words: ['Obrigado'], order: { a1: 1 }, t: 2 }]),
    ...computer(B, [right('Adeus', 1), right('Sim', 3)]),
  ];
  const replayed = replayHistory(events);
  assert.deepEqual(Object.keys(flash(replayed)), ['Obrigado', 'Sim']);
  assert.deepEqual(replayed.words, ['Obrigado']);
  assert.deepEqual(replayed.order, { a1: 1 });
});

test('My Words: the later of an add and a remove on two computers decides', () => {
  const cases = [
    { add: 1, remove: 2, kept: false },
    { add: 2, remove: 1, kept: true },
  ];
  for (const { add, remove, kept } of cases) {
    const events = [...computer(A, [{ e: 'word-add', k: 'Olá', t: add }]), ...computer(B, [{ e: 'word-add', k: 'Olá', t: 0 }, { e: 'word-remove', k: 'Olá', t: remove }])];
    assert.equal(replayHistory(events).words.includes('Olá'), kept, `add at ${add}, remove at ${remove}`);
  }
});

test('clock rule: a computer\'s own order holds, and a clock far ahead counts as an hour past the others\' latest', () => {
  // A's clock went back between its two events: they still count in A's order.
  const setBack = [...computer(A, [right('Olá', 10), wrong('Olá', 0)]), ...computer(B, [right('Adeus', 5)])];
  const order = mergeOrder(setBack).map(({ event }) => `${event.c[0]}${event.s}`);
  assert.deepEqual(order, ['b1', 'a1', 'a2']);
  assert.equal(flash(replayHistory(setBack)).Olá.lvl, 0);
  // B's clock a year ahead: its answer counts at an hour after A's latest, and is due by that
  // time, not a year on.
  const year = 365 * 24 * 60;
  const ahead = [...computer(A, [right('Olá', 0), right('Olá', 100)]), ...computer(B, [wrong('Olá', year)])];
  const times = mergeOrder(ahead).map(({ event, at }) => [event.c, at]);
  assert.deepEqual(times.at(-1), [B, T0 + 100 * MIN + CLOCK_AHEAD_LIMIT_MS]);
  assert.deepEqual(flash(replayHistory(ahead)).Olá, gradeAnswer(null, false, nowSeconds(T0 + 100 * MIN + CLOCK_AHEAD_LIMIT_MS)));
  // A clock behind orders its answers earlier: they lose to the others'.
  const behind = [...computer(A, [wrong('Olá', 10)]), ...computer(B, [right('Olá', -60)])];
  assert.equal(flash(replayHistory(behind)).Olá.lvl, 0);
});

test('a snapshot stands for its computer\'s earlier lines and for what it had seen of the others', () => {
  const aEvents = computer(A, [right('Olá', 0), right('Olá', 1)]);
  const bEvents = computer(B, [right('Adeus', 2), wrong('Sim', 3)]);
  const all = [...aEvents, ...bEvents];
  const content = snapshotContent(all);
  assert.deepEqual(content.seen, { [A]: 2, [B]: 2 });
  const snapshot = { c: A, s: 3, t: T0 + 4 * MIN, e: 'snapshot', ...content, daily: {} };
  const later = [...computer(B, [right('Adeus', 2), wrong('Sim', 3), right('Sim', 5)])];
  // A's file now holds only the snapshot; B's file and a stale copy of A's lines alongside.
  const fromSnapshot = replayHistory([snapshot, ...aEvents, ...later]);
  const fromLines = replayHistory([...all, later[2]]);
  assert.deepEqual(fromSnapshot, fromLines);
});

test('an event that a snapshot of another computer did not see is not lost', () => {
  const snapshot = { c: A, s: 2, t: T0 + 4 * MIN, e: 'snapshot', progress: { word_progress: { Olá: { lvl: 2, next: 1 } } }, words: [], order: null, seen: { [A]: 1 } };
  const bEvents = computer(B, [wrong('Adeus', 1)]);
  assert.deepEqual(Object.keys(flash(replayHistory([snapshot, ...bEvents]))).sort(), ['Adeus', 'Olá']);
});
