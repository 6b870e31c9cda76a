// Rules of the My Words list screen. DOM-free.

import { cardFront } from '../session/session-rules.js';

/**
 * One row per phrase of the list, in list order, each once: the phrase and its translation in
 * `lang` (else German) from `items` (the built My Words items); a phrase no deck holds any
 * longer keeps its row, without a translation, so it can still be removed.
 */
export function wordRows(list, items, lang) {
  return [...new Set(list.filter((phrase) => typeof phrase === 'string'))]
    .map((phrase) => ({ phrase, translation: Object.hasOwn(items, phrase) ? cardFront(items[phrase], lang) : '' }));
}

// Lower case, without accents, so "esta" finds "está" and "ca" finds "ça".
function folded(text) {
  return text.normalize('NFD').replace(/\p{Mn}/gu, '').toLowerCase();
}

/** Whether a row matches the search text: every word of it in the phrase or the translation. */
export function rowMatches(row, query) {
  const words = folded(query).split(/\s+/).filter(Boolean);
  const haystack = `${folded(row.phrase)}\n${folded(row.translation)}`;
  return words.every((word) => haystack.includes(word));
}
