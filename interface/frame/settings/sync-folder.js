// "Sync folder" on the settings screen: the folder picked in the system's own dialog, "Stop
// syncing", and a line telling when the other computers were last merged and how many there
// are, or what keeps the folder from being used.

import { escapeHtml } from '../../ui/escape.js';
import { __, fillIn, getLang } from '../../ui/i18n.js';
import { RUNTIME_NATIVE, getRuntime } from '../../store/runtime.js';
import { chooseSyncFolder, onSyncStatus, setSyncFolder, syncStatus } from '../../trainer/history/history-sync.js';

const STATUS_ID = 'sync-folder-status';
const PROBLEM_TEXTS = { missing: 'sync.problem_missing', 'read-only': 'sync.problem_read_only', full: 'sync.problem_full' };

function mergedText(status) {
  if (!status.mergedAt) return __('sync.not_merged');
  const time = new Intl.DateTimeFormat(getLang(), { dateStyle: 'medium', timeStyle: 'short' }).format(status.mergedAt);
  if (status.computers === 0) return fillIn(__('sync.merged_none'), { time });
  if (status.computers === 1) return fillIn(__('sync.merged_one'), { time });
  return fillIn(__('sync.merged_many'), { time, count: status.computers });
}

// The lines under the buttons: where it syncs, the last merge, and any trouble.
function statusLines(status) {
  if (!status.folder) return [{ text: __('sync.off') }];
  const lines = [{ text: fillIn(__('sync.folder'), { folder: status.folder }) }, { text: mergedText(status) }];
  if (status.problem) {
    const key = PROBLEM_TEXTS[status.problem] ?? 'sync.problem_other';
    lines.push({ text: fillIn(__(key), { problem: status.problem }), failed: true });
  }
  const refusedByFile = new Map();
  for (const { file } of status.refused) refusedByFile.set(file, (refusedByFile.get(file) ?? 0) + 1);
  for (const [file, count] of refusedByFile) {
    lines.push({ text: fillIn(__(count === 1 ? 'sync.refused_one' : 'sync.refused'), { file, count }), failed: true });
  }
  return lines;
}

function statusMarkup(status) {
  return statusLines(status)
    .map(({ text, failed }) => `<div class="sync-line${failed ? ' is-error' : ''}">${escapeHtml(text)}</div>`).join('');
}

function buttonsMarkup(status) {
  const stop = status.folder ? `<button type="button" class="session-btn sync-stop">${escapeHtml(__('sync.stop'))}</button>` : '';
  return `<button type="button" class="session-btn sync-choose">${escapeHtml(__('sync.choose'))}</button>${stop}`;
}

/** The section's markup; only the program keeps a history to sync. */
export function syncFolderMarkup() {
  if (getRuntime() !== RUNTIME_NATIVE) return '';
  const status = syncStatus();
  return `<div class="settings-section sync-section" role="group" aria-labelledby="sync-folder-label">
      <div>
        <div class="sync-label" id="sync-folder-label">${escapeHtml(__('sync.title'))}</div>
        <div class="sync-desc">${escapeHtml(__('sync.desc'))}</div>
      </div>
      <div class="sync-buttons" id="sync-folder-buttons">${buttonsMarkup(status)}</div>
      <div id="${STATUS_ID}" class="sync-status" role="status">${statusMarkup(status)}</div>
    </div>`;
}

// Redraws the lines, and the buttons when "Stop syncing" comes or goes; a focus on a button that
// went moves to "Sync folder".
function showSyncStatus(status) {
  const line = document.getElementById(STATUS_ID);
  if (line) line.innerHTML = statusMarkup(status);
  const buttons = document.getElementById('sync-folder-buttons');
  if (!buttons || Boolean(buttons.querySelector('.sync-stop')) === Boolean(status.folder)) return;
  const hadFocus = buttons.contains(document.activeElement);
  buttons.innerHTML = buttonsMarkup(status);
  if (hadFocus) buttons.querySelector(status.folder ? '.sync-stop' : '.sync-choose')?.focus();
}

onSyncStatus(showSyncStatus);

/** Handles a click in the settings that belongs to the section; answers whether it did. */
export function onSyncFolderClick(target) {
  if (target.closest('.sync-choose')) {
    chooseSyncFolder().then((folder) => (folder ? setSyncFolder(folder) : null)).catch(showFailure);
    return true;
  }
  if (target.closest('.sync-stop')) {
    setSyncFolder(null).catch(showFailure);
    return true;
  }
  return false;
}

function showFailure(error) {
  const line = document.getElementById(STATUS_ID);
  if (!line) return;
  const text = fillIn(__('tools.data.failed'), { reason: error instanceof Error ? error.message : String(error) });
  line.insertAdjacentHTML('beforeend', `<div class="sync-line is-error">${escapeHtml(text)}</div>`);
}
