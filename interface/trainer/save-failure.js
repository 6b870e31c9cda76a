// The line a study view shows when an answer could not be saved: the answer does not count,
// and the card stays as it was so that the learner can give it again.

import { escapeText } from '../frame/ui/escape.js';
import { __ } from '../frame/ui/i18n.js';

const LINE_CLASS = 'save-failure';

/** Shows the line under the card in `container` (once), and logs `error`. */
export function showSaveFailure(container, error) {
  console.error('[trainer] the answer could not be saved:', error);
  if (!container || container.querySelector(`.${LINE_CLASS}`)) return;
  container.querySelector('#flashcard')?.insertAdjacentHTML(
    'afterend',
    `<p class="${LINE_CLASS}" role="alert">${escapeText(__('data.answer_not_saved'))}</p>`,
  );
}

/** Takes the line away: a new try is under way. */
export function clearSaveFailure(container) {
  container?.querySelector(`.${LINE_CLASS}`)?.remove();
}
