// The My Words list screen (route "words"): the saved phrases with their translation in the
// interface language, a search field, and a button per phrase that takes it off the list.
// Its page is made on first use, beside the other pages of the frame.

import { escapeAttribute, escapeHtml } from '../../ui/escape.js';
import { __, fillIn, getLang } from '../../ui/i18n.js';
import { navigate, registerScreen, showPage } from '../../ui/pages.js';
import { buildCustomItems } from '../../content/decks/custom-deck.js';
import { loadCustomList, removeCustomPhrase } from '../../store/store.js';
import { rowMatches, wordRows } from './word-list-rules.js';


const PAGE_ID = 'page-words';
let _drawId = 0;
let _rows = [];
let _query = '';

function wordsPage() {
  let page = document.getElementById(PAGE_ID);
  if (!page) {
    page = document.createElement('div');
    page.id = PAGE_ID;
    page.className = 'page hidden';
    page.innerHTML = '<div id="words-content"></div>';
    document.getElementById('app-footer')?.before(page);
    page.addEventListener('click', onClick);
    page.addEventListener('input', onInput);
  }
  return page;
}

async function showWordList() {
  const page = wordsPage();
  showPage(PAGE_ID);
  const drawId = ++_drawId;
  const content = page.querySelector('#words-content');
  if (!content.querySelector('.words-box')) {
    content.innerHTML = `<div class="no-decks">${escapeHtml(__('page.decks.loading'))}</div>`;
  }
  try {
    const list = await loadCustomList();
    const phrases = Array.isArray(list) ? list : [];
    const items = await buildCustomItems(phrases);
    if (drawId !== _drawId) return;
    _rows = wordRows(phrases, items, getLang());
    drawScreen(content);
  } catch (error) {
    console.error('[words] loading the list failed:', error);
    if (drawId === _drawId) content.innerHTML = `<div class="no-decks">${escapeHtml(__('page.stats.error'))}</div>`;
  }
}

function drawScreen(content) {
  const title = escapeHtml(__('tools.words.title'));
  const search = escapeHtml(__('tools.words.search'));
  content.innerHTML = `<div class="words-box">
    <div class="words-header">
      <button type="button" class="back-btn words-back" aria-label="${escapeAttribute(__('common.back'))}">\u2039</button>
      <h1>${title}</h1>
    </div>
    <input type="search" class="words-search" autocomplete="off" spellcheck="false"
      aria-label="${search}" placeholder="${search}">
    <p class="words-count"></p>
    <ul class="words-list"></ul>
  </div>`;
  const field = content.querySelector('.words-search');
  field.value = _query;
  drawRows(content);
}

function drawRows(content) {
  const shown = _rows.filter((row) => rowMatches(row, _query));
  const list = content.querySelector('.words-list');
  const count = content.querySelector('.words-count');
  count.textContent = _rows.length === 0 ? __('tools.words.empty')
    : shown.length === 0 ? __('tools.words.no_match')
      : fillIn(__('tools.words.count'), { count: shown.length });
  list.innerHTML = shown.map(({ phrase, translation }) => {
    const remove = escapeHtml(fillIn(__('tools.words.remove'), { phrase }));
    return `<li class="words-row" data-phrase="${escapeAttribute(phrase)}">
      <div class="words-text">
        <span class="words-phrase" lang="pt-PT">${escapeHtml(phrase)}</span>
        <span class="words-translation">${escapeHtml(translation)}</span>
      </div>
      <button type="button" class="icon-btn words-remove" aria-label="${remove}" title="${remove}">\u{1F5D1}\uFE0F</button>
    </li>`;
  }).join('');
}

function onInput(event) {
  if (!event.target.matches('.words-search')) return;
  _query = event.target.value;
  drawRows(wordsPage().querySelector('#words-content'));
}

async function removeRow(button) {
  const row = button.closest('.words-row');
  const phrase = row?.dataset.phrase;
  if (phrase === undefined) return;
  // Where the keyboard focus goes once the row is gone: the next row's button, else the search.
  const next = row.nextElementSibling?.dataset.phrase ?? row.previousElementSibling?.dataset.phrase ?? null;
  try {
    await removeCustomPhrase(phrase);
  } catch (error) {
    console.error('[words] removing failed:', error);
    return;
  }
  _rows = _rows.filter((entry) => entry.phrase !== phrase);
  const content = wordsPage().querySelector('#words-content');
  drawRows(content);
  const target = next === null ? null
    : [...content.querySelectorAll('.words-row')].find((entry) => entry.dataset.phrase === next)?.querySelector('.words-remove');
  (target ?? content.querySelector('.words-search'))?.focus();
}

function onClick(event) {
  const remove = event.target.closest('.words-remove');
  if (remove) {
    removeRow(remove);
    return;
  }
  if (event.target.closest('.words-back')) navigate('');
}

registerScreen('words', showWordList);
