// The deck list: the start screen. One card per deck with its mastery ring,
// order arrows, description and statistics buttons, its due figures, and on
// My Words the button to the list of saved phrases.

import { spokenText } from '../../ui/accessible-names.js';
import { escapeAttribute, escapeHtml } from '../../ui/escape.js';
import { __, getLang } from '../../ui/i18n.js';
import { navigate, showPage, registerScreen } from '../../ui/pages.js';
import { cycleFocus } from '../../ui/tab-key.js';
import { loadAllWordProgress, loadCustomList, loadDeckOrder, saveDeckOrder } from '../../store/store.js';
import {
  CATALOGUE_PATH, DEFAULT_SORT,
  deckIdFromFile, deckInfo, deckSort, deckTitle, fetchDeck, hasInfo,
} from '../decks/decks.js';
import { isCustomDeck } from '../decks/custom-deck.js';
import { masteryPercent, orderSummaries, ringDashArray } from './deck-summary.js';
import { showDueFigures } from './due-badges.js';

// Each drawing takes a number; a drawing that is no longer the latest stops
// before it appends anything, so a language change during the first drawing
// cannot append the cards twice.
let _drawId = 0;
// Description HTML of the cards on screen, by deck id.
const _infoByDeck = new Map();
let _listenersBound = false;
// The latest drawing, settled when its cards are in (or it gave up).
let _drawing = Promise.resolve();

function deckListElement() {
  return document.getElementById('deck-list');
}

function showOnlyLine(list, html) {
  list.innerHTML = `<div class="no-decks">${html}</div>`;
}

// The deck whose title takes the focus when the list is next drawn: the one a session left.
let _deckToFocus = null;

/** The next drawing of the list puts the focus on the title of deck `deckId`. */
export function focusDeckOnReturn(deckId) {
  _deckToFocus = deckId ?? null;
}

function focusAwaitedDeck(list) {
  const deckId = _deckToFocus;
  _deckToFocus = null;
  if (!deckId) return;
  const card = [...list.querySelectorAll('.deck-card')].find((element) => element.dataset.deckId === deckId);
  card?.querySelector('.deck-title')?.focus({ preventScroll: false });
}

export function showDecks() {
  showPage('page-decks');
  const heading = document.getElementById('decks-title');
  if (heading) heading.textContent = __('page.decks.title');
  bindListeners();
  _drawing = loadDeckList().catch((error) => console.error('[decks] render error:', error));
}

/** Settles once the deck list's latest drawing has put its cards in (at once when none runs). */
export function deckListDrawn() {
  return _drawing;
}
registerScreen('decks', showDecks);

export async function loadDeckList() {
  const drawId = ++_drawId;
  // The learner's files are read while the catalogue comes, not after it.
  const reads = { shared: loadSharedState(), deckOrder: loadDeckOrder() };
  let response = null;
  try {
    response = await fetch(CATALOGUE_PATH);
  } catch {
    response = null;
  }
  // Without a catalogue there are no decks: out of reach, the hint names their folder.
  if (!response || !response.ok) {
    const list = deckListElement();
    if (list) showOnlyLine(list, response ? escapeHtml(__('page.decks.empty')) : __('page.decks.empty_hint')); // the hint carries markup
    return undefined;
  }
  // An unreadable catalogue leaves the list as it was.
  const catalogue = await response.json();
  return renderDecksFromIndex(catalogue, drawId, reads);
}

function failedSummary(deckId, position, fallbackTitle) {
  return { deckId, position, title: fallbackTitle || deckId, sort: DEFAULT_SORT, percent: 0, custom: false, info: '' };
}

async function buildSummary(deckId, position, sharedState, context) {
  const { lang, fallbackTitle } = context;
  try {
    const [{ metadata, items }, { progress, customList }] = await Promise.all([fetchDeck(deckId), sharedState]);
    const custom = isCustomDeck(deckId);
    // My Words takes its phrases from the learner's list; only their records count.
    const phrases = custom ? customList : Object.keys(items);
    return {
      deckId,
      position,
      title: deckTitle(metadata, lang, deckId),
      sort: deckSort(metadata),
      percent: masteryPercent(phrases, custom ? {} : items, progress),
      custom,
      info: deckInfo(metadata, lang),
      // What the due figures count, so that they need not read the deck again.
      contents: { phrases, items: custom ? {} : items },
    };
  } catch (error) {
    console.error(`[decks] deck ${deckId} unavailable:`, error);
    return failedSummary(deckId, position, fallbackTitle);
  }
}

async function loadSharedState() {
  // The flash-mode map is read once per drawing and shared by every summary.
  const [customList, progress] = await Promise.all([loadCustomList(), loadAllWordProgress()]);
  return { customList: Array.isArray(customList) ? customList : [], progress };
}

// `reads` are the learner's files when already asked for ({ shared, deckOrder }).
async function renderDecksFromIndex(catalogue, drawId = ++_drawId, reads = {}) {
  const list = deckListElement();
  if (!list) return;
  const entries = (Array.isArray(catalogue?.decks) ? catalogue.decks : [])
    .filter((entry) => typeof entry?.file === 'string');
  list.innerHTML = '';
  // The data files and the deck files are requested together rather than one after another;
  // with a large data document each read of it is a long round trip.
  const shared = reads.shared ?? loadSharedState();
  const deckOrder = reads.deckOrder ?? loadDeckOrder();
  const lang = getLang();
  const summaries = await Promise.all(entries.map((entry, position) => buildSummary(
    deckIdFromFile(entry.file), position, shared,
    { lang, fallbackTitle: typeof entry.title === 'string' ? entry.title : '' },
  )));
  const order = await deckOrder;
  if (drawId !== _drawId) return;
  list.innerHTML = '';
  _infoByDeck.clear();
  for (const summary of orderSummaries(summaries, order)) appendDeckCard(summary);
  updateArrowStates();
  focusAwaitedDeck(list);
  const read = summaries.filter((summary) => summary.contents);
  showDueFigures(list, new Map(read.map((summary) => [summary.deckId, summary.contents])))
    .catch((error) => console.error('[decks] due figures:', error));
}

function ringMarkup(percent) {
  return `<div class="deck-progress">
      <svg class="progress-ring" width="36" height="36" viewBox="0 0 36 36" aria-hidden="true">
        <circle class="progress-bg" cx="18" cy="18" r="15.5" fill="none" stroke-width="3"></circle>
        <circle class="progress-fg" cx="18" cy="18" r="15.5" fill="none" stroke-width="3"
          stroke-linecap="round" stroke-dasharray="${ringDashArray(percent)}" transform="rotate(-90 18 18)"></circle>
      </svg>
      <span class="progress-label">${percent}%</span>
    </div>`;
}

const SORT_BUTTONS = `<div class="deck-sort-btns">
      <button type="button" class="sort-btn sort-up" title="Nach oben">\u25B2</button>
      <button type="button" class="sort-btn sort-down" title="Nach unten">\u25BC</button>
    </div>`;

function appendDeckCard({ deckId, title, percent, custom, info }) {
  const list = deckListElement();
  if (!list) return;
  const card = document.createElement('div');
  card.className = custom ? 'deck-card deck-card-custom' : 'deck-card';
  card.dataset.deckId = deckId;
  const infoButton = hasInfo(info) ? '<button type="button" class="icon-btn info-btn">\u2139\uFE0F</button>' : '';
  const wordsButton = isCustomDeck(deckId) ? '<button type="button" class="icon-btn words-btn">\u{1F4DD}</button>' : '';
  card.innerHTML = `<div class="deck-card-inner">
    ${custom ? '' : SORT_BUTTONS}
    ${ringMarkup(percent)}
    <div class="deck-title" tabindex="0"></div>
    ${infoButton}
    ${wordsButton}
    <button type="button" class="icon-btn stats-btn">\u{1F4CA}</button>
  </div>`;
  // Set as text: deck titles are data, never markup.
  card.querySelector('.deck-title').textContent = title;
  // Tooltips and names set as properties: no markup is built from the title.
  const infoBtn = card.querySelector('.info-btn');
  if (infoBtn) infoBtn.title = __('page.decks.info_btn');
  card.querySelector('.stats-btn').title = __('page.decks.stats_btn');
  const wordsBtn = card.querySelector('.words-btn');
  if (wordsBtn) {
    wordsBtn.title = __('tools.words.open');
    wordsBtn.setAttribute('aria-label', wordsBtn.title);
  }
  nameDeckButtons(card, title);
  if (hasInfo(info)) _infoByDeck.set(deckId, info);
  list.append(card);
}

// Symbols and tooltips say what a button does but not to which deck; a
// screen reader moving through the buttons alone hears both.
const DECK_BUTTON_NAMES = [
  ['.sort-up', 'deckUp'],
  ['.sort-down', 'deckDown'],
  ['.info-btn', 'deckInfo'],
  ['.stats-btn', 'deckStats'],
];

function nameDeckButtons(card, title) {
  for (const [selector, which] of DECK_BUTTON_NAMES) {
    card.querySelector(selector)?.setAttribute('aria-label', spokenText(which, { deck: title }));
  }
}

function movableCards() {
  const list = deckListElement();
  return list ? [...list.querySelectorAll('.deck-card')].filter((card) => card.querySelector('.deck-sort-btns')) : [];
}

export async function moveDeck(deckId, direction) {
  const cards = movableCards();
  const index = cards.findIndex((card) => card.dataset.deckId === deckId);
  const target = cards[index + direction];
  if (index < 0 || !target) return;
  // The neighbour moves, not the card: a moved element loses the keyboard focus, and the
  // learner's focus is on this card's arrow.
  if (direction < 0) cards[index].after(target);
  else cards[index].before(target);
  try {
    await persistDeckOrder();
  } catch (error) {
    console.error('moveDeck failed:', error);
  } finally {
    updateArrowStates();
  }
}

async function persistDeckOrder() {
  const list = deckListElement();
  if (!list) return;
  const order = {};
  [...list.querySelectorAll('.deck-card')].forEach((card, position) => {
    order[card.dataset.deckId] = position;
  });
  await saveDeckOrder(order);
}

function updateArrowStates() {
  const cards = movableCards();
  const dim = (button, atEnd) => {
    button.style.opacity = atEnd ? '0.3' : '1';
    // Still focusable, so a keyboard learner does not lose the place; it only does nothing.
    button.setAttribute('aria-disabled', String(atEnd));
  };
  cards.forEach((card, index) => {
    dim(card.querySelector('.sort-up'), index === 0);
    dim(card.querySelector('.sort-down'), index === cards.length - 1);
  });
}

// The info button that opened the window, given the focus back on closing.
let _infoOpener = null;

function closeDeckInfoPopup() {
  const overlays = document.querySelectorAll('.deck-info-overlay');
  if (overlays.length === 0) return;
  const hadFocus = [...overlays].some((overlay) => overlay.contains(document.activeElement));
  overlays.forEach((overlay) => overlay.remove());
  const opener = _infoOpener;
  _infoOpener = null;
  if (hadFocus && opener?.isConnected) opener.focus({ preventScroll: true });
}

function showDeckInfoPopup(infoHtml, title, opener = null) {
  closeDeckInfoPopup();
  _infoOpener = opener;
  const overlay = document.createElement('div');
  overlay.className = 'deck-info-overlay';
  // Deck descriptions are shipped HTML: paragraphs, lists and bold text.
  overlay.innerHTML = `<div class="deck-info-popup" role="dialog" aria-modal="true" aria-label="${escapeAttribute(title)}">
    <button type="button" class="deck-info-close" aria-label="${escapeAttribute(spokenText('close'))}">\u00D7</button>
    <div class="deck-info-content">${infoHtml}</div>
  </div>`;
  document.body.append(overlay);
  overlay.querySelector('.deck-info-close').focus();
}

function onListClick(event) {
  const card = event.target.closest('.deck-card');
  if (!card) return;
  const deckId = card.dataset.deckId;
  const query = encodeURIComponent(deckId);
  if (event.target.closest('.deck-title')) {
    navigate(`trainer?deck=${query}`);
    return;
  }
  const action = [
    ['.sort-up', () => moveDeck(deckId, -1)],
    ['.sort-down', () => moveDeck(deckId, 1)],
    ['.info-btn', () => showDeckInfoPopup(_infoByDeck.get(deckId) ?? '', card.querySelector('.deck-title')?.textContent ?? deckId, event.target.closest('.info-btn'))],
    ['.stats-btn', () => navigate(`stats?deck=${query}`)],
    ['.words-btn', () => navigate('words')],
  ].find(([selector]) => event.target.closest(selector));
  if (!action) return;
  // The card's buttons keep their clicks to themselves.
  event.stopPropagation();
  action[1]();
}

function onDocumentClick(event) {
  const overlay = event.target.closest?.('.deck-info-overlay');
  if (!overlay) return;
  if (event.target === overlay || event.target.closest('.deck-info-close')) closeDeckInfoPopup();
}

// While the info window is open the focus goes round its controls.
function onKeyDown(event) {
  const overlay = document.querySelector('.deck-info-overlay');
  if (!overlay) return;
  if (event.key === 'Escape') closeDeckInfoPopup();
  else cycleFocus(event, [...overlay.querySelectorAll('button, a[href]')], document.activeElement);
}

// Enter on a focused deck title opens the deck, as a click does.
function onListKeyDown(event) {
  if (event.key !== 'Enter' || !event.target.classList?.contains('deck-title')) return;
  event.preventDefault();
  event.target.click();
}

function bindListeners() {
  if (_listenersBound) return;
  const list = deckListElement();
  if (!list) return;
  list.addEventListener('click', onListClick);
  list.addEventListener('keydown', onListKeyDown);
  document.addEventListener('click', onDocumentClick);
  document.addEventListener('keydown', onKeyDown);
  _listenersBound = true;
}
