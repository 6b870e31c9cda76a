import { test } from 'node:test';
import assert from 'node:assert/strict';
import { masteryPercent, ringDashArray, orderSummaries } from '../../interface/content/deck-list/deck-summary.js';

test('mastery counts levels of 5 and above, records first, halves rounded up', () => {
  const phrases = ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'];
  const items = Object.fromEntries(phrases.map((p) => [p, { lvl: 0 }]));
  assert.equal(masteryPercent(phrases, items, { a: { lvl: 5 } }), 13, '1 of 8 is 12.5 %');
  assert.equal(masteryPercent(phrases, { ...items, b: { lvl: 7 } }, { a: { lvl: 6 } }), 25, 'deck item levels count');
  assert.equal(masteryPercent(['a'], { a: { lvl: 9 } }, { a: { lvl: 0 } }), 0, 'a record wins over the item');
  assert.equal(masteryPercent([], {}, {}), 0);
  assert.equal(masteryPercent(['a', 'b', 'c'], {}, { a: { lvl: 5 }, b: { lvl: 5 } }), 67);
});

test('ring dash pattern has one decimal', () => {
  assert.equal(ringDashArray(50), '48.7 97.4');
  assert.equal(ringDashArray(0), '0.0 97.4');
  assert.equal(ringDashArray(100), '97.4 97.4');
  assert.equal(ringDashArray(13), '12.7 97.4');
});

const catalogue = [
  { deckId: 'smalltalk', sort: 1 }, { deckId: 'eu_pt_check', sort: 1 }, { deckId: 'a1', sort: 3 },
  { deckId: 'test', sort: 4 }, { deckId: 'compras', sort: 5 }, { deckId: 'love', sort: 7 },
  { deckId: 'user_custom', sort: -1 },
].map((s, position) => ({ ...s, position }));
const ids = (list) => list.map((s) => s.deckId);

test('without a saved order: by sort value, ties in catalogue order', () => {
  assert.deepEqual(ids(orderSummaries(catalogue, {})),
    ['user_custom', 'smalltalk', 'eu_pt_check', 'a1', 'test', 'compras', 'love']);
});

test('a saved position and an unsaved sort value tie by catalogue order', () => {
  const order = { user_custom: 0, love: 1, smalltalk: 2, eu_pt_check: 3, compras: 5 };
  // a1 (sort 3, unsaved) ties with eu_pt_check (saved at 3): eu_pt_check is earlier in the catalogue.
  assert.deepEqual(ids(orderSummaries(catalogue, order)),
    ['user_custom', 'love', 'smalltalk', 'eu_pt_check', 'a1', 'test', 'compras']);
});

test('My Words stays first whatever the map says', () => {
  const order = { smalltalk: 0, a1: 1, user_custom: 6 };
  assert.equal(ids(orderSummaries(catalogue, order))[0], 'user_custom');
});
