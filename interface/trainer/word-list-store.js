// Taking a phrase off the personal word list, the one way both the My Words list screen and
// the flip card's remove button do it: the list is read afresh, the phrase's first entry goes,
// the list is saved. Progress records stay as they are.

import { loadCustomList, saveCustomList } from '../store/store.js';
import { withoutPhrase } from './word-list-rules.js';

/** Whether the phrase was on the list (and is now off it). */
export async function removePhraseFromList(phrase) {
  const list = await loadCustomList();
  const rest = withoutPhrase(Array.isArray(list) ? list : [], phrase);
  if (!rest) return false;
  await saveCustomList(rest);
  return true;
}
