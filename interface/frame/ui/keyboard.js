// Global keyboard shortcuts. The frame knows no screen's keys: a screen
// registers a handler for its page, and a key goes to the handler of the
// page on screen, unless the focus is in a text field.
import { visiblePageId } from './pages.js';

const _pageKeyHandlers = new Map();

/** `handler(event)` receives the keys pressed while `pageId` is on screen. */
export function registerPageKeys(pageId, handler) {
  _pageKeyHandlers.set(pageId, handler);
}

export function isTextField(element) {
  return element?.tagName === 'INPUT' || element?.tagName === 'TEXTAREA' || element?.isContentEditable === true;
}

function handleShortcutKey(event) {
  // Typing an answer must never turn or grade the card.
  if (isTextField(document.activeElement)) return;
  // No page scrolls with these keys, whichever page is shown.
  if (event.key === ' ' || event.key === 'ArrowDown') event.preventDefault();
  _pageKeyHandlers.get(visiblePageId())?.(event);
}

export function installKeyboardShortcuts() {
  window.addEventListener('keydown', handleShortcutKey);
}
