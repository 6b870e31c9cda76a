// The listening exercise's rules: which phrases it asks (those with a recording), its replay
// keys, and what its card says before and after the answer. DOM-free.

import { cardFront } from '../session/session-rules.js';

/** The items of `items` whose phrase is in `recorded` (a set of phrases with a recording). */
export function itemsAsked(items, recorded) {
  return Object.fromEntries(Object.entries(items).filter(([phrase]) => recorded.has(phrase)));
}

/**
 * What a key press does on a listening card: 'play' (Ctrl+Space: play at normal speed, or
 * pause), 'slow' (Ctrl+Shift+Space: play slowly, or pause) or null. The keys work from the
 * answer field, where letters and a plain Space are typing.
 */
export function listenKeyAction({ key, ctrlKey = false, shiftKey = false, altKey = false, metaKey = false }) {
  if (key !== ' ' || !ctrlKey || altKey || metaKey) return null;
  return shiftKey ? 'slow' : 'play';
}

/**
 * What the card shows once answered: the phrase and its translation in `lang` (else the German
 * one, else none).
 */
export function answerReveal(phrase, item, lang) {
  return { phrase, translation: cardFront(item, lang) };
}
