import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { answerPhrase, onAnswerSaved } from '../../interface/trainer/session/answer.js';
import { recordFlashAnswer, recordWritingAnswer } from '../../interface/trainer/session/session-rules.js';
import { clearTrainerState, setTrainerState } from '../../interface/trainer/session/trainer-state.js';
import { getSessionKey } from '../../interface/store/store.js';
import { clearGlobals, installLocalStorage } from './store-fakes.mjs';

const DOC_KEY = 'vb_app_app_data.json';
let storage;
// What the listener saw of the stored document, and the record it was told the answer
// replaced, once per answer.
let seenByListener = [];
let replacedRecords = [];
onAnswerSaved(({ phrase, replaced }) => {
  seenByListener.push(JSON.parse(storage.getItem(DOC_KEY)));
  replacedRecords.push([phrase, replaced]);
});

beforeEach(() => {
  clearGlobals();
  mock.method(console, 'log', () => {});
  storage = installLocalStorage();
  seenByListener = [];
  replacedRecords = [];
});
afterEach(() => {
  clearTrainerState();
  mock.restoreAll();
  clearGlobals();
});

function session(mode, recordInSession) {
  const state = {
    deckId: 'a1', limit: 2, mode, study: { recordInSession },
    items: { olá: { de: 'hallo' }, sim: { de: 'ja' } },
    sessionCards: ['olá', 'sim'], history: [], ignore: [],
  };
  setTrainerState(state);
  return state;
}

const MODES = [
  { mode: 'flash', member: 'word_progress', rule: recordFlashAnswer },
  { mode: 'write', member: 'word_progress_write', rule: recordWritingAnswer },
];

test('an answer grades the phrase, applies the mode\'s rule, and both records are stored before the listeners run', async () => {
  for (const { mode, member, rule } of MODES) {
    storage = installLocalStorage();
    seenByListener = [];
    replacedRecords = [];
    const state = session(mode, rule);
    assert.equal(await answerPhrase(state, 'olá', true), true);
    assert.equal(state.items.olá.lvl, 1, mode);
    assert.deepEqual(state.history, ['olá'], mode);
    const [stored] = seenByListener;
    assert.deepEqual(Object.keys(stored[member]), ['olá'], mode);
    assert.equal(stored[member].olá.lvl, 1, mode);
    assert.deepEqual(stored[getSessionKey('a1', 2, mode)].history, ['olá'], mode);

    assert.equal(await answerPhrase(state, 'sim', false), true);
    assert.equal(seenByListener.length, 2, mode);
    assert.equal(seenByListener[1][member].sim.lvl, 0, mode);

    // The listeners learn the record each answer replaced (what an undo puts back).
    const first = { ...stored[member].olá };
    assert.equal(await answerPhrase(state, 'olá', true), true);
    assert.deepEqual(replacedRecords.slice(-3), [['olá', null], ['sim', null], ['olá', first]], mode);
    replacedRecords = [];
  }
});

test('an answer whose session was left meanwhile stores no session record and draws nothing further', async () => {
  const state = session('flash', (current) => {
    // The learner aborts while the progress record is being written.
    queueMicrotask(() => clearTrainerState());
    return recordFlashAnswer(current, 'olá', true);
  });
  assert.equal(await answerPhrase(state, 'olá', true), false);
  const stored = JSON.parse(storage.getItem(DOC_KEY));
  assert.equal(stored.word_progress.olá.lvl, 1);
  assert.equal(Object.hasOwn(stored, getSessionKey('a1', 2, 'flash')), false);
  assert.deepEqual(seenByListener, []);
});

test('an answer whose write fails leaves the phrase and the session as before it, and counts once when given again', async () => {
  for (const { mode, member, rule } of MODES) {
    for (const correct of [true, false]) {
      storage = installLocalStorage();
      seenByListener = [];
      const state = session(mode, rule);
      state.items.olá = { de: 'hallo', lvl: 2, next: 5 };
      state.ignore = ['sim'];
      const before = structuredClone({ items: state.items, cards: state.sessionCards, history: state.history, ignore: state.ignore });
      const lists = [state.sessionCards, state.history, state.ignore];
      const full = new Error('QuotaExceededError');
      const setItem = mock.method(storage, 'setItem', () => { throw full; });
      for (let attempt = 0; attempt < 2; attempt += 1) {
        await assert.rejects(answerPhrase(state, 'olá', correct), (error) => error === full);
        assert.deepEqual({ items: state.items, cards: state.sessionCards, history: state.history, ignore: state.ignore }, before, `${mode} ${correct}`);
        assert.ok([state.sessionCards, state.history, state.ignore].every((list, index) => list === lists[index]),
          'the session\'s lists were swapped for others');
      }
      assert.deepEqual(seenByListener, [], 'the listeners heard of an answer that was not saved');
      setItem.mock.restore();
      assert.equal(await answerPhrase(state, 'olá', correct), true);
      assert.equal(storedRecord(member).lvl, correct ? 3 : 0, `${mode} ${correct}: graded more than once`);
    }
  }
});

function storedRecord(member) {
  return JSON.parse(storage.getItem(DOC_KEY))[member].olá;
}
