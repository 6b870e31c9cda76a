// Entry module of the page: wires the frame's listeners, then runs the
// start-up sequence once the document is ready.
import { handleFooterClick, openLegalUrl } from '../../ui/legal.js';
import { installKeyboardShortcuts } from '../../ui/keyboard.js';
import { installKeyOverview } from '../../ui/key-overview.js';
import { dismissMenu, installHeaderMenuKeys } from '../../ui/header-menus.js';
import { closeLangDropdown, handleLangMenuClick, handleRoute, reRenderCurrentPage, toggleLangDropdown } from './router.js';
import { navigate, visiblePageId } from '../../ui/pages.js';
import { handleConfirmClick } from '../../ui/confirm.js';
import { initTheme, toggleTheme } from '../../ui/theme.js';
import { initLang } from '../../ui/i18n.js';
import { initStreak, updateStreak } from '../../progress/streak.js';
import { onAnswerSaved } from '../../trainer/session/answer.js';
import { trackWindowAttention } from '../../ui/window-attention.js';
import { checkForUpdate } from '../update/update-check.js';
import { showDataFault } from '../../ui/data-notice.js';
import { onDataFault } from '../../store/data-faults.js';
import { mergeHistories, onProgressMerged, startHistorySync, syncStatus } from '../../trainer/history/history-sync.js';
import { initDailyReminder, noteStudyDay } from '../settings/daily-reminder.js';
import { afterDrawing } from '../../ui/after-drawing.js';
// The four screens, each registering itself with the router's page table.
import { deckListDrawn } from '../../content/deck-list/deck-list.js';
import '../../trainer/session/session.js';
import '../../trainer/word-list/word-list-screen.js';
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

// A data file the store cannot use is told on screen.
onDataFault(showDataFault);
// Progress merged from the history shows at once, except in a running session, which keeps
// the cards it drew (its answers still go into the merged progress).
onProgressMerged(() => {
  if (!['page-trainer', 'page-settings'].includes(visiblePageId())) reRenderCurrentPage();
});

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
  // The history is replayed while the first screen loads; answers given meanwhile wait for it.
  startHistorySync().catch((error) => {
    console.error('[history] start failed:', error);
  });
  // Coming back to the window is when another computer's answers are most likely new.
  window.addEventListener('focus', () => {
    if (syncStatus().folder) mergeHistories();
  });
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
