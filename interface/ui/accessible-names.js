// Texts that assistive technology reads and the screen never shows: the
// accessible names of symbol-only controls and the trainer's announcements.
// Every screen takes them from here, so one table test covers all of them.
import { __ } from './i18n.js';

export const SPOKEN_KEYS = Object.freeze({
  deckStats: 'a11y.deck_stats',
  deckInfo: 'a11y.deck_info',
  deckUp: 'a11y.deck_up',
  deckDown: 'a11y.deck_down',
  play: 'a11y.play',
  playSlow: 'a11y.play_slow',
  close: 'a11y.close',
  back: 'common.back',
  saveToList: 'page.trainer.save_to_list',
  removeFromList: 'page.trainer.remove_from_list',
  verbPopup: 'a11y.verb_popup',
  answerRight: 'a11y.answer_right',
  answerWrong: 'a11y.answer_wrong',
  cardPrompt: 'a11y.card_prompt',
});

/**
 * `text` with each "{name}" replaced by `values[name]`, taken as it is (a
 * deck title holding "$&" or "{deck}" stays that text); unknown names stay.
 */
export function fillPlaceholders(text, values) {
  return text.replace(/\{(\w+)\}/g, (whole, name) => (Object.hasOwn(values, name) ? String(values[name]) : whole));
}

/** The spoken text `which` (a name of SPOKEN_KEYS) in the interface language. */
export function spokenText(which, values = {}) {
  return fillPlaceholders(__(SPOKEN_KEYS[which]), values);
}
