// The line a study view shows when an answer (or its undo) could not be saved: nothing
// counts, and the card stays as it was so that the learner can try again.

import { escapeHtml } from '../../ui/escape.js';
import { __ } from '../../ui/i18n.js';

const LINE_CLASS = 'save-failure';

/** Shows the line (text `key`) under the card in `container` (once), and logs `error`. */
export function showSaveFailure(container, error, key = 'data.answer_not_saved') {
  console.error('[trainer] saving failed:', error);
  if (!container || container.querySelector(`.${LINE_CLASS}`)) return;
  container.querySelector('#flashcard')?.insertAdjacentHTML(
    'afterend',
    `<p class="${LINE_CLASS}" role="alert">${escapeHtml(__(key))}</p>`,
  );
}

/** Takes the line away: a new try is under way. */
export function clearSaveFailure(container) {
  container?.querySelector(`.${LINE_CLASS}`)?.remove();
}
