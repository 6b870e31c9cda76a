// "Review N due" on the card-count screen: the deck's due reviews in the chosen mode, offered
// when there are any. The trainer's click handler starts the review from the button's data.

import { escapeHtml } from '../../ui/escape.js';
import { __, fillIn } from '../../ui/i18n.js';
import { loadAllWordProgress } from '../../store/store.js';
import { loadDeckData } from '../session/deck-loader.js';
import { nowSeconds } from '../schedule/model.js';
import { dueReviews } from './review-rules.js';

/** The deck's due reviews in `mode`, longest overdue first. */
export async function loadDueReviews(deckId, mode) {
  const [{ items }, progress] = await Promise.all([loadDeckData(deckId, mode), loadAllWordProgress(mode)]);
  return dueReviews(Object.keys(items), progress ?? {}, nowSeconds());
}

/** Adds the button below `box` (the setup box on screen) when the deck has due reviews in `mode`. */
export async function showReviewButton(box, deckId, mode) {
  // Busy while the records are read: the choice may still grow by a button.
  box.setAttribute('aria-busy', 'true');
  try {
    const due = (await loadDueReviews(deckId, mode)).length;
    if (due === 0 || !box.isConnected) return;
    // Below the count choice, in a box of its own, so nothing moves under the pointer when it
    // comes and the choice stays the ordinary session's.
    box.insertAdjacentHTML('afterend', `<div class="review-box"><button type="button" class="session-btn review-btn" data-review="${due}">${
      escapeHtml(fillIn(__('tools.review.button'), { count: due }))}</button></div>`);
  } catch (error) {
    console.error('[trainer] due reviews:', error);
  } finally {
    box.removeAttribute('aria-busy');
  }
}
