// Page frame: maps the address fragment to a screen and keeps the header's
// menus in step with the interface language. Screens register themselves
// with pages.js; the entry module loads them.
import { getLang, setLang, __ } from '../../ui/i18n.js';
import { dismissMenu } from '../../ui/header-menus.js';
import { PAGE_ROUTES, currentRoute, routeFor, showScreen, visiblePageId } from '../../ui/pages.js';
import { refreshDailyReminder } from '../settings/daily-reminder.js';

let _routing = false;

export function handleRoute() {
  if (_routing) return;
  _routing = true;
  try {
    showHeaderIcons();
    updateAccountMenu();
    updateLangMenu();
    showScreen(routeFor(currentRoute()));
  } finally {
    // Screens finish their loading later; the guard covers only this
    // synchronous part, and a throwing screen must not block later routes.
    _routing = false;
  }
}

function showHeaderIcons() {
  for (const element of [
    document.getElementById('streak-badge'),
    document.querySelector('.account-dropdown'),
  ]) {
    if (element) element.style.display = '';
  }
}

function updateAccountMenu() {
  const items = document.querySelectorAll('#account-menu .dropdown-item');
  if (items.length < 2) return;
  const [help, settings] = [items[0], items[1]].map((item) => item.querySelector('span'));
  if (help) help.textContent = __('account.help');
  if (settings) settings.textContent = __('account.settings');
}

// Marks the language in use; the items' clicks are served by
// handleLangMenuClick, bound once on the menu.
function updateLangMenu() {
  const lang = getLang();
  for (const item of document.querySelectorAll('#lang-menu .dropdown-item')) {
    const active = item.dataset.lang === lang;
    item.classList.toggle('active', active);
    // The check mark is drawn only; this is what a screen reader says instead.
    if (active) item.setAttribute('aria-current', 'true');
    else item.removeAttribute('aria-current');
  }
}

export function reRenderCurrentPage() {
  updateAccountMenu();
  updateLangMenu();
  const visible = visiblePageId();
  if (visible) showScreen(PAGE_ROUTES[visible]);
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
  // The reminder's texts follow the learner's language.
  refreshDailyReminder();
  dismissMenu(langDropdown());
  reRenderCurrentPage();
}
