// One answer, in any study mode: the phrase graded, the session's lists
// changed by the mode's rule, the progress and session records stored, and
// whoever listens (the streak) told, before the caller draws the next view.

import { gradeAnswer } from './model.js';
import { getTrainerState, saveAnswerState } from './trainer-state.js';

const _answerListeners = new Set();

/**
 * `listener({ state, phrase, replaced })` runs after every stored answer, before the next view
 * is drawn; `replaced` is the phrase's progress record the answer replaced (null if none).
 */
export function onAnswerSaved(listener) {
  _answerListeners.add(listener);
}

/**
 * Grades `phrase` as right or wrong in the running session `state`, applies
 * the mode's session rule (`state.study.recordInSession`) and stores it all.
 * Resolves to whether `state` is still the running session, that is, whether
 * the caller may draw the next view.
 */
export async function answerPhrase(state, phrase, correct) {
  const record = gradeAnswer(state.items[phrase], correct);
  Object.assign(state.items[phrase], record);
  state.study.recordInSession(state, phrase, correct);
  // Both records in one write; the session record only while the session still runs.
  const replaced = await saveAnswerState(state, phrase, record);
  if (getTrainerState() !== state) return false;
  for (const listener of _answerListeners) await listener({ state, phrase, replaced });
  return getTrainerState() === state;
}
