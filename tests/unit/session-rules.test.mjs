import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  buildSession, drawFlashCard, drawWritingCard, dropFromSession, recordFlashAnswer,
  recordWritingAnswer, sessionProgress, sessionRecord, trainerParams, cardFront,
} from '../../interface/trainer/session/session-rules.js';

const items = Object.fromEntries(['a', 'b', 'c', 'd', 'e'].map((k) => [k, { en: k.toUpperCase() }]));
const wordKeys = Object.keys(items);

function session(cards, history = [], ignore = []) {
  return { sessionCards: [...cards], history: [...history], ignore: [...ignore] };
}

// A random source that always returns the given fractions in turn.
function randomOf(...values) {
  let i = 0;
  return () => values[i++ % values.length];
}

test('trainer parameters: limit as a decimal, unknown modes are flash', () => {
  const cases = [
    ['deck=a1', { deck: 'a1', limit: 0, mode: 'flash' }],
    ['deck=a1&limit=20&mode=write&t=9', { deck: 'a1', limit: 20, mode: 'write' }],
    ['deck=a1&limit=abc&mode=other', { deck: 'a1', limit: 0, mode: 'flash' }],
    ['deck=a1&limit=-5', { deck: 'a1', limit: 0, mode: 'flash' }],
    ['limit=10', { deck: null, limit: 10, mode: 'flash' }],
    ['deck=user_custom&limit=010', { deck: 'user_custom', limit: 10, mode: 'flash' }],
  ];
  for (const [query, expected] of cases) assert.deepEqual(trainerParams(new URLSearchParams(query)), expected, query);
});

test('building takes the first phrases of the ranking; resuming keeps the stored order', () => {
  assert.deepEqual(buildSession({ wordKeys, items, limit: 3, saved: null }), session(['a', 'b', 'c']));
  assert.deepEqual(buildSession({ wordKeys, items, limit: 30, saved: {} }).sessionCards, wordKeys);

  const saved = { cardIds: ['e', 'gone', 'a', 'c'], history: ['e'], ignore: ['c'] };
  const resumed = buildSession({ wordKeys, items, limit: 4, saved });
  assert.deepEqual(resumed, session(['e', 'a', 'c'], ['e'], ['c']), 'no re-ranking, vanished phrases dropped');
  assert.deepEqual(sessionProgress(resumed), { remaining: ['a', 'c'], total: 3, done: 1, percent: (1 / 3) * 100 });
  assert.deepEqual(sessionRecord(resumed), { cardIds: ['e', 'a', 'c'], history: ['e'], ignore: ['c'] });
  assert.equal(sessionProgress(session([])).percent, 0);
});

test('the draw holds back recent wrong answers, unless nothing else is left', () => {
  // Two left, both answered wrong: the first of them in card order.
  const both = session(['a', 'b', 'c'], ['a']);
  recordFlashAnswer(both, 'c', false);
  recordFlashAnswer(both, 'b', false);
  assert.equal(drawFlashCard(both, randomOf(0.99)), 'b');

  // Four wrong in a row: the first is available again.
  const four = session(wordKeys);
  for (const key of ['a', 'b', 'c', 'd']) recordFlashAnswer(four, key, false);
  assert.deepEqual(four.ignore, ['b', 'c', 'd']);
  const drawn = new Set(Array.from({ length: 10 }, (_, i) => drawFlashCard(four, randomOf(i / 10))));
  assert.deepEqual([...drawn].sort(), ['a', 'e']);

  // Equal chance over the available phrases, the whole range of the source used.
  const fresh = session(['a', 'b', 'c', 'd']);
  assert.deepEqual([0, 0.25, 0.5, 0.999].map((r) => drawFlashCard(fresh, randomOf(r))), ['a', 'b', 'c', 'd']);
  assert.equal(drawFlashCard(session(['a'], ['a'])), null);
});

test('a phrase answered wrong and later right is in history once', () => {
  const state = session(['a', 'b']);
  recordFlashAnswer(state, 'a', true);
  recordFlashAnswer(state, 'a', false);
  assert.deepEqual([state.history, state.ignore], [[], ['a']]);
  recordFlashAnswer(state, 'a', true);
  recordFlashAnswer(state, 'a', true);
  assert.deepEqual([state.history, state.ignore], [['a'], []]);
  assert.equal(sessionProgress(state).done, 1);
  // The same phrase wrong twice while held back takes two places.
  recordFlashAnswer(state, 'b', false);
  recordFlashAnswer(state, 'b', false);
  assert.deepEqual(state.ignore, ['b', 'b']);
});

test('writing: a wrong phrase moves to the end and may come straight back', () => {
  const state = session(['a', 'b']);
  recordWritingAnswer(state, 'a', false);
  assert.deepEqual(state.sessionCards, ['b', 'a']);
  assert.deepEqual(state.ignore, []);
  recordWritingAnswer(state, 'b', true);
  assert.equal(drawWritingCard(state, randomOf(0)), 'a');
  recordWritingAnswer(state, 'a', true);
  assert.equal(drawWritingCard(state), null);
});

test('a phrase dropped from the session counts nowhere', () => {
  const state = session(['a', 'b'], [], ['a']);
  dropFromSession(state, 'a');
  assert.deepEqual(sessionProgress(state), { remaining: ['b'], total: 1, done: 0, percent: 0 });
  assert.deepEqual(state.ignore, []);
});

test('card fronts fall back to German, then to nothing', () => {
  assert.equal(cardFront({ en: 'Hi', de: 'Hallo' }, 'en'), 'Hi');
  assert.equal(cardFront({ en: '', de: 'Hallo' }, 'en'), 'Hallo');
  assert.equal(cardFront({ fr: 'Salut' }, 'it'), '');
  assert.equal(cardFront(undefined, 'it'), '');
});
