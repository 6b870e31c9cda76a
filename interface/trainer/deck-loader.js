// Loads a deck for study: its items (for My Words, built from the personal
// list), the mode's progress laid over them, and its title.

import { getLang } from '../frame/ui/i18n.js';
import { buildCustomItems, isCustomDeck } from '../content/custom-deck.js';
import { deckTitle, fetchDeck } from '../content/decks.js';
import { loadAllWordProgress, loadCustomList } from '../store/store.js';
import { mergeProgress } from './model.js';

/** { items, metadata, title, progress } (the mode's records as stored); rejects when the deck file cannot be loaded. */
export async function loadDeckData(deckId, mode) {
  const deck = await fetchDeck(deckId);
  const metadata = { titles: {}, ...deck.metadata };
  const items = isCustomDeck(deckId) ? await buildCustomItems(await loadCustomList()) : deck.items;
  const progress = await loadAllWordProgress(mode);
  return { items: mergeProgress(items, progress), metadata, title: deckTitle(metadata, getLang(), deckId), progress };
}
