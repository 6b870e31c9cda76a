// Global keyboard shortcuts. The frame knows no screen's keys: a screen
// registers a handler for its page, and a key goes to the handler of the
// page on screen, unless the focus is in a text field, or Enter or Space
// meet a control the keyboard reached (its focus ring shows): those press it.
import { visiblePageId } from './pages.js';
import { tabStep } from './tab-key.js';

const _pageKeyHandlers = new Map();

/** `handler(event)` receives the keys pressed while `pageId` is on screen. */
export function registerPageKeys(pageId, handler) {
  _pageKeyHandlers.set(pageId, handler);
}

export function isTextField(element) {
  return element?.tagName === 'INPUT' || element?.tagName === 'TEXTAREA' || element?.isContentEditable === true;
}

const CONTROLS = 'button, a[href], [role="button"], summary, select';

// The control the keyboard focused, judged when the focus arrives: the engine shows the ring on
// a clicked control too as soon as a key is pressed, so at that key it tells nothing. A pointer
// learner who clicked ▶ still grades with Enter.
let _reachedByKeyboard = null;

function noteFocus(event) {
  const element = event.target;
  _reachedByKeyboard = element?.matches?.(CONTROLS) && element.matches(':focus-visible') ? element : null;
}

function controlReachedByKeyboard(element) {
  return element != null && element === _reachedByKeyboard;
}

function handleShortcutKey(event) {
  // Typing an answer must never turn or grade the card.
  if (isTextField(document.activeElement)) return;
  if ((event.key === 'Enter' || event.key === ' ') && controlReachedByKeyboard(document.activeElement)) return;
  // No page scrolls with these keys, whichever page is shown.
  if (event.key === ' ' || event.key === 'ArrowDown') event.preventDefault();
  _pageKeyHandlers.get(visiblePageId())?.(event);
}

const TAB_STOPS = 'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

function tabStops() {
  return [...document.querySelectorAll(TAB_STOPS)].filter((element) => element.getClientRects().length > 0
    && getComputedStyle(element).visibility === 'visible' && !element.closest('[inert]'));
}

// Past the page's last control (or before its first) the engine hands the focus to the window
// around the page, a Tab stop where nothing shows the focus: the focus goes round instead.
// A dialog that keeps the focus has taken its Tab already.
function wrapTabAtPageEnds(event) {
  const step = tabStep(event);
  if (step === 0 || event.defaultPrevented) return;
  const stops = tabStops();
  if (stops.length === 0) return;
  const [first, last] = [stops[0], stops.at(-1)];
  const at = document.activeElement;
  if (step > 0 && at === last) {
    event.preventDefault();
    first.focus();
  } else if (step < 0 && at === first) {
    event.preventDefault();
    last.focus();
  }
}

export function installKeyboardShortcuts() {
  window.addEventListener('keydown', wrapTabAtPageEnds);
  window.addEventListener('keydown', handleShortcutKey);
  document.addEventListener('focusin', noteFocus, true);
}
