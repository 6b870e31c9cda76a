// Accent keys under the writing exercise's answer field: a learner on a keyboard without
// Portuguese letters can still type every answer. Each key inserts its letter at the caret
// (replacing a selection) and leaves the focus in the field.

import { escapeAttribute } from '../../ui/escape.js';
import { __, fillIn } from '../../ui/i18n.js';

const ACCENT_LETTERS = Object.freeze(['á', 'à', 'â', 'ã', 'ç', 'é', 'ê', 'í', 'ó', 'ô', 'õ', 'ú']);

export function accentKeysMarkup() {
  const keys = ACCENT_LETTERS.map((letter) => {
    const name = escapeAttribute(fillIn(__('tools.accents.insert'), { letter }));
    return `<button type="button" class="accent-key" data-letter="${letter}" aria-label="${name}" title="${name}">${letter}</button>`;
  }).join('');
  return `<div class="accent-keys" role="group" aria-label="${escapeAttribute(__('tools.accents.group'))}">${keys}</div>`;
}

/** Inserts the key's letter into the answer field at its caret and gives the field the focus back. */
export function insertAccent(button) {
  const field = button.closest('.writing-card')?.querySelector('#write-input');
  const letter = button.dataset.letter;
  if (!field || field.disabled || !ACCENT_LETTERS.includes(letter)) return;
  // A field keeps its selection while the focus is on the key, so the caret is still known.
  const start = field.selectionStart ?? field.value.length;
  const end = field.selectionEnd ?? start;
  field.setRangeText(letter, start, end, 'end');
  field.focus();
  field.setSelectionRange(start + letter.length, start + letter.length);
  field.dispatchEvent(new Event('input', { bubbles: true }));
}

/** A pointer press on a key must not take the focus out of the field. */
export function keepFieldFocus(event) {
  if (event.target.closest?.('.accent-key')) event.preventDefault();
}
