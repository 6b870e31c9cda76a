// What the deck list shows beside the cards once they are drawn: the due figures, and the
// button on the My Words card that opens the list of saved phrases.

import { escapeText } from '../frame/ui/escape.js';
import { __ } from '../frame/ui/i18n.js';
import { navigate } from '../frame/ui/pages.js';
import { CUSTOM_DECK_ID } from './custom-deck.js';
import { showDueFigures } from './due-badges.js';

const WORDS_ROUTE = 'words';

function addWordsButton(list) {
  const card = list.querySelector(`.deck-card[data-deck-id="${CUSTOM_DECK_ID}"]`);
  const stats = card?.querySelector('.stats-btn');
  if (!stats || card.querySelector('.words-btn')) return;
  const name = escapeText(__('tools.words.open'));
  stats.insertAdjacentHTML('beforebegin',
    `<button type="button" class="icon-btn words-btn" aria-label="${name}" title="${name}">\u{1F4DD}</button>`);
  card.querySelector('.words-btn').addEventListener('click', (event) => {
    // The card's own click handling (the title opens the trainer) must not see it.
    event.stopPropagation();
    navigate(WORDS_ROUTE);
  });
}

/**
 * Called by the deck list after it has drawn its cards; `contents` maps deck ids to the
 * { phrases, items } it read for them.
 */
export function decorateDeckList(list, contents) {
  addWordsButton(list);
  showDueFigures(list, contents).catch((error) => console.error('[decks] due figures:', error));
}
