// The trainer page's one polite live region: what a screen reader says after
// an answer (its result) and for each new card (its prompt), without taking
// the focus. Drawn nowhere; it sits beside the views so that redrawing a view
// never replaces it, since a region must exist before its text changes to be
// heard.
const REGION_ID = 'trainer-announcer';

// A flip card's result, said together with the card that replaces it: two
// texts in quick succession would have the second cut off the first.
let _heldResult = '';

function region() {
  let element = document.getElementById(REGION_ID);
  if (element) return element;
  const page = document.getElementById('page-trainer');
  if (!page) return null;
  element = document.createElement('div');
  element.id = REGION_ID;
  element.className = 'visually-hidden';
  element.setAttribute('role', 'status');
  element.setAttribute('aria-live', 'polite');
  element.setAttribute('aria-atomic', 'true');
  page.append(element);
  return element;
}

/** Puts the region in place, empty, with no result held: the trainer page starts anew. */
export function resetAnnouncer() {
  _heldResult = '';
  const element = region();
  if (element) element.textContent = '';
}

/** Says `text` now, along with a result held for it. */
export function announce(text) {
  const said = [_heldResult, text].filter(Boolean).join(' ');
  _heldResult = '';
  const element = region();
  if (element) element.textContent = said;
}

/** Keeps `result` to be said with the next announcement (the next card). */
export function holdResult(result) {
  _heldResult = result;
}
