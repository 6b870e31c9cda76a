import { test } from 'node:test';
import assert from 'node:assert/strict';
import { dueReviews, reviewCounts } from '../../interface/trainer/review/review-rules.js';

const NOW = 1_000_000;

test('a review takes the answered phrases whose time has come, longest overdue first', () => {
  const cases = [
    ['nothing recorded: new phrases wait for the ordinary sessions', ['a', 'b'], {}, []],
    ['due now and overdue, oldest first', ['a', 'b', 'c'], { a: { lvl: 2, next: NOW }, b: { lvl: 1, next: NOW - 50 }, c: { lvl: 3, next: NOW - 10 } }, ['b', 'c', 'a']],
    ['not yet due stays out', ['a', 'b'], { a: { lvl: 2, next: NOW + 1 }, b: { lvl: 0, next: NOW - 1 } }, ['b']],
    ['equal times keep the deck order', ['c', 'a', 'b'], { a: { lvl: 1, next: 5 }, b: { lvl: 1, next: 5 }, c: { lvl: 1, next: 5 } }, ['c', 'a', 'b']],
    ['a record without a time is not due', ['a', 'b'], { a: { lvl: 1 }, b: { lvl: 1, next: 'x' } }, []],
    ['a phrase twice in the deck counts once', ['a', 'a'], { a: { lvl: 1, next: 1 } }, ['a']],
    ['records of phrases not in the deck do not count', ['a'], { z: { lvl: 1, next: 1 } }, []],
    ['inherited names are no records', ['constructor'], {}, []],
  ];
  for (const [name, phrases, progress, expected] of cases) assert.deepEqual(dueReviews(phrases, progress, NOW), expected, name);
});

test('the review counts: the usual ones below the due number, then all of them', () => {
  const cases = [
    [0, []],
    [4, [4]],
    [10, [10]],
    [12, [10, 12]],
    [45, [10, 20, 30, 45]],
  ];
  for (const [due, expected] of cases) assert.deepEqual(reviewCounts(due, [10, 20, 30]), expected, String(due));
});
