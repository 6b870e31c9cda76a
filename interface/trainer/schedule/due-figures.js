// What is due today, per deck and over all decks. A phrase is due by the model's rule (its
// due time has come); of those, a phrase never practised in a mode (no record there and level
// 0 in its deck file) counts as new rather than as a due review, so a deck nobody has opened
// does not look overdue. The listening exercise asks only phrases with a recording, so only
// those count in that mode. DOM-free.

import { MODE_FLASH, MODE_LISTEN, MODE_WRITE } from '../../store/study-mode.js';
import { categorize, mergeProgress, nowSeconds } from './model.js';

export const MODES = Object.freeze([MODE_FLASH, MODE_WRITE, MODE_LISTEN]);

/** The modes that ask `phrase`; `recorded` is the set of phrases with a recording. */
function modesAsking(phrase, recorded) {
  return MODES.filter((mode) => mode !== MODE_LISTEN || recorded.has(phrase));
}

// The phrase's standing in one mode: 'new', 'due' (a review whose time has come) or 'later'.
export function phraseStanding(phrase, item, progress, now = nowSeconds()) {
  const recorded = Object.hasOwn(progress, phrase);
  const merged = mergeProgress({ [phrase]: item ?? {} }, progress)[phrase];
  const { isNew, due } = categorize(merged, now);
  if (!recorded && isNew) return 'new';
  return due ? 'due' : 'later';
}

/**
 * The figures of one deck in one mode: { due, new, dueByModel } where dueByModel is what the
 * model calls due (reviews and new phrases together).
 */
export function deckFigures(phrases, items, progress, now = nowSeconds()) {
  const figures = { due: 0, new: 0, dueByModel: 0 };
  for (const phrase of new Set(phrases)) {
    const standing = phraseStanding(phrase, items?.[phrase], progress, now);
    if (standing === 'due') figures.due += 1;
    if (standing === 'new') figures.new += 1;
  }
  figures.dueByModel = figures.due + figures.new;
  return figures;
}

/**
 * Due reviews of a deck per mode: { flash, write, listen }; `recorded` is the set of phrases
 * with a recording.
 */
export function deckDueByMode(phrases, items, progressByMode, now = nowSeconds(), recorded = new Set()) {
  return Object.fromEntries(MODES.map((mode) => {
    const asked = mode === MODE_LISTEN ? phrases.filter((phrase) => recorded.has(phrase)) : phrases;
    return [mode, deckFigures(asked, items, progressByMode[mode] ?? {}, now).due];
  }));
}

/**
 * The line above the deck list, over every deck's phrases (a phrase in two decks counts once):
 * due = the due reviews of every mode together, new = phrases not yet practised in any mode that
 * asks them. `decks` is a list of { phrases, items }; `recorded` the set of phrases with a
 * recording.
 */
export function todayFigures(decks, progressByMode, now = nowSeconds(), recorded = new Set()) {
  const items = new Map();
  for (const deck of decks) {
    for (const phrase of deck.phrases) if (!items.has(phrase)) items.set(phrase, deck.items?.[phrase]);
  }
  let due = 0;
  let fresh = 0;
  for (const [phrase, item] of items) {
    const standings = modesAsking(phrase, recorded)
      .map((mode) => phraseStanding(phrase, item, progressByMode[mode] ?? {}, now));
    due += standings.filter((standing) => standing === 'due').length;
    if (standings.every((standing) => standing === 'new')) fresh += 1;
  }
  return { due, new: fresh };
}
