import { normalizeMode } from '../../interface/store/study-mode.js';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  INTERVALS, gradeAnswer, mergeProgress, rankForStudy, categorize, levelOf, nowSeconds,
} from '../../interface/trainer/schedule/model.js';

const NOW = 1_800_000_000;

test('grading follows the interval table', () => {
  const cases = [
    { name: 'new phrase right', before: undefined, correct: true, after: { lvl: 1, next: NOW + 60 } },
    { name: 'level 4 right becomes mastered', before: { lvl: 4, next: 5 }, correct: true, after: { lvl: 5, next: NOW + 1209600 } },
    { name: 'level 5 right keeps climbing', before: { lvl: 5, next: 5 }, correct: true, after: { lvl: 6, next: NOW + 1209600 } },
    { name: 'level 3 wrong is new and due now', before: { lvl: 3, next: NOW + 999 }, correct: false, after: { lvl: 0, next: NOW } },
    { name: 'missing level counts as 0', before: { next: 7 }, correct: true, after: { lvl: 1, next: NOW + 60 } },
  ];
  for (const c of cases) assert.deepEqual(gradeAnswer(c.before, c.correct, NOW), c.after, c.name);
  assert.deepEqual(INTERVALS, [0, 60, 600, 86400, 345600, 1209600]);
});

test('a wrong answer is counted as new and as due', () => {
  const record = gradeAnswer({ lvl: 3, next: NOW + 50 }, false, NOW);
  assert.deepEqual(categorize(record, NOW), { isNew: true, inProgress: false, learned: false, due: true });
  assert.deepEqual(categorize({ lvl: 6, next: NOW + 1 }, NOW), { isNew: false, inProgress: false, learned: true, due: false });
  assert.deepEqual(categorize({ lvl: 2, next: 0 }, NOW), { isNew: false, inProgress: true, learned: false, due: true });
});

test('times are whole seconds and any mode but write and listen is flash', () => {
  assert.equal(nowSeconds(1_700_000_000_999), 1_700_000_000);
  assert.deepEqual(['flash', undefined, 'WRITE', 'x', 'write'].map(normalizeMode), ['flash', 'flash', 'flash', 'flash', 'write']);
  // Only the exact value leaves the rule; near misses are flip cards.
  assert.deepEqual(['listen', 'LISTEN', 'Listen', 'listening', ' listen', 'listen ', ['listen'], null].map(normalizeMode),
    ['listen', 'flash', 'flash', 'flash', 'flash', 'flash', 'flash', 'flash']);
});

test('merge lays records over items, a level-0 record included, and keeps deck order', () => {
  const items = { b: { en: 'B', lvl: 2, next: 9 }, a: { en: 'A' }, c: { en: 'C', lvl: 1, next: 3 } };
  const progress = { a: { lvl: 4, next: 100 }, c: { lvl: 0, next: 0 } };
  const merged = mergeProgress(items, progress);
  assert.deepEqual(Object.keys(merged), ['b', 'a', 'c']);
  assert.deepEqual(merged.a, { en: 'A', lvl: 4, next: 100 });
  assert.deepEqual(merged.c, { en: 'C', lvl: 0, next: 0 });
  assert.deepEqual(merged.b, items.b);
  assert.notEqual(merged.b, items.b, 'items are copied, not shared');
});

test('a phrase shared by two decks shows its flash record in both, write untouched', () => {
  const flash = { 'A conta, por favor.': { lvl: 5, next: NOW } };
  const write = {};
  const smalltalk = { 'A conta, por favor.': { lvl: 0, next: 0 }, 'Como está?': {} };
  const compras = { 'Quanto custa?': {}, 'A conta, por favor.': { lvl: 0, next: 0 } };
  assert.equal(levelOf('A conta, por favor.', smalltalk['A conta, por favor.'], flash), 5);
  assert.equal(mergeProgress(compras, flash)['A conta, por favor.'].lvl, 5);
  assert.equal(mergeProgress(compras, write)['A conta, por favor.'].lvl, 0);
});

test('ranking: 30 phrases with 5 due, longest due first, then the soonest due', () => {
  const items = {};
  const keys = [];
  for (let i = 0; i < 30; i += 1) {
    const key = `p${i}`;
    keys.push(key);
    // Phrases 10..14 are overdue (p14 longest), the rest fall due later (p29 soonest).
    items[key] = i >= 10 && i < 15 ? { lvl: 2, next: NOW - i * 100 } : { lvl: 3, next: NOW + 10_000 - i };
  }
  const session = rankForStudy(keys, items).slice(0, 10);
  assert.deepEqual(session, ['p14', 'p13', 'p12', 'p11', 'p10', 'p29', 'p28', 'p27', 'p26', 'p25']);
});

test('equal due times keep the deck order (stable)', () => {
  const keys = ['z', 'y', 'x', 'w'];
  const items = { z: { next: 0 }, y: {}, x: { next: 5 }, w: { next: 0 } };
  assert.deepEqual(rankForStudy(keys, items), ['z', 'y', 'w', 'x']);
});
