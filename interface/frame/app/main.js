// Entry module of the page: wires the frame's listeners, then runs the
// start-up sequence once the document is ready.
import { handleFooterClick, openLegalUrl } from '../ui/legal.js';
import { installKeyboardShortcuts } from '../ui/keyboard.js';
import { installKeyOverview } from '../ui/key-overview.js';
import { dismissMenu, installHeaderMenuKeys } from '../ui/header-menus.js';
import { closeLangDropdown, handleLangMenuClick, handleRoute, toggleLangDropdown } from './router.js';
import { navigate } from '../ui/pages.js';
import { handleConfirmClick } from '../ui/confirm.js';
import { initTheme, toggleTheme } from '../ui/theme.js';
import { initLang } from '../ui/i18n.js';
import { initStreak, updateStreak } from '../../progress/streak.js';
import { onAnswerSaved } from '../../trainer/answer.js';
import { trackWindowAttention } from '../ui/window-attention.js';
import { checkForUpdate } from '../update/update-check.js';
import { initDailyReminder, noteStudyDay } from '../settings/daily-reminder.js';
import { afterDrawing } from '../ui/after-drawing.js';
// The four screens, each registering itself with the router's page table.
import { deckListDrawn } from '../../content/deck-list.js';
import '../../trainer/session.js';
import '../../trainer/word-list-screen.js';
import '../../progress/stats.js';
import '../settings/settings.js';

const ACCOUNT_ACTIONS = {
  help: () => openLegalUrl('faq'),
  settings: () => navigate('settings'),
};

function handleAccountMenuClick(event) {
  const item = event.target.closest?.('.dropdown-item[data-action]');
  const action = item && ACCOUNT_ACTIONS[item.dataset.action];
  if (!action) return;
  event.preventDefault();
  dismissMenu(item.closest('.dropdown-wrapper'));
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
  installKeyOverview();
  installHeaderMenuKeys();
}

// Every stored answer counts the day for the streak.
onAnswerSaved(() => {
  noteStudyDay(updateStreak().lastDate);
});

function startUp() {
  initTheme();
  initLang();
  trackWindowAttention();
  initStreak();
  handleRoute();
  // The check and the reminder's hand-over run in the background once the first screen is
  // drawn: started sooner, the check's helper process and requests share the machine with
  // that first frame.
  deckListDrawn().then(() => afterDrawing(() => {
    Promise.resolve(checkForUpdate()).catch((error) => {
      console.error('[updater] check failed:', error);
    });
    initDailyReminder();
  }));
}

installFrameListeners();
if (document.readyState === 'loading') {
  document.addEventListener('DOMContentLoaded', startUp, { once: true });
} else {
  startUp();
}
