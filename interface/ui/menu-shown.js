// When a header menu shows, as the style sheet draws it: under the pointer, while its wrapper
// carries `active`, or while the keyboard focus is inside and Escape or a choice has not
// dismissed it. The menu's button tells a screen reader the same through `aria-expanded`.

/**
 * @param {{ hovered: boolean, active: boolean, keyboardFocusInside: boolean, dismissed: boolean }} state
 */
export function menuShown({ hovered, active, keyboardFocusInside, dismissed }) {
  return hovered || active || (keyboardFocusInside && !dismissed);
}
