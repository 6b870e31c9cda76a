// The settings screen's rules without a page: the streak field, the sound
// switch, and the result area of the update check. settings.js reaches the
// site address that the build generates, so this test loads the staged
// interface (VERBOLT_WWW, default build/www).
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { clearGlobals, installLocalStorage } from './store-fakes.mjs';
import { TRANSLATIONS } from '../../interface/ui/translations.js';

const www = path.resolve(process.env.VERBOLT_WWW ?? path.join(import.meta.dirname, '../../build/www'));
const modulePath = path.join(www, 'frame/settings/settings.js');
assert.ok(existsSync(modulePath), `no staged ${modulePath}: build the program or set VERBOLT_WWW`);
const { parseStreakCount, setStreak, toggleMute, showUpdateInSettings, checkForUpdatesSettings } =
  await import(pathToFileURL(modulePath).href);

let storage;
let elements;
const consoleLog = console.log;
beforeEach(() => {
  clearGlobals();
  storage = installLocalStorage();
  elements = {};
  globalThis.document = { getElementById: (id) => elements[id] ?? null };
  // The runtime probe logs on every call.
  console.log = () => {};
});
afterEach(() => {
  console.log = consoleLog;
  clearGlobals();
});

test('parseStreakCount reads a decimal integer from the start of the text', () => {
  const cases = [
    ['12', 12],
    ['0', 0],
    ['007', 7],
    ['3.7', 3],
    ['  42', 42],
    ['+5', 5],
    ['12abc', 12],
    ['1e3', 1],
    ['1000', 1000], // the field's range bounds only its arrows
    ['-0', 0],
    ['-1', null],
    ['-12', null],
    ['', null],
    ['abc', null],
    ['.5', null],
    ['- 1', null],
  ];
  for (const [text, expected] of cases) {
    assert.equal(parseStreakCount(text), expected, JSON.stringify(text));
  }
});

test('setStreak stores the count as of today (UTC) and draws the badge', () => {
  const badge = { innerHTML: '', title: '' };
  elements['streak-badge'] = badge;
  setStreak('12');
  const today = new Date().toISOString().slice(0, 10);
  assert.deepEqual(JSON.parse(storage.getItem('vb_streak')), { count: 12, lastDate: today });
  assert.match(badge.innerHTML, /<span class="streak-num">12<\/span>/);
  setStreak('1234');
  assert.equal(JSON.parse(storage.getItem('vb_streak')).count, 1234);
});

test('setStreak ignores a negative number, letters and the empty text', () => {
  storage.setItem('vb_streak', '{"count":4,"lastDate":"2026-01-01"}');
  for (const text of ['-3', 'abc', '']) setStreak(text);
  assert.equal(storage.getItem('vb_streak'), '{"count":4,"lastDate":"2026-01-01"}');
});

test('toggleMute stores muted as the opposite of the switch, keeping other fields', () => {
  storage.setItem('vb_settings', '{"muted":false,"extra":1}');
  elements['mute-toggle'] = { checked: false };
  toggleMute();
  assert.deepEqual(JSON.parse(storage.getItem('vb_settings')), { muted: true, extra: 1 });
  elements['mute-toggle'].checked = true;
  toggleMute();
  assert.deepEqual(JSON.parse(storage.getItem('vb_settings')), { muted: false, extra: 1 });
});

test('the result area before any check, and after a manual check outside the host', async () => {
  elements['settings-update-result'] = { innerHTML: '' };
  elements['settings-check-updates-btn'] = { disabled: false };
  showUpdateInSettings();
  assert.equal(elements['settings-update-result'].innerHTML,
    '<div class="update-result-line">Noch keine Update-Prüfung durchgeführt</div>');

  const done = checkForUpdatesSettings();
  assert.equal(elements['settings-check-updates-btn'].disabled, true);
  assert.equal(elements['settings-update-result'].innerHTML, '<div class="update-result-line">Suche nach Updates…</div>');
  await done;
  assert.equal(elements['settings-check-updates-btn'].disabled, false);
  assert.match(elements['settings-update-result'].innerHTML,
    /^<div class="update-result-line is-error">Update-Prüfung fehlgeschlagen<\/div><div class="update-result-detail">.+<\/div>$/);
});

test('every text of the screen and the banner exists in the four languages', () => {
  const keys = [
    ...['title', 'sound', 'sound_desc', 'version', 'version_loading', 'version_current', 'check_updates',
      'update_checking', 'update_check_error', 'update_up_to_date', 'update_available', 'no_update_check',
      'reset_btn', 'reset_confirm'].map((key) => `page.settings.${key}`),
    'update.available', 'update.download_btn', 'update.downloading',
  ];
  for (const lang of ['en', 'de', 'fr', 'it']) {
    for (const key of keys) assert.ok(TRANSLATIONS[lang][key], `${lang} ${key}`);
    for (const key of ['page.settings.version_current', 'page.settings.update_available', 'update.available']) {
      assert.match(TRANSLATIONS[lang][key], /\{version\}/, `${lang} ${key}`);
    }
  }
});
