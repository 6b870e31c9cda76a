// Statistics screen: one deck in one study mode. Header, mode tabs, summary
// boxes and the level chart; it only reads, nothing on it changes a record.

import { spokenText } from '../ui/accessible-names.js';
import { escapeAttribute, escapeHtml } from '../ui/escape.js';
import { __ } from '../ui/i18n.js';
import { navigate, routeParams, showPage, registerScreen } from '../ui/pages.js';
import { readHistoryEvents } from '../store/history/history-events.js';
import { MODE_FLASH, MODE_LISTEN, MODE_WRITE, normalizeMode } from '../store/study-mode.js';
import { loadDeckData } from '../trainer/session/deck-loader.js';
import { nowSeconds } from '../trainer/schedule/model.js';
import { answersPerDay, dueForecast } from './history/history-figures.js';
import { historySectionMarkup } from './history/history-section.js';
import { LEVEL_COLORS, barWidth, statsFigures } from './stats-figures.js';

const LEVEL_LABEL_KEYS = Object.freeze([
  'page.stats.level_new',
  'page.stats.level_1min',
  'page.stats.level_10min',
  'page.stats.level_1day',
  'page.stats.level_4days',
  'page.stats.level_mastered',
]);

// Each loading takes a number; one that is no longer the latest draws
// nothing, so a slow load cannot overwrite the screen of a later route
// (quick tab switches).
let _drawId = 0;
let _listenersBound = false;

function statsContent() {
  return document.getElementById('stats-content');
}

function getLevelLabels() {
  return LEVEL_LABEL_KEYS.map((key) => __(key));
}

function showStats() {
  showPage('page-stats');
  bindListeners();
  const drawId = ++_drawId;
  const params = routeParams();
  const deckId = params.get('deck');
  if (!deckId) {
    navigate('');
    return;
  }
  // An empty mode value is no mode at all.
  const mode = params.get('mode') || MODE_FLASH;
  // Its failures end on the screen's error line; it never rejects.
  loadStats(deckId, mode, drawId);
}
registerScreen('stats', showStats);

async function loadStats(deckId, mode, drawId) {
  const container = statsContent();
  if (!container) return;
  container.innerHTML = `<div class="no-decks">${escapeHtml(__('page.stats.loading'))}</div>`;
  try {
    const [{ items, title, progress }, events] = await Promise.all([loadDeckData(deckId, mode), historyOrNull()]);
    if (drawId !== _drawId) return;
    renderStats(deckId, title, items, mode);
    showHistory(container, { items, progress, events, mode });
  } catch (error) {
    console.error(`[stats] deck ${deckId} could not be shown:`, error);
    if (drawId === _drawId) showError(container);
  }
}

// The history only adds to the figures: when it cannot be read the figures still show.
async function historyOrNull() {
  try {
    return await readHistoryEvents();
  } catch (error) {
    console.error('[stats] the answer history could not be read:', error);
    return null;
  }
}

// Below the figures and the study button, so the screen above stays as it was.
function showHistory(container, { items, progress, events, mode }) {
  const keys = new Set(Object.keys(items));
  const nowMs = Date.now();
  const perDay = events && answersPerDay(events, keys, normalizeMode(mode));
  const markup = historySectionMarkup({ perDay, forecast: dueForecast(progress, keys, nowMs), nowMs });
  container.querySelector('.stats-container').insertAdjacentHTML('beforeend', markup);
}

function showError(container) {
  container.innerHTML = `<div class="no-decks">${escapeHtml(__('page.stats.error'))}</div>
    <button type="button" class="session-btn">${escapeHtml(__('common.back'))}</button>`;
}

function modeTab(tabMode, labelKey, shownMode) {
  const shown = tabMode === shownMode;
  return `<button type="button" role="tab" aria-selected="${shown}" class="stats-mode-tab${shown ? ' active' : ''}" data-mode="${tabMode}">${escapeHtml(__(labelKey))}</button>`;
}

function statBox(boxClass, labelKey, count) {
  return `<div class="stat-box${boxClass ? ` ${boxClass}` : ''}">
      <div class="stat-label">${escapeHtml(__(labelKey))}</div>
      <div class="stat-value">${count}</div>
    </div>`;
}

function barRow(label, count, total, color) {
  return `<div class="bar-row">
      <div class="bar-label">${escapeHtml(label)}</div>
      <div class="bar-bg"><div class="bar-fill" style="width: ${barWidth(count, total)}%; background-color: ${color}"></div></div>
      <div class="bar-count">${count}</div>
    </div>`;
}

function renderStats(deckId, title, items, mode) {
  const container = statsContent();
  if (!container) return;
  const figures = statsFigures(items, nowSeconds());
  const rows = getLevelLabels()
    .map((label, level) => barRow(label, figures.levels[level], figures.total, LEVEL_COLORS[level]))
    .join('');
  container.innerHTML = `<div class="stats-container">
    <div class="stats-header">
      <button type="button" class="back-btn" aria-label="${escapeAttribute(spokenText('back'))}">\u2039</button>
      <h1 class="stats-title"></h1>
    </div>
    <div class="stats-mode-tabs" role="tablist">
      ${modeTab(MODE_FLASH, 'page.trainer.mode_flash', mode)}
      ${modeTab(MODE_WRITE, 'page.trainer.mode_write', mode)}
      ${modeTab(MODE_LISTEN, 'tools.listen.mode', mode)}
    </div>
    <div class="stats-summary">
      ${statBox('', 'page.stats.total', figures.total)}
      ${statBox('due', 'page.stats.due', figures.due)}
      ${statBox('learned', 'page.stats.learned', figures.learned)}
      ${statBox('learning', 'page.stats.in_progress', figures.inProgress)}
    </div>
    <div class="chart-section">
      <h3>${escapeHtml(__('page.stats.level_distribution'))}</h3>
      ${rows}
    </div>
    <button type="button" class="train-link">${escapeHtml(__('page.stats.learn_now'))}</button>
  </div>`;
  // Deck titles are data, never markup; the deck and mode ride along as
  // properties for the click handler rather than as attribute markup.
  const stats = container.querySelector('.stats-container');
  stats.querySelector('.stats-title').textContent = title;
  stats.dataset.deckId = deckId;
  stats.dataset.mode = mode;
}

function onContentClick(event) {
  if (event.target.closest('.session-btn')) {
    navigate('');
    return;
  }
  const stats = event.target.closest('.stats-container');
  if (!stats) return;
  const deck = encodeURIComponent(stats.dataset.deckId);
  const tab = event.target.closest('.stats-mode-tab');
  if (tab) navigate(`stats?deck=${deck}&mode=${tab.dataset.mode}`);
  else if (event.target.closest('.train-link')) navigate(`trainer?deck=${deck}&mode=${encodeURIComponent(stats.dataset.mode)}`);
  else if (event.target.closest('.back-btn')) navigate('');
}

function bindListeners() {
  if (_listenersBound) return;
  const container = statsContent();
  if (!container) return;
  container.addEventListener('click', onContentClick);
  _listenersBound = true;
}
