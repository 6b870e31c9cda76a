// The key overview: "?" outside a text field shows the keys of the screen on view, "?" again
// or Escape closes it. While it is open the focus stays in it and no other key reaches the
// screen; on closing the focus goes back where it was.

import { escapeHtml } from './escape.js';
import { __ } from './i18n.js';
import { isTextField } from './keyboard.js';
import { hasOwnKeys, keyOverviewRows, NAMED_KEYS } from './key-overview-table.js';
import { visiblePageId } from './pages.js';
import { tabStep } from './tab-key.js';

const OVERLAY_ID = 'key-overview';
let _returnFocus = null;

// The trainer page holds four screens: the setup, the flip card, the writing card and the
// listening card (a writing card that plays instead of showing).
function screenOnView() {
  const page = visiblePageId();
  if (page !== 'page-trainer') return page;
  const card = document.querySelector('#trainer-content #flashcard');
  if (!card) return 'trainer-setup';
  if (card.classList.contains('listening-card')) return 'trainer-listen';
  return card.classList.contains('writing-card') ? 'trainer-write' : 'trainer-flash';
}

function keyName(key) {
  return Object.hasOwn(NAMED_KEYS, key) ? __(NAMED_KEYS[key]) : key;
}

function overviewMarkup(screen) {
  const rows = keyOverviewRows(screen).map(({ keys, does }) => {
    const caps = keys.map((key) => `<kbd>${escapeHtml(keyName(key))}</kbd>`).join(' ');
    return `<tr><td class="key-overview-keys">${caps}</td><td>${escapeHtml(__(does))}</td></tr>`;
  }).join('');
  const note = hasOwnKeys(screen) ? '' : `<p class="key-overview-note">${escapeHtml(__('tools.keys.none'))}</p>`;
  return `<div class="key-overview-popup" role="dialog" aria-modal="true" aria-labelledby="key-overview-title">
    <h2 id="key-overview-title">${escapeHtml(__('tools.keys.title'))}</h2>
    ${note}
    <table class="key-overview-table">${rows}</table>
    <button type="button" class="confirm-btn key-overview-close">${escapeHtml(__('tools.keys.close'))}</button>
  </div>`;
}

function isKeyOverviewOpen() {
  return Boolean(document.getElementById(OVERLAY_ID));
}

function openKeyOverview() {
  if (isKeyOverviewOpen()) return;
  _returnFocus = document.activeElement;
  const overlay = document.createElement('div');
  overlay.id = OVERLAY_ID;
  overlay.className = 'key-overview-overlay';
  overlay.innerHTML = overviewMarkup(screenOnView());
  overlay.addEventListener('click', (event) => {
    if (event.target === overlay || event.target.closest('.key-overview-close')) closeKeyOverview();
  });
  document.body.appendChild(overlay);
  overlay.querySelector('.key-overview-close').focus();
}

function closeKeyOverview() {
  document.getElementById(OVERLAY_ID)?.remove();
  const back = _returnFocus;
  _returnFocus = null;
  if (back?.isConnected && typeof back.focus === 'function') back.focus();
}

// Runs before every other key handler (window, capture phase).
function onKey(event) {
  if (isKeyOverviewOpen()) {
    // The screen underneath gets no key while the overview is open.
    event.stopPropagation();
    if (event.key === 'Escape' || event.key === '?') {
      event.preventDefault();
      closeKeyOverview();
    } else if (tabStep(event) !== 0) {
      // The close button is the overview's one control: the focus stays on it.
      event.preventDefault();
      document.querySelector(`#${OVERLAY_ID} .key-overview-close`)?.focus();
    }
    return;
  }
  if (event.key !== '?' || event.ctrlKey || event.altKey || event.metaKey) return;
  if (isTextField(document.activeElement) || document.querySelector('.confirm-overlay')) return;
  event.preventDefault();
  event.stopPropagation();
  openKeyOverview();
}

export function installKeyOverview() {
  window.addEventListener('keydown', onKey, { capture: true });
}
