// On the card-count screen: a deck with nothing due in the chosen mode (by the model's rule,
// new phrases included) says so, since a session now only repeats phrases ahead of time.

import { escapeHtml } from '../../ui/escape.js';
import { __ } from '../../ui/i18n.js';
import { deckFigures } from '../schedule/due-figures.js';
import { loadDeckData } from './deck-loader.js';

/** Adds the note to `box` (the setup box on screen) when the deck has nothing due in `mode`. */
export async function showDueNote(box, deckId, mode) {
  try {
    // The loaded items carry the mode's records already, laid over the deck file's values.
    const { items } = await loadDeckData(deckId, mode);
    const phrases = Object.keys(items);
    if (phrases.length === 0 || deckFigures(phrases, items, {}).dueByModel > 0 || !box.isConnected) return;
    // Below the buttons, so nothing moves under the pointer when it comes.
    box.insertAdjacentHTML('beforeend', `<p class="due-note" role="status">${escapeHtml(__('tools.due.nothing'))}</p>`);
  } catch (error) {
    console.error('[trainer] due note:', error);
  }
}
