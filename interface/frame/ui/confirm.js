// The shared yes/no dialog. One dialog is open at a time; its outcome is
// settled by the document-wide click handler below.
import { escapeText } from './escape.js';
import { __ } from './i18n.js';

const OVERLAY_ID = 'confirm-overlay';

let _confirmResolve = null;

function closeConfirm(result) {
  document.getElementById(OVERLAY_ID)?.remove();
  const resolve = _confirmResolve;
  _confirmResolve = null;
  resolve?.(result);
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
  });
}

// Clicks on the popup itself keep the dialog open; only the two buttons and
// the dimmed backdrop settle it.
export function handleConfirmClick(event) {
  const id = event.target?.id;
  if (id === 'confirm-ok') closeConfirm(true);
  else if (id === 'confirm-cancel' || id === OVERLAY_ID) closeConfirm(false);
}
