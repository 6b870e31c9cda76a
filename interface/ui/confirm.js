// The shared yes/no dialog. One dialog is open at a time; its outcome is
// settled by the document-wide click handler below. It is modal: while it is
// open every key acts inside it, and nothing behind it changes.
import { escapeHtml } from './escape.js';
import { __ } from './i18n.js';
import { cycleFocus } from './tab-key.js';

const OVERLAY_ID = 'confirm-overlay';

let _confirmResolve = null;
// Where the focus was before the dialog took it; it goes back there.
let _focusBefore = null;

function closeConfirm(result) {
  const overlay = document.getElementById(OVERLAY_ID);
  const hadFocus = overlay?.contains(document.activeElement);
  overlay?.remove();
  document.removeEventListener('keydown', keepKeysInside, true);
  const before = _focusBefore;
  _focusBefore = null;
  if (hadFocus && before?.isConnected) before.focus({ preventScroll: true });
  const resolve = _confirmResolve;
  _confirmResolve = null;
  resolve?.(result);
}

// Runs before every key handler below the window: Escape cancels, Tab and Shift+Tab go round
// the buttons, Enter and Space press the focused button (the browser's own action), and no key
// reaches the screen behind (a study shortcut would grade the hidden card).
function keepKeysInside(event) {
  const overlay = document.getElementById(OVERLAY_ID);
  if (!overlay) return;
  event.stopPropagation();
  if (event.key === 'Escape') {
    event.preventDefault();
    closeConfirm(false);
    return;
  }
  const buttons = [...overlay.querySelectorAll('button')];
  if (cycleFocus(event, buttons, document.activeElement)) return;
  if (!buttons.includes(document.activeElement)) event.preventDefault();
}

export function showConfirm(message) {
  // A dialog still open would leave a second overlay with the same id and a
  // caller waiting forever; it counts as cancelled instead.
  if (_confirmResolve || document.getElementById(OVERLAY_ID)) closeConfirm(false);

  return new Promise((resolve) => {
    _confirmResolve = resolve;
    const overlay = document.createElement('div');
    overlay.id = OVERLAY_ID;
    overlay.className = 'confirm-overlay';
    overlay.innerHTML =
      '<div class="confirm-popup" role="dialog" aria-modal="true" aria-labelledby="confirm-message">' +
      `<div id="confirm-message" class="confirm-message">${escapeHtml(message)}</div>` +
      '<div class="confirm-buttons">' +
      `<button type="button" id="confirm-cancel" class="confirm-btn confirm-no">${escapeHtml(__('common.cancel'))}</button>` +
      `<button type="button" id="confirm-ok" class="confirm-btn confirm-yes">${escapeHtml(__('common.confirm'))}</button>` +
      '</div></div>';
    document.body.appendChild(overlay);
    _focusBefore = document.activeElement;
    document.addEventListener('keydown', keepKeysInside, true);
    overlay.querySelector('button').focus();
  });
}

// Clicks on the popup itself keep the dialog open; only the two buttons and
// the dimmed backdrop settle it.
export function handleConfirmClick(event) {
  const id = event.target?.id;
  if (id === 'confirm-ok') closeConfirm(true);
  else if (id === 'confirm-cancel' || id === OVERLAY_ID) closeConfirm(false);
}
