import { test } from 'node:test';
import assert from 'node:assert/strict';
import { deckDueByMode, deckFigures, phraseStanding, todayFigures } from '../../interface/trainer/schedule/due-figures.js';

const NOW = 1_800_000_000;

test('a phrase\'s standing in a mode', () => {
  const cases = [
    // record, deck item, standing
    [undefined, { lvl: 0, next: 0 }, 'new'],
    [undefined, undefined, 'new'],
    [{ lvl: 0, next: NOW }, { lvl: 0, next: 0 }, 'due'], // answered wrong: due at once, a review
    [{ lvl: 3, next: NOW - 1 }, {}, 'due'],
    [{ lvl: 3, next: NOW + 1 }, {}, 'later'],
    [{ lvl: 5, next: NOW }, {}, 'due'], // due time equal to now is due
    [undefined, { lvl: 2, next: NOW - 10 }, 'due'], // deck file values count when there is no record
    [undefined, { lvl: 2, next: NOW + 10 }, 'later'],
    [{ lvl: 1 }, {}, 'due'], // a missing due time counts as 0
  ];
  for (const [record, item, expected] of cases) {
    const progress = record ? { frase: record } : {};
    assert.equal(phraseStanding('frase', item, progress, NOW), expected, JSON.stringify({ record, item }));
  }
});

test('deck figures per mode, each phrase once', () => {
  const items = { a: {}, b: {}, c: {}, d: {} };
  const flash = { a: { lvl: 1, next: NOW - 60 }, b: { lvl: 4, next: NOW + 600 }, c: { lvl: 0, next: NOW } };
  const write = { b: { lvl: 1, next: NOW } };
  assert.deepEqual(deckFigures(['a', 'b', 'c', 'd', 'a'], items, flash, NOW), { due: 2, new: 1, dueByModel: 3 });
  assert.deepEqual(deckDueByMode(['a', 'b', 'c', 'd'], items, { flash, write }, NOW), { flash: 2, write: 1, listen: 0 });
  assert.deepEqual(deckDueByMode([], {}, { flash, write }, NOW), { flash: 0, write: 0, listen: 0 });
  // Everything answered and scheduled later: nothing due by the model's rule either.
  assert.equal(deckFigures(['b'], items, flash, NOW).dueByModel, 0);
  // My Words: no deck items, only records count.
  assert.deepEqual(deckDueByMode(['a', 'x'], {}, { flash, write }, NOW), { flash: 1, write: 0, listen: 0 });
});

test('listening counts only the phrases with a recording', () => {
  const items = { a: {}, b: {}, c: {} };
  const due = { lvl: 1, next: NOW - 1 };
  const listen = { a: due, b: due, c: due };
  const cases = [
    // phrases with a recording, listening reviews due
    [[], 0],
    [['a'], 1],
    [['a', 'c'], 2],
    [['a', 'b', 'c', 'elsewhere'], 3],
  ];
  for (const [recorded, expected] of cases) {
    assert.equal(deckDueByMode(['a', 'b', 'c'], items, { listen }, NOW, new Set(recorded)).listen, expected, String(recorded));
  }
  // A record of a phrase without a recording (its recording since removed) counts in no mode of that deck.
  assert.deepEqual(deckDueByMode(['a'], items, { listen: { a: due } }, NOW, new Set()), { flash: 0, write: 0, listen: 0 });
});

test('today\'s line over all decks: a shared phrase once, reviews of both modes, new only when new in both', () => {
  const decks = [
    { phrases: ['a', 'b'], items: { a: {}, b: {} } },
    { phrases: ['b', 'c', 'd'], items: { b: {}, c: {}, d: {} } },
  ];
  const cases = [
    [{ flash: {}, write: {} }, { due: 0, new: 4 }],
    [{ flash: { b: { lvl: 0, next: NOW } }, write: {} }, { due: 1, new: 3 }],
    [{ flash: { b: { lvl: 2, next: NOW - 1 } }, write: { b: { lvl: 1, next: NOW } } }, { due: 2, new: 3 }],
    [{ flash: { a: { lvl: 3, next: NOW + 1 } }, write: { c: { lvl: 1, next: NOW + 1 } } }, { due: 0, new: 2 }],
    [{ flash: {} }, { due: 0, new: 4 }], // a mode without a map
  ];
  for (const [progress, expected] of cases) assert.deepEqual(todayFigures(decks, progress, NOW), expected, JSON.stringify(progress));
  assert.deepEqual(todayFigures([], { flash: {}, write: {} }, NOW), { due: 0, new: 0 });
});

test('today\'s line with listening: its reviews count, and a recorded phrase is new only when new there too', () => {
  const decks = [{ phrases: ['a', 'b', 'c'], items: { a: {}, b: {}, c: {} } }];
  const recorded = new Set(['a', 'b']);
  const due = { lvl: 1, next: NOW - 1 };
  const later = { lvl: 1, next: NOW + 1 };
  const cases = [
    [{ flash: {}, write: {}, listen: {} }, { due: 0, new: 3 }],
    [{ listen: { a: due } }, { due: 1, new: 2 }],
    [{ listen: { a: later } }, { due: 0, new: 2 }],
    // Phrase c has no recording: a listening record of it is not counted.
    [{ listen: { c: due } }, { due: 0, new: 3 }],
    [{ flash: { a: due }, write: { a: due }, listen: { a: due, b: due } }, { due: 4, new: 1 }],
  ];
  for (const [progress, expected] of cases) {
    assert.deepEqual(todayFigures(decks, progress, NOW, recorded), expected, JSON.stringify(progress));
  }
});
