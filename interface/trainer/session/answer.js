// One answer, in any study mode: the phrase graded, the session's lists
// changed by the mode's rule, the progress and session records stored, and
// whoever listens (the streak) told, before the caller draws the next view.

import { historyClock } from '../../store/history/history-log.js';
import { gradeAnswer, nowSeconds } from '../schedule/model.js';
import { getTrainerState, saveAnswerState } from './trainer-state.js';

const _answerListeners = new Set();

/**
 * `listener({ state, phrase, replaced })` runs after every stored answer, before the next view
 * is drawn; `replaced` is the phrase's progress record the answer replaced (null if none).
 */
export function onAnswerSaved(listener) {
  _answerListeners.add(listener);
}

// What an answer changes in memory, to put back when its write fails.
function beforeAnswer(state, phrase) {
  const item = state.items[phrase];
  const kept = { sessionCards: state.sessionCards, history: state.history, ignore: state.ignore };
  const lists = { sessionCards: [...kept.sessionCards], history: [...kept.history], ignore: [...kept.ignore] };
  const values = Object.fromEntries(['lvl', 'next'].filter((name) => Object.hasOwn(item, name)).map((name) => [name, item[name]]));
  return () => {
    delete item.lvl;
    delete item.next;
    Object.assign(item, values);
    // The same arrays, refilled: views may hold them.
    for (const [name, list] of Object.entries(kept)) {
      list.splice(0, list.length, ...lists[name]);
      state[name] = list;
    }
  };
}

/**
 * Grades `phrase` as right or wrong in the running session `state`, applies
 * the mode's session rule (`state.study.recordInSession`) and stores it all.
 * Resolves to whether `state` is still the running session, that is, whether
 * the caller may draw the next view. An answer counts once it is on disk: when
 * the write fails, the phrase and the session are as before it and the
 * failure reaches the caller, so the same answer can be given again.
 */
export async function answerPhrase(state, phrase, correct) {
  const undo = beforeAnswer(state, phrase);
  // Graded at the time the history records it at, so replaying the history grades the same.
  const at = historyClock();
  const record = gradeAnswer(state.items[phrase], correct, nowSeconds(at));
  Object.assign(state.items[phrase], record);
  state.study.recordInSession(state, phrase, correct);
  let replaced;
  try {
    // Both records in one write; the session record only while the session still runs.
    replaced = await saveAnswerState(state, phrase, record, at);
  } catch (error) {
    undo();
    throw error;
  }
  if (getTrainerState() !== state) return false;
  for (const listener of _answerListeners) await listener({ state, phrase, replaced });
  return getTrainerState() === state;
}
