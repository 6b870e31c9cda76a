// Entry module of the page: wires the frame's listeners, then runs the
// start-up sequence once the document is ready.
import { handleFooterClick, openLegalUrl } from './legal.js';
import { installKeyboardShortcuts } from './keyboard.js';
import { closeLangDropdown, handleLangMenuClick, handleRoute, toggleLangDropdown } from './router.js';
import { navigate } from './pages.js';
import { handleConfirmClick } from './confirm.js';
import { initTheme, toggleTheme } from './theme.js';
import { initLang } from './i18n.js';
import { initStreak } from '../progress/streak.js';
import { trackWindowAttention } from './window-attention.js';
import { checkForUpdate } from './update-check.js';

const ACCOUNT_ACTIONS = {
  help: () => openLegalUrl('faq'),
  settings: () => navigate('settings'),
};

function handleAccountMenuClick(event) {
  const item = event.target.closest?.('.dropdown-item[data-action]');
  const action = item && ACCOUNT_ACTIONS[item.dataset.action];
  if (!action) return;
  event.preventDefault();
  action();
}

function installFrameListeners() {
  window.addEventListener('hashchange', handleRoute);
  document.getElementById('lang-trigger')?.addEventListener('click', toggleLangDropdown);
  document.addEventListener('click', closeLangDropdown);
  document.addEventListener('click', handleConfirmClick);
  document.getElementById('lang-menu')?.addEventListener('click', handleLangMenuClick);
  document.getElementById('account-menu')?.addEventListener('click', handleAccountMenuClick);
  document.getElementById('app-footer')?.addEventListener('click', handleFooterClick);
  document.getElementById('theme-btn')?.addEventListener('click', toggleTheme);
  installKeyboardShortcuts();
}

function startUp() {
  initTheme();
  initLang();
  trackWindowAttention();
  initStreak();
  handleRoute();
  // The check runs in the background while the first screen loads.
  Promise.resolve(checkForUpdate()).catch((error) => {
    console.error('[updater] check failed:', error);
  });
}

installFrameListeners();
if (document.readyState === 'loading') {
  document.addEventListener('DOMContentLoaded', startUp, { once: true });
} else {
  startUp();
}
