// Settings screen: the sound switch, the streak field, the version with the
// manual update check, and the reset of all data. It keeps no state: every
// drawing starts from the stored records.
import { showConfirm } from '../../ui/confirm.js';
import { spokenText } from '../../ui/accessible-names.js';
import { escapeAttribute, escapeHtml } from '../../ui/escape.js';
import { __ } from '../../ui/i18n.js';
import { navigate, showPage, registerScreen } from '../../ui/pages.js';
import { loadSettings, saveSettings } from '../../store/local/settings-record.js';
import { checkForUpdate, getAppVersion, getUpdateInfo, startUpdate } from '../update/update-check.js';
import { errorMessage } from '../update/update-rules.js';
import { renderStreak, todayStr } from '../../progress/streak.js';
import { loadStreak, saveStreak } from '../../store/local/streak-record.js';
import { resetAllProgress } from '../../store/store.js';
import { backupBeforeReplacing, onProgressTransferClick, progressTransferMarkup } from './progress-transfer.js';
import { onSyncFolderClick, syncFolderMarkup } from './sync-folder.js';
import { applyDailyReminder, dailyReminderMarkup, onDailyReminderChange } from './daily-reminder.js';

let _listenersBound = false;

function settingsContent() {
  return document.getElementById('settings-content');
}

// One information block with its control at the right; `ids` names the
// label and description elements that need one.
function itemRow(label, description, control, ids = {}) {
  const idOf = (id) => (id ? ` id="${id}"` : '');
  return `<div class="settings-item">
        <div class="settings-item-info">
          <div class="settings-item-label"${idOf(ids.label)}>${escapeHtml(label)}</div>
          <div class="settings-item-desc"${idOf(ids.description)}>${escapeHtml(description)}</div>
        </div>
        ${control}
      </div>`;
}

function renderSettings(container) {
  const { muted } = loadSettings();
  const { count } = loadStreak();
  const soundSwitch = `<label class="toggle-switch">
          <input type="checkbox" id="mute-toggle" aria-labelledby="settings-sound-label"${muted ? '' : ' checked'}>
          <span class="toggle-slider"></span>
        </label>`;
  // The streak row is a testing aid and stays German in every language.
  const streakField = `<input type="number" id="streak-input" class="settings-select" min="0" max="999" value="${count}" aria-labelledby="settings-streak-label">`;
  container.innerHTML = `<div class="settings-header">
      <button type="button" class="back-btn" aria-label="${escapeAttribute(spokenText('back'))}">\u2039</button>
      <h1>${escapeHtml(__('page.settings.title'))}</h1>
    </div>
    <div class="settings-container">
      <div class="settings-section">
        ${itemRow(__('page.settings.sound'), __('page.settings.sound_desc'), soundSwitch, { label: 'settings-sound-label' })}
      </div>
      ${dailyReminderMarkup()}
      <div class="settings-section">
        ${itemRow('Streak (Test)', 'Streak-Zähler zum Testen setzen', streakField, { label: 'settings-streak-label' })}
      </div>
      <div class="settings-section">
        ${itemRow(__('page.settings.version'), __('page.settings.version_loading'), '', { description: 'settings-version-info' })}
        <button type="button" id="settings-check-updates-btn" class="session-btn">${escapeHtml(__('page.settings.check_updates'))}</button>
        <div id="settings-update-result"></div>
      </div>
      ${progressTransferMarkup()}
      ${syncFolderMarkup()}
      <div class="settings-section">
        <button type="button" class="reset-link">${escapeHtml(__('page.settings.reset_btn'))}</button>
      </div>
    </div>`;
}

/** The screen of the route "settings"; also redraws it after a language change. */
export function showSettings() {
  showPage('page-settings');
  const container = settingsContent();
  if (!container) return;
  bindListeners(container);
  try {
    renderSettings(container);
  } catch (error) {
    console.error('[settings] render error:', error);
    container.innerHTML = `<div class="settings-error">Fehler: ${escapeHtml(errorMessage(error))}</div>`;
  }
  // Written whenever it arrives, also into a page hidden meanwhile.
  getAppVersion().then((version) => {
    const info = document.getElementById('settings-version-info');
    if (info) info.textContent = __('page.settings.version_current').replace('{version}', () => version);
  });
  showUpdateInSettings();
}
registerScreen('settings', showSettings);

function resultLine(className, text) {
  return `<div class="update-result-line${className ? ` ${className}` : ''}">${escapeHtml(text)}</div>`;
}

/** Fills the result area from the record of the last update check. */
export function showUpdateInSettings() {
  const area = document.getElementById('settings-update-result');
  if (!area) return;
  const record = getUpdateInfo();
  if (!record) {
    area.innerHTML = resultLine('', __('page.settings.no_update_check'));
  } else if (record.error) {
    const errorText = __('page.settings.update_check_error');
    const detail = record.details || record.message || errorText;
    area.innerHTML = resultLine('is-error', errorText) +
      `<div class="update-result-detail">${escapeHtml(String(detail))}</div>`;
  } else if (!record.available) {
    area.innerHTML = resultLine('is-current', __('page.settings.update_up_to_date'));
  } else {
    const text = __('page.settings.update_available').replace('{version}', () => record.version ?? '');
    area.innerHTML = resultLine('is-available', text) +
      `<button type="button" class="session-btn update-install-btn">${escapeHtml(__('update.download_btn'))}</button>`;
  }
}

/** The manual check: one at a time from this screen, its outcome shown when done. */
export async function checkForUpdatesSettings() {
  const button = document.getElementById('settings-check-updates-btn');
  const area = document.getElementById('settings-update-result');
  if (button) button.disabled = true;
  if (area) area.innerHTML = resultLine('', __('page.settings.update_checking'));
  await checkForUpdate();
  if (button) button.disabled = false;
  showUpdateInSettings();
}

/** Sound on while the switch is checked. */
export function toggleMute() {
  const toggle = document.getElementById('mute-toggle');
  if (!toggle) return;
  try {
    saveSettings({ ...loadSettings(), muted: !toggle.checked });
  } catch (error) {
    console.error('toggleMute failed:', error);
  }
}

/**
 * The count typed into the streak field: a decimal integer read from the
 * start of the text (blanks, a sign, digits up to the first other
 * character), or null when there is none or it is negative.
 */
export function parseStreakCount(text) {
  const count = Number.parseInt(String(text), 10);
  // Math.max also turns a typed "-0" into 0.
  return Number.isNaN(count) || count < 0 ? null : Math.max(count, 0);
}

/** Sets the streak to the count in `value`, as of today; anything unreadable is ignored. */
export function setStreak(value) {
  const count = parseStreakCount(value);
  if (count === null) return;
  const record = { count, lastDate: todayStr() };
  try {
    saveStreak(record);
    renderStreak(record);
  } catch (error) {
    console.error('setStreak failed:', error);
  }
}

/** Asks, then clears all progress, My Words, the streak and the settings. */
async function confirmResetAll() {
  if (!(await showConfirm(__('page.settings.reset_confirm')))) return;
  try {
    // A reset goes ahead only once the current data has been copied aside.
    await backupBeforeReplacing('reset');
    await resetAllProgress();
    renderStreak();
    // The reset cleared the settings, so the reminder is off: its timer goes too.
    await applyDailyReminder();
  } catch (error) {
    console.error('confirmResetAll failed:', error);
    const line = document.createElement('div');
    line.className = 'reset-error';
    line.textContent = `Fehler: ${errorMessage(error)}`;
    settingsContent()?.appendChild(line);
    return;
  }
  navigate('');
}

function onSettingsClick(event) {
  const target = event.target;
  if (target.closest('.back-btn')) navigate('');
  else if (target.closest('#settings-check-updates-btn')) checkForUpdatesSettings();
  else if (target.closest('.update-install-btn')) startUpdate();
  else if (target.closest('.reset-link')) confirmResetAll();
  else if (!onSyncFolderClick(target)) {
    // An import brings its own settings and streak: the reminder follows them.
    onProgressTransferClick(target, () => { showSettings(); applyDailyReminder(); });
  }
}

function onSettingsChange(event) {
  if (event.target.id === 'mute-toggle') toggleMute();
  else if (event.target.id === 'streak-input') setStreak(event.target.value);
  else onDailyReminderChange(event.target);
}

function bindListeners(container) {
  if (_listenersBound) return;
  container.addEventListener('click', onSettingsClick);
  container.addEventListener('change', onSettingsChange);
  // A time stepped with the arrow keys is reported as input, not as a change.
  container.addEventListener('input', (event) => {
    if (event.target.id === 'reminder-time') onDailyReminderChange(event.target);
  });
  _listenersBound = true;
}
