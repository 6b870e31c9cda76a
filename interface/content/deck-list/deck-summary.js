// Pure parts of the deck list: mastery percent, ring geometry and the order of
// the deck summaries.

import { isCustomDeck } from '../decks/custom-deck.js';
import { isLearned, levelOf } from '../../trainer/schedule/model.js';

const RING_RADIUS = 15.5;
const RING_CIRCUMFERENCE = 2 * Math.PI * RING_RADIUS;

/** Share of learned phrases in whole percent, halves rounded up; 0 for no phrases. */
export function masteryPercent(phrases, items, progress) {
  if (phrases.length === 0) return 0;
  const learned = phrases.filter((p) => isLearned(levelOf(p, items[p], progress))).length;
  // Integer arithmetic, so 1 of 8 (12.5 %) reliably rounds up to 13.
  return Math.floor((200 * learned + phrases.length) / (2 * phrases.length));
}

/** The progress arc's dash pattern: dash length and circumference, one decimal each. */
export function ringDashArray(percent) {
  const dash = (RING_CIRCUMFERENCE * percent) / 100;
  return `${dash.toFixed(1)} ${RING_CIRCUMFERENCE.toFixed(1)}`;
}

/**
 * Orders deck summaries ({deckId, sort, position}). With a saved order, a deck
 * ranks by its saved position, else by its sort value, and My Words stays first;
 * without one, by sort value. Ties keep catalogue order.
 */
export function orderSummaries(summaries, orderMap) {
  const saved = orderMap && typeof orderMap === 'object' ? orderMap : {};
  const hasSavedOrder = Object.keys(saved).length > 0;
  const rank = (s) => {
    if (!hasSavedOrder) return s.sort;
    if (isCustomDeck(s.deckId)) return -Infinity;
    const position = saved[s.deckId];
    return Object.hasOwn(saved, s.deckId) && Number.isFinite(position) ? position : s.sort;
  };
  return [...summaries].sort((a, b) => rank(a) - rank(b) || a.position - b.position);
}
