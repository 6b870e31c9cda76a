// The personal deck, "My Words": its id, its place first in the deck list,
// and its items, put together from the phrases of the catalogue's decks
// each time it is opened. The list file itself belongs to the store.

import { CATALOGUE_PATH, DeckMissingError, deckIdFromFile, fetchDeck } from './decks.js';

const CUSTOM_DECK_ID = 'user_custom';

export function isCustomDeck(deckId) {
  return deckId === CUSTOM_DECK_ID;
}

/**
 * The personal deck's item map for the stored list of phrase keys. Each
 * phrase is a copy of its item in the first catalogue deck that holds it;
 * a phrase no deck holds is left out. An unreadable catalogue or deck file
 * gives an empty map; a deck that is simply missing is skipped.
 */
export async function buildCustomItems(list, fetchImpl = globalThis.fetch) {
  const wanted = [...new Set(Array.isArray(list) ? list.filter((key) => typeof key === 'string') : [])];
  if (wanted.length === 0) return {};
  try {
    const response = await fetchImpl(CATALOGUE_PATH);
    if (!response.ok) throw new Error(`catalogue: HTTP ${response.status}`);
    const catalogue = await response.json();
    const deckIds = (Array.isArray(catalogue?.decks) ? catalogue.decks : [])
      .filter((entry) => typeof entry?.file === 'string')
      .map((entry) => deckIdFromFile(entry.file))
      .filter((deckId) => !isCustomDeck(deckId));
    const built = {};
    for (const deckId of deckIds) {
      if (wanted.every((key) => Object.hasOwn(built, key))) break;
      const items = await deckItemsOrNull(deckId, fetchImpl);
      if (!items) continue;
      for (const key of wanted) {
        if (!Object.hasOwn(built, key) && Object.hasOwn(items, key)) built[key] = { ...items[key] };
      }
    }
    return built;
  } catch (error) {
    console.error('[custom] building My Words failed:', error);
    return {};
  }
}

// A deck file that is not served is skipped; one that is served but cannot
// be read fails the whole build.
async function deckItemsOrNull(deckId, fetchImpl) {
  try {
    return (await fetchDeck(deckId, fetchImpl)).items;
  } catch (error) {
    if (error instanceof DeckMissingError) return null;
    throw error;
  }
}
