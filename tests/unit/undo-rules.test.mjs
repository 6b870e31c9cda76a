import { test } from 'node:test';
import assert from 'node:assert/strict';
import { answerSnapshot, restoredLists, takeComeBack } from '../../interface/trainer/session/undo-rules.js';
import { drawFlashCard, drawWritingCard, recordFlashAnswer, recordWritingAnswer } from '../../interface/trainer/session/session-rules.js';

const session = () => ({
  items: { a: { lvl: 2, next: 100, de: 'A' }, b: { lvl: 0, next: 0 }, c: {} },
  sessionCards: ['a', 'b', 'c'],
  history: ['c'],
  ignore: ['b'],
});

test('an answer, taken back, leaves the session lists and the phrase\'s values as before it', () => {
  const cases = [
    ['flash right', (state) => recordFlashAnswer(state, 'a', true)],
    ['flash wrong', (state) => recordFlashAnswer(state, 'a', false)],
    ['writing right', (state) => recordWritingAnswer(state, 'a', true)],
    ['writing wrong', (state) => recordWritingAnswer(state, 'a', false)],
  ];
  for (const [name, answer] of cases) {
    const state = session();
    const before = structuredClone({ sessionCards: state.sessionCards, history: state.history, ignore: state.ignore });
    const snapshot = answerSnapshot(state, 'a');
    answer(state);
    Object.assign(state.items.a, { lvl: 9, next: 999 });
    assert.deepEqual(restoredLists(snapshot, state), before, name);
    assert.deepEqual(snapshot.item, { lvl: 2, next: 100 }, name);
  }
});

test('a phrase taken out of the session after the answer stays out when the answer is undone', () => {
  const state = session();
  const snapshot = answerSnapshot(state, 'a');
  recordFlashAnswer(state, 'a', true);
  state.sessionCards = state.sessionCards.filter((key) => key !== 'b');
  state.ignore = state.ignore.filter((key) => key !== 'b');
  assert.deepEqual(restoredLists(snapshot, state), { sessionCards: ['a', 'c'], history: ['c'], ignore: [] });
});

test('the phrase an undo brings back is drawn next, once, in both modes, while it is still to be answered', () => {
  for (const draw of [drawFlashCard, drawWritingCard]) {
    const state = { ...session(), comeBack: 'b' };
    // Held back as a recent wrong answer or not, it comes back first.
    assert.equal(draw(state, () => 0), 'b');
    assert.equal(state.comeBack, null);
    assert.equal(draw(state, () => 0), 'a');
  }
  const done = { ...session(), comeBack: 'c' }; // already answered right: no come-back
  assert.equal(takeComeBack(done, ['a', 'b']), null);
  assert.equal(done.comeBack, null);
  assert.equal(takeComeBack({ comeBack: undefined }, ['a']), null);
});
