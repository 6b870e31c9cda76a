// "Export progress" and "Import progress" on the settings screen, and the copy of the data
// made before a reset or an import replaces it. The files are chosen in the system's own
// dialogs, opened by the host; the page sees only the file it is given.

import { showConfirm } from '../../ui/confirm.js';
import { escapeHtml } from '../../ui/escape.js';
import { __, fillIn, initLang } from '../../ui/i18n.js';
import { initTheme } from '../../ui/theme.js';
import { renderStreak } from '../../progress/streak.js';
import { LOCAL_KEYS, readLocal, removeLocal, writeLocal } from '../../store/local/local-keys.js';
import {
  CARRIED_LOCAL_KEYS, buildProgressFile, checkProgressFile, progressFileName,
} from '../../store/progress-file.js';
import { RUNTIME_NATIVE, getRuntime } from '../../store/runtime.js';
import { PartlyReplaced } from '../../store/data-faults.js';
import { loadAllData, replaceAllData } from '../../store/store.js';

const STATUS_ID = 'progress-transfer-status';
// Theme and language are kept as plain text, settings and streak as JSON.
const TEXT_KEYS = new Set([LOCAL_KEYS.THEME, LOCAL_KEYS.LANG]);

function host() {
  return getRuntime() === RUNTIME_NATIVE ? globalThis.verboltHost : null;
}

/** Copies both data files aside before `reason` ('reset' or 'import') replaces them; only the host keeps files. */
export async function backupBeforeReplacing(reason) {
  await host()?.invoke('backup_data_files', { reason });
}

export function progressTransferMarkup() {
  const buttons = host()
    ? `<div class="transfer-buttons">
        <button type="button" class="session-btn transfer-export">${escapeHtml(__('tools.data.export'))}</button>
        <button type="button" class="session-btn transfer-import">${escapeHtml(__('tools.data.import'))}</button>
      </div>`
    : `<div class="transfer-desc">${escapeHtml(__('tools.data.no_host'))}</div>`;
  return `<div class="settings-section transfer-section">
      <div>
        <div class="transfer-label">${escapeHtml(__('tools.data.title'))}</div>
        <div class="transfer-desc">${escapeHtml(__('tools.data.desc'))}</div>
      </div>
      ${buttons}
      <div id="${STATUS_ID}" class="transfer-status" role="status"></div>
    </div>`;
}

function showStatus(text, failed = false) {
  const line = document.getElementById(STATUS_ID);
  if (!line) return;
  line.textContent = text;
  line.classList.toggle('is-error', failed);
}

function reasonOf(error) {
  return error instanceof Error ? error.message : String(error);
}

function errorText(error) {
  return fillIn(__('tools.data.failed'), { reason: reasonOf(error) });
}

// An import either replaced both files or neither; the learner is told which.
function importFailureText(error) {
  if (error instanceof PartlyReplaced) {
    const cause = error.cause ?? error;
    return fillIn(__('data.import_partly'), { done: error.replaced.join(', '), failed: error.failed.join(', '), reason: reasonOf(cause) });
  }
  return fillIn(__('data.import_nothing'), { reason: reasonOf(error) });
}

function readCarriedLocal() {
  const local = {};
  for (const key of CARRIED_LOCAL_KEYS) {
    const text = readLocal(key);
    if (text === null) continue;
    if (TEXT_KEYS.has(key)) {
      local[key] = text;
      continue;
    }
    try {
      local[key] = JSON.parse(text);
    } catch {
      // An unreadable record reads as its default here too: it is left out.
    }
  }
  return local;
}

function applyCarriedLocal(local) {
  for (const key of CARRIED_LOCAL_KEYS) {
    if (!Object.hasOwn(local, key)) removeLocal(key);
    else writeLocal(key, TEXT_KEYS.has(key) ? local[key] : JSON.stringify(local[key]));
  }
  initTheme();
  initLang();
  renderStreak();
}

async function exportProgress() {
  try {
    const { document, customList } = await loadAllData();
    const text = buildProgressFile({ document, customList, local: readCarriedLocal() });
    const answer = await host().invoke('save_text_file', { suggested_name: progressFileName(), text });
    if (answer?.saved) showStatus(fillIn(__('tools.data.exported'), { name: answer.name }));
  } catch (error) {
    console.error('[settings] export failed:', error);
    showStatus(errorText(error), true);
  }
}

function refusalText(name, { reason, where }) {
  const why = fillIn(__(`tools.data.reason_${reason}`), { where });
  return fillIn(__('tools.data.bad_file'), { name, reason: why });
}

/** Imports a progress file; `redraw` draws the settings screen again in the language imported. */
async function importProgress(redraw) {
  try {
    const answer = await host().invoke('open_text_file', {});
    if (!answer?.opened) return;
    const checked = checkProgressFile(answer.text);
    if (!checked.ok) {
      showStatus(refusalText(answer.name, checked), true);
      return;
    }
    if (!(await showConfirm(fillIn(__('tools.data.import_confirm'), { name: answer.name })))) return;
    try {
      // Without a copy of the current data nothing is replaced.
      await backupBeforeReplacing('import');
      await replaceAllData(checked.document, checked.customList);
    } catch (error) {
      console.error('[settings] import failed:', error);
      showStatus(importFailureText(error), true);
      return;
    }
    applyCarriedLocal(checked.local);
    redraw();
    showStatus(fillIn(__('tools.data.imported'), { name: answer.name }));
  } catch (error) {
    console.error('[settings] import failed:', error);
    showStatus(errorText(error), true);
  }
}

/** Serves a click on the section; answers whether it was one of its buttons. */
export function onProgressTransferClick(target, redraw) {
  if (!host()) return false;
  if (target.closest('.transfer-export')) exportProgress();
  else if (target.closest('.transfer-import')) importProgress(redraw);
  else return false;
  return true;
}
