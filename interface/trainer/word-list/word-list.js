// The flip card's buttons of the personal word list: save the phrase on
// screen, or, in My Words itself, take it off the list and out of the session.

import { showConfirm } from '../../ui/confirm.js';
import { __, fillIn } from '../../ui/i18n.js';
import { ListNeedsNewStart } from '../../store/data-faults.js';
import { addCustomPhrase, removeCustomPhrase } from '../../store/store.js';
import { dropFromSession } from '../session/session-rules.js';
import { getTrainerState, saveSessionState, trainerContainer } from '../session/trainer-state.js';

// A list file that holds no list is replaced only once the learner agrees, its text kept aside.
async function addOverUnreadableList(phrase) {
  try {
    return await addCustomPhrase(phrase);
  } catch (error) {
    if (!(error instanceof ListNeedsNewStart)) throw error;
    if (!(await showConfirm(fillIn(__('data.list_new_confirm'), { file: error.file, copy: error.copy })))) return false;
    return addCustomPhrase(phrase, { keepAs: error.copy });
  }
}

export async function addToCustomList(event) {
  // The button sits on the card, which must not turn.
  event?.stopPropagation?.();
  const state = getTrainerState();
  const phrase = state?.currentWord;
  if (!phrase) return;
  try {
    if (!(await addOverUnreadableList(phrase))) return;
    // The card may have moved on while the list was saved.
    if (state.currentWord === phrase) {
      trainerContainer()?.querySelector('#flashcard .bookmark-btn:not(.remove-btn)')?.remove();
    }
  } catch (error) {
    console.error('addToCustomList failed:', error);
  }
}

export async function removeFromCustomList(event) {
  event?.stopPropagation?.();
  const state = getTrainerState();
  const phrase = state?.currentWord;
  if (!phrase) return;
  try {
    if (!(await removeCustomPhrase(phrase))) return;
    if (getTrainerState() !== state) return;
    dropFromSession(state, phrase);
    await saveSessionState(state);
    if (getTrainerState() !== state) return;
    await state.study.render();
  } catch (error) {
    console.error('removeFromCustomList failed:', error);
  }
}
