// The daily reminder: its row on the settings screen, and keeping the host's copy current.
// The host's run that shows the notification cannot read this page's storage, so every change
// that matters to it (the setting, the language, the first graded answer of a day) is handed
// over. Where the user has no systemd session the host says so, and this page reminds while
// the window is open, with one time-out to the next reminder (no polling).
import { escapeAttribute, escapeHtml } from '../../ui/escape.js';
import { __ } from '../../ui/i18n.js';
import { loadSettings, saveSettings } from '../../store/local/settings-record.js';
import { loadStreak } from '../../store/local/streak-record.js';
import { getRuntime, RUNTIME_NATIVE } from '../../store/runtime.js';
import { isTimeOfDay, millisecondsUntil, reminderArguments, reminderSetting } from './reminder-rules.js';

const STATUS_TEXT = { window: 'tools.reminder.no_systemd', failed: 'tools.reminder.failed' };
// 'timer' (the user's systemd reminds), 'window' (only while open), 'failed', or null (off).
let _carrier = null;
let _mirroredDay;
// How many changes the host has taken this run: a signal for whoever waits on one.
let _applied = 0;
// Each hand-over takes a number; only the latest one's answer decides.
let _handOver = 0;
let _windowTimeout = 0;
let _timeSettling = 0;
const TIME_SETTLING_MS = 500;

function hostHasReminder() {
  return getRuntime() === RUNTIME_NATIVE;
}

function showStatus() {
  const status = document.getElementById('reminder-status');
  if (!status) return;
  status.textContent = STATUS_TEXT[_carrier] ? __(STATUS_TEXT[_carrier]) : '';
  // What carries the reminder now, once the host has answered.
  status.dataset.carrier = _carrier ?? 'off';
  status.dataset.applied = String(_applied);
}

function remindInWindow(time) {
  _windowTimeout = setTimeout(() => {
    globalThis.verboltHost.invoke('remind_now').catch((error) => console.error('[reminder]', error));
    remindInWindow(time);
  }, millisecondsUntil(time, new Date()));
}

/** Hands the stored setting to the host: the reminder's file and timer, or their removal. */
export async function applyDailyReminder() {
  if (!hostHasReminder()) return;
  const handOver = ++_handOver;
  clearTimeout(_windowTimeout);
  const { on, time } = reminderSetting(loadSettings());
  let carrier = null;
  try {
    if (!on) {
      await globalThis.verboltHost.invoke('clear_daily_reminder');
    } else {
      _mirroredDay = loadStreak().lastDate ?? null;
      const { timer } = await globalThis.verboltHost.invoke('set_daily_reminder', reminderArguments(time, _mirroredDay, __));
      carrier = timer ? 'timer' : 'window';
    }
  } catch (error) {
    console.error('[reminder] the host refused:', error);
    carrier = on ? 'failed' : null;
  }
  // The host takes hand-overs in order; a later one's answer is still to come.
  if (handOver !== _handOver) return;
  _carrier = carrier;
  if (carrier === 'window') remindInWindow(time);
  _applied += 1;
  showStatus();
}

/** At start-up: a reminder that is on learns whether a timer carries it. */
export function initDailyReminder() {
  if (hostHasReminder() && reminderSetting(loadSettings()).on) applyDailyReminder();
}

/** After a change of language: a reminder that is on takes the new texts. */
export function refreshDailyReminder() {
  if (_carrier) applyDailyReminder();
}

/** After a graded answer: the first one of a day tells the host the day is studied. */
export function noteStudyDay(day) {
  if (_carrier && day !== _mirroredDay) applyDailyReminder();
}

/** The settings screen's reminder section; none where no host can remind. */
export function dailyReminderMarkup() {
  if (!hostHasReminder()) return '';
  const { on, time } = reminderSetting(loadSettings());
  return `<div class="settings-section reminder-section">
        <div class="reminder-row">
          <div class="settings-item-info">
            <div class="reminder-label" id="reminder-label">${escapeHtml(__('tools.reminder.title'))}</div>
            <div class="reminder-desc" id="reminder-desc">${escapeHtml(__('tools.reminder.desc'))}</div>
          </div>
          <label class="toggle-switch">
            <input type="checkbox" id="reminder-toggle" aria-labelledby="reminder-label" aria-describedby="reminder-desc"${on ? ' checked' : ''}>
            <span class="toggle-slider"></span>
          </label>
        </div>
        <div class="reminder-row">
          <label class="reminder-label" for="reminder-time">${escapeHtml(__('tools.reminder.time'))}</label>
          <input type="time" id="reminder-time" class="settings-select" value="${escapeAttribute(time)}" required>
        </div>
        <div id="reminder-status" class="reminder-status" role="status" data-carrier="${_carrier ?? 'off'}" data-applied="${_applied}">${STATUS_TEXT[_carrier] ? escapeHtml(__(STATUS_TEXT[_carrier])) : ''}</div>
      </div>`;
}

/** A change in the reminder section (or its time field left): stores it and hands it over. Answers whether it was one. */
export function onDailyReminderChange(target) {
  if (target.id === 'reminder-toggle') {
    saveSettings({ ...loadSettings(), dailyReminder: target.checked });
  } else if (target.id === 'reminder-time') {
    // A half-typed time gives no value; the stored one stays. Both its input and its change
    // come here, so an unchanged time is no change.
    const settings = loadSettings();
    if (!isTimeOfDay(target.value) || target.value === reminderSetting(settings).time) return true;
    saveSettings({ ...settings, reminderTime: target.value });
    // Stepping through the hours hands over only the time the learner stops at.
    clearTimeout(_timeSettling);
    _timeSettling = setTimeout(applyDailyReminder, TIME_SETTLING_MS);
    return true;
  } else {
    return false;
  }
  applyDailyReminder();
  return true;
}
