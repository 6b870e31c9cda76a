// Deck list screen. Until the list itself is built, the route shows the deck
// page with its translated heading and leaves the loading line in place.
import { showPage } from '../frame/router.js';
import { __ } from '../frame/i18n.js';

export function showDecks() {
  showPage('page-decks');
  const heading = document.getElementById('decks-title');
  if (heading) heading.textContent = __('page.decks.title');
}
