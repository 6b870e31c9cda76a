// The shared yes/no dialog. One dialog is open at a time; its outcome is
// settled by the document-wide click handler below.
import { escapeText } from './escape.js';
import { __ } from './i18n.js';

const OVERLAY_ID = 'confirm-overlay';

let _confirmResolve = null;
// Where the focus was before the dialog took it; it goes back there.
let _focusBefore = null;

function closeConfirm(result) {
  const overlay = document.getElementById(OVERLAY_ID);
  const hadFocus = overlay?.contains(document.activeElement);
  overlay?.remove();
  document.removeEventListener('keydown', keepTabInside, true);
  const before = _focusBefore;
  _focusBefore = null;
  if (hadFocus && before?.isConnected) before.focus({ preventScroll: true });
  const resolve = _confirmResolve;
  _confirmResolve = null;
  resolve?.(result);
}

// Tab and Shift+Tab go round the dialog's buttons while it is open.
function keepTabInside(event) {
  if (event.key !== 'Tab') return;
  const buttons = [...(document.getElementById(OVERLAY_ID)?.querySelectorAll('button') ?? [])];
  if (buttons.length === 0) return;
  event.preventDefault();
  const at = buttons.indexOf(document.activeElement);
  const step = event.shiftKey ? -1 : 1;
  const next = at < 0 ? 0 : (at + step + buttons.length) % buttons.length;
  buttons[next].focus();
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
      '<div class="confirm-popup">' +
      `<div class="confirm-message">${escapeText(message)}</div>` +
      '<div class="confirm-buttons">' +
      `<button type="button" id="confirm-cancel" class="confirm-btn confirm-no">${escapeText(__('common.cancel'))}</button>` +
      `<button type="button" id="confirm-ok" class="confirm-btn confirm-yes">${escapeText(__('common.confirm'))}</button>` +
      '</div></div>';
    document.body.appendChild(overlay);
    _focusBefore = document.activeElement;
    document.addEventListener('keydown', keepTabInside, true);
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
