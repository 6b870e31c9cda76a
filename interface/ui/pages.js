// Page switching and navigation, shared by the router and every screen.
// It imports no screen, so screens can use it without an import circle.

const PAGE_IDS = Object.freeze(['page-decks', 'page-trainer', 'page-stats', 'page-settings', 'page-words']);

/** The route of each page's screen. */
export const PAGE_ROUTES = Object.freeze({
  'page-decks': 'decks',
  'page-trainer': 'trainer',
  'page-stats': 'stats',
  'page-settings': 'settings',
  'page-words': 'words',
});

const ROUTES = new Set(Object.values(PAGE_ROUTES));

// The screen for a route (the fragment without "#"). The query after the
// first "?" belongs to the screen; unknown paths fall back to the deck list.
export function routeFor(route) {
  const path = route.split('?', 1)[0];
  return ROUTES.has(path) ? path : 'decks';
}

export function navigate(path) {
  window.location.hash = `#${path}`;
}

/** The address fragment without its "#". */
export function currentRoute() {
  return window.location.hash.replace(/^#/, '');
}

/** The query of the current route (after its first "?") as URLSearchParams. */
export function routeParams() {
  const route = currentRoute();
  const start = route.indexOf('?');
  return new URLSearchParams(start < 0 ? '' : route.slice(start + 1));
}

const _screens = new Map();

/** `show()` draws the screen of `route`; each screen module registers itself when loaded. */
export function registerScreen(route, show) {
  _screens.set(route, show);
}

/** Draws the screen of `route`; a route whose module is not loaded draws nothing. */
export function showScreen(route) {
  _screens.get(route)?.();
}

const _pageListeners = new Set();

/** `listener(pageId)` runs each time a page is shown, so a screen can let go of what it held. */
export function onPageShown(listener) {
  _pageListeners.add(listener);
}

// Exactly one page is visible: the given one loses `hidden`, the others get it.
export function showPage(pageId) {
  for (const id of PAGE_IDS) {
    document.getElementById(id)?.classList.toggle('hidden', id !== pageId);
  }
  for (const listener of _pageListeners) listener(pageId);
}

/** The id of the page on screen, or null before any page is shown. */
export function visiblePageId() {
  return (
    PAGE_IDS.find((id) => {
      const page = document.getElementById(id);
      return page && !page.classList.contains('hidden');
    }) ?? null
  );
}
