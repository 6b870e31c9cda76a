// Loads a deck for study: its items (for My Words, built from the personal
// list; for the listening exercise, only the phrases with a recording), the
// mode's progress laid over them, and its title.

import { __, getLang } from '../../ui/i18n.js';
import { buildCustomItems, isCustomDeck } from '../../content/decks/custom-deck.js';
import { ALL_DECKS, CATALOGUE_PATH, deckIdFromFile, deckTitle, fetchDeck } from '../../content/decks/decks.js';
import { recordedPhrases } from '../../content/audio/recordings.js';
import { loadAllWordProgress, loadCustomList } from '../../store/store.js';
import { MODE_LISTEN } from '../../store/study-mode.js';
import { itemsAsked } from '../listening/listen-rules.js';
import { mergeProgress } from '../schedule/model.js';

// The items of every deck of the catalogue, a phrase in two decks once; a deck that cannot be
// read is left out.
async function allDeckItems() {
  const response = await fetch(CATALOGUE_PATH);
  if (!response.ok) throw new Error(`catalogue: HTTP ${response.status}`);
  const entries = (await response.json())?.decks;
  const deckIds = (Array.isArray(entries) ? entries : [])
    .filter((entry) => typeof entry?.file === 'string')
    .map((entry) => deckIdFromFile(entry.file))
    .filter((deckId) => !isCustomDeck(deckId));
  const decks = await Promise.all(deckIds.map((deckId) => fetchDeck(deckId).catch(() => null)));
  const items = {};
  for (const deck of decks) {
    for (const [phrase, item] of Object.entries(deck?.items ?? {})) if (!Object.hasOwn(items, phrase)) items[phrase] = item;
  }
  return items;
}

/** { items, metadata, title, progress } (the mode's records as stored); rejects when the deck file cannot be loaded. */
export async function loadDeckData(deckId, mode) {
  if (deckId === ALL_DECKS) {
    const every = await allDeckItems();
    const items = mode === MODE_LISTEN ? itemsAsked(every, await recordedPhrases(Object.keys(every))) : every;
    const progress = await loadAllWordProgress(mode);
    return { items: mergeProgress(items, progress), metadata: { titles: {} }, title: __('tools.review.all_decks') };
  }
  const deck = await fetchDeck(deckId);
  const metadata = { titles: {}, ...deck.metadata };
  const all = isCustomDeck(deckId) ? await buildCustomItems(await loadCustomList()) : deck.items;
  const items = mode === MODE_LISTEN ? itemsAsked(all, await recordedPhrases(Object.keys(all))) : all;
  const progress = await loadAllWordProgress(mode);
  return { items: mergeProgress(items, progress), metadata, title: deckTitle(metadata, getLang(), deckId), progress };
}
