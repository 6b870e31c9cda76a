// How every screen reads the deck catalogue and deck files: deck ids, the
// _metadata defaults, the flat form, titles and descriptions.

import { isPlainObject } from '../../store/json-values.js';

const FLASHCARDS_DIR = 'data/flashcards/';
export const CATALOGUE_PATH = `${FLASHCARDS_DIR}index.json`;
export const DEFAULT_SORT = 999;
/** The deck id of every catalogue deck together, in the trainer's address: a review of all that is due. */
export const ALL_DECKS = '*';

/** A catalogue entry's file name without its final ".json". */
export function deckIdFromFile(file) {
  return String(file).replace(/\.json$/, '');
}

export function deckPath(deckId) {
  return `${FLASHCARDS_DIR}${deckId}.json`;
}

/**
 * Splits a parsed deck file into metadata and items. A file without an `items`
 * member is the flat form: the whole object is the item map.
 */
export function readDeck(parsed) {
  if (!isPlainObject(parsed)) throw new TypeError('deck file is not a JSON object');
  if (!Object.hasOwn(parsed, 'items')) {
    const { _metadata: _ignored, ...items } = parsed;
    return { metadata: {}, items };
  }
  const metadata = isPlainObject(parsed._metadata) ? parsed._metadata : {};
  const items = isPlainObject(parsed.items) ? parsed.items : {};
  return { metadata, items };
}

function nonEmptyText(value) {
  return typeof value === 'string' && value !== '' ? value : null;
}

/** Title in the interface language, else the German one, else the deck id. */
export function deckTitle(metadata, lang, deckId) {
  const titles = isPlainObject(metadata?.titles) ? metadata.titles : {};
  return nonEmptyText(titles[lang]) ?? nonEmptyText(titles.de) ?? deckId;
}

export function deckSort(metadata) {
  const sort = metadata?.sort;
  return typeof sort === 'number' && Number.isFinite(sort) ? sort : DEFAULT_SORT;
}

/**
 * The description as HTML for the interface language. The object form has no
 * fallback to another language; the text form serves every language.
 */
export function deckInfo(metadata, lang) {
  const info = metadata?.info;
  if (typeof info === 'string') return info;
  if (isPlainObject(info)) return typeof info[lang] === 'string' ? info[lang] : '';
  return '';
}

export function hasInfo(info) {
  return typeof info === 'string' && info.trim() !== '';
}

/**
 * A deck file that the interface's files do not hold: a response that is not
 * a success, or the start page, which the host serves for any path it lacks.
 */
export class DeckMissingError extends Error {}

function isStartPage(response) {
  return response.headers?.get?.('content-type')?.startsWith('text/html') === true;
}

/** Fetches and reads one deck file; rejects when it is missing or not JSON. */
export async function fetchDeck(deckId, fetchImpl = globalThis.fetch) {
  const response = await fetchImpl(deckPath(deckId));
  if (!response.ok) throw new DeckMissingError(`deck ${deckId}: HTTP ${response.status}`);
  if (isStartPage(response)) throw new DeckMissingError(`deck ${deckId}: not among the interface's files`);
  return readDeck(await response.json());
}
