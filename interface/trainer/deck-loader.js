// Loads a deck for study: its items (for My Words, built from the personal
// list; for the listening exercise, only the phrases with a recording), the
// mode's progress laid over them, and its title.

import { getLang } from '../frame/ui/i18n.js';
import { buildCustomItems, isCustomDeck } from '../content/custom-deck.js';
import { deckTitle, fetchDeck } from '../content/decks.js';
import { recordedPhrases } from '../content/recordings.js';
import { loadAllWordProgress, loadCustomList } from '../store/store.js';
import { MODE_LISTEN } from '../store/study-mode.js';
import { itemsAsked } from './listen-rules.js';
import { mergeProgress } from './model.js';

/** { items, metadata, title }; rejects when the deck file cannot be loaded. */
export async function loadDeckData(deckId, mode) {
  const deck = await fetchDeck(deckId);
  const metadata = { titles: {}, ...deck.metadata };
  const all = isCustomDeck(deckId) ? await buildCustomItems(await loadCustomList()) : deck.items;
  const items = mode === MODE_LISTEN ? itemsAsked(all, await recordedPhrases(Object.keys(all))) : all;
  const progress = await loadAllWordProgress(mode);
  return { items: mergeProgress(items, progress), metadata, title: deckTitle(metadata, getLang(), deckId) };
}
