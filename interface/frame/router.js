// Page frame: maps the address fragment to a screen, switches pages and keeps
// the header's menus in step with the interface language.
import { getLang, setLang, __ } from './i18n.js';
import { showDecks } from '../content/deck-list.js';
import { showTrainer } from '../trainer/session.js';
import { showStats } from '../progress/stats.js';
import { showSettings } from './settings.js';

const PAGE_IDS = ['page-decks', 'page-trainer', 'page-stats', 'page-settings'];

const SCREENS = {
  decks: () => showDecks(),
  trainer: () => showTrainer(),
  stats: () => showStats(),
  settings: () => showSettings(),
};

const PAGE_SCREENS = {
  'page-decks': 'decks',
  'page-trainer': 'trainer',
  'page-stats': 'stats',
  'page-settings': 'settings',
};

let _routing = false;

// The screen for a route (the fragment without "#"). The query after the
// first "?" belongs to the screen; unknown paths fall back to the deck list.
export function routeFor(route) {
  if (route === '' || route === 'decks') return 'decks';
  const path = route.split('?', 1)[0];
  return Object.hasOwn(SCREENS, path) ? path : 'decks';
}

export function navigate(path) {
  window.location.hash = `#${path}`;
}

function currentRoute() {
  return window.location.hash.replace(/^#/, '');
}

export function handleRoute() {
  if (_routing) return;
  _routing = true;
  try {
    showHeaderIcons();
    updateAccountMenu();
    updateLangMenu();
    SCREENS[routeFor(currentRoute())]();
  } finally {
    // Screens finish their loading later; the guard covers only this
    // synchronous part, and a throwing screen must not block later routes.
    _routing = false;
  }
}

// Exactly one page is visible: the given one loses `hidden`, the others get it.
export function showPage(pageId) {
  for (const id of PAGE_IDS) {
    document.getElementById(id)?.classList.toggle('hidden', id !== pageId);
  }
}

export function showHeaderIcons() {
  for (const element of [
    document.getElementById('streak-badge'),
    document.querySelector('.account-dropdown'),
  ]) {
    if (element) element.style.display = '';
  }
}

export function updateAccountMenu() {
  const items = document.querySelectorAll('#account-menu .dropdown-item');
  if (items.length < 2) return;
  const [help, settings] = [items[0], items[1]].map((item) => item.querySelector('span'));
  if (help) help.textContent = __('account.help');
  if (settings) settings.textContent = __('account.settings');
}

// Marks the language in use; the items' clicks are served by
// handleLangMenuClick, bound once on the menu.
export function updateLangMenu() {
  const lang = getLang();
  for (const item of document.querySelectorAll('#lang-menu .dropdown-item')) {
    item.classList.toggle('active', item.dataset.lang === lang);
  }
}

export function reRenderCurrentPage() {
  updateAccountMenu();
  updateLangMenu();
  const visible = PAGE_IDS.find((id) => {
    const page = document.getElementById(id);
    return page && !page.classList.contains('hidden');
  });
  if (visible) SCREENS[PAGE_SCREENS[visible]]();
}

function langDropdown() {
  return document.querySelector('.lang-dropdown');
}

export function toggleLangDropdown(event) {
  event.stopPropagation();
  langDropdown()?.classList.toggle('active');
}

// Document-wide: any click that is not on the trigger closes the menu,
// including one on the open menu's own background.
export function closeLangDropdown(event) {
  if (event.target.closest?.('#lang-trigger')) return;
  langDropdown()?.classList.remove('active');
}

export function handleLangMenuClick(event) {
  const item = event.target.closest?.('.dropdown-item[data-lang]');
  if (!item) return;
  event.stopPropagation();
  const lang = item.dataset.lang;
  if (lang === getLang()) return;
  setLang(lang);
  langDropdown()?.classList.remove('active');
  reRenderCurrentPage();
}
