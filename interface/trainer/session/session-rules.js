// The study session without the screen: the trainer's parameters, building
// or resuming a session, the derived progress, drawing the next phrase and
// what an answer does to the session's lists.

import { normalizeMode } from '../../store/study-mode.js';
import { takeComeBack } from './undo-rules.js';

/** How many recent wrong answers flip mode holds back. */
const IGNORE_SIZE = 3;

/** `deck`, `limit` and `mode` of the trainer's address query. */
export function trainerParams(params) {
  const deck = params.get('deck') || null;
  // A negative card count would take all but the last phrases; it means no choice yet.
  const limit = Math.max(Number.parseInt(params.get('limit') ?? '', 10) || 0, 0);
  return { deck, limit, mode: normalizeMode(params.get('mode')) };
}

function keyList(value) {
  return Array.isArray(value) ? value.filter((key) => typeof key === 'string') : [];
}

/**
 * The session's lists: a saved record is resumed as stored, less the phrases
 * no longer in the deck; without one, the first `limit` phrases of the ranking.
 */
export function buildSession({ wordKeys, items, limit, saved }) {
  const cardIds = saved && Array.isArray(saved.cardIds) ? saved.cardIds : null;
  if (!cardIds) return { sessionCards: wordKeys.slice(0, limit), history: [], ignore: [] };
  return {
    sessionCards: keyList(cardIds).filter((key) => Object.hasOwn(items, key)),
    history: keyList(saved.history),
    ignore: keyList(saved.ignore),
  };
}

/** The stored form of a session. */
export function sessionRecord({ sessionCards, history, ignore }) {
  return { cardIds: [...sessionCards], history: [...history], ignore: [...ignore] };
}

function remainingCards({ sessionCards, history }) {
  const done = new Set(history);
  return sessionCards.filter((key) => !done.has(key));
}

export function sessionProgress(state) {
  const remaining = remainingCards(state);
  const total = state.sessionCards.length;
  const done = state.history.length;
  return { remaining, total, done, percent: total === 0 ? 0 : (done / total) * 100 };
}

function pick(list, random) {
  return list[Math.min(Math.floor(random() * list.length), list.length - 1)];
}

/**
 * Flip mode's next phrase: equal chance among the remaining phrases not held
 * back as recent wrong answers; when all are held back, the first remaining.
 */
export function drawFlashCard(state, random = Math.random) {
  const remaining = remainingCards(state);
  if (remaining.length === 0) return null;
  const back = takeComeBack(state, remaining);
  if (back) return back;
  const held = new Set(state.ignore);
  const available = remaining.filter((key) => !held.has(key));
  return available.length > 0 ? pick(available, random) : remaining[0];
}

/** The writing exercise's next phrase: equal chance among all remaining. */
export function drawWritingCard(state, random = Math.random) {
  const remaining = remainingCards(state);
  return remaining.length === 0 ? null : (takeComeBack(state, remaining) ?? pick(remaining, random));
}

/** A flip-mode answer's effect on `history` and `ignore` (changed in place). */
export function recordFlashAnswer(state, key, correct) {
  if (correct) {
    if (!state.history.includes(key)) state.history.push(key);
    state.ignore = state.ignore.filter((entry) => entry !== key);
    return;
  }
  state.history = state.history.filter((entry) => entry !== key);
  state.ignore.push(key);
  if (state.ignore.length > IGNORE_SIZE) state.ignore = state.ignore.slice(-IGNORE_SIZE);
}

/** A writing answer: right joins `history`; wrong goes to the end of the card list. */
export function recordWritingAnswer(state, key, correct) {
  if (correct) {
    if (!state.history.includes(key)) state.history.push(key);
    state.ignore = state.ignore.filter((entry) => entry !== key);
    return;
  }
  state.sessionCards = [...state.sessionCards.filter((entry) => entry !== key), key];
}

/** Takes a phrase out of the running session altogether. */
export function dropFromSession(state, key) {
  state.sessionCards = state.sessionCards.filter((entry) => entry !== key);
  state.history = state.history.filter((entry) => entry !== key);
  state.ignore = state.ignore.filter((entry) => entry !== key);
}

/** The card's prompt: the translation in `lang`, else the German one, else empty. */
export function cardFront(item, lang) {
  const text = (value) => (typeof value === 'string' && value !== '' ? value : null);
  return text(item?.[lang]) ?? text(item?.de) ?? '';
}
