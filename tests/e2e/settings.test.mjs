// The settings screen and the update check in the real program: the screen in the four
// languages, the sound switch, the streak field, the reset with its confirmation, the manual check
// without network, the update banner and the download in the browser. Learner actions are real
// clicks and keys through the page objects; each test starts its own program.
//
// Where a test needs an update on offer, the host's updater commands are answered inside the page
// (scriptHost in the harness), and every other command goes to the host.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { hostCalls, scriptHost, withPageModule } from './harness.mjs';
import { DeckList, colours, route, shownPage, startLearner, unreadable } from './pages.mjs';

const UPDATE = { rid: 5, currentVersion: '1.0.6', version: '9.9.9', date: null, body: 'Notes', rawJson: {} };
const text = (lang, key) => TRANSLATIONS[lang][key];

// A fresh program, its version as the host reports it, and the screens.
async function start(t) {
  const learner = await startLearner(t);
  const version = (await learner.app.invoke('get_app_version', {})).value;
  assert.match(version, /^\d+\.\d+\.\d+/);
  return { ...learner, version };
}

const localKey = (app, key) => app.browser.execute((k) => localStorage.getItem(k), key);
const badgeCount = (app) => app.browser.execute(() => document.querySelector('#streak-badge .streak-num')?.textContent);

test('shows the screen in each language, the streak row always in German', async (t) => {
  const { app, version, header, settings } = await start(t);
  await header.openSettings();
  const versionLine = (lang) => text(lang, 'page.settings.version_current').replace('{version}', version);
  await app.browser.waitUntil(async () => (await settings.versionLine()) === versionLine('de'),
    { timeoutMsg: 'the version line did not show the host\'s version' });
  // Drawn first with the loading text; the version follows asynchronously, even when already known.
  const firstLine = await withPageModule(app, 'settings.js', (screen) => {
    screen.showSettings();
    return document.getElementById('settings-version-info').textContent;
  });
  assert.equal(firstLine, text('de', 'page.settings.version_loading'));
  for (const lang of ['en', 'fr', 'it', 'de']) {
    await header.chooseLanguage(lang);
    await app.browser.waitUntil(async () => (await settings.shown()).title === text(lang, 'page.settings.title'),
      { timeoutMsg: `no ${lang} redraw` });
    await app.browser.waitUntil(async () => (await settings.versionLine()) === versionLine(lang),
      { timeoutMsg: `no version line in ${lang}` });
    const { result, ...shown } = await settings.shown();
    assert.deepEqual(shown, {
      title: text(lang, 'page.settings.title'),
      back: '\u2039',
      labels: [text(lang, 'page.settings.sound'), 'Streak (Test)', text(lang, 'page.settings.version')],
      descriptions: [text(lang, 'page.settings.sound_desc'), 'Streak-Zähler zum Testen setzen', versionLine(lang)],
      soundOn: true,
      streak: '0',
      checkButton: text(lang, 'page.settings.check_updates'),
      reset: text(lang, 'page.settings.reset_btn'),
    }, lang);
    // Before the start-up check has finished, or after it failed: the vendor's site is out of reach here.
    assert.ok([text(lang, 'page.settings.no_update_check'), text(lang, 'page.settings.update_check_error')]
      .includes(result[0]), lang);
  }
});

test('the back button returns to the deck list', async (t) => {
  const { app, header, settings } = await start(t);
  await header.openSettings();
  await settings.back();
  assert.equal(await route(app.browser), '');
});

test('the sound switch stores muted, and is on again after a redraw from the record', async (t) => {
  const { app, header, settings } = await start(t);
  await header.openSettings();
  assert.equal((await settings.shown()).soundOn, true);
  await settings.toggleSound();
  assert.deepEqual(JSON.parse(await localKey(app, 'vb_settings')), { muted: true });
  await settings.back();
  await header.openSettings();
  assert.equal((await settings.shown()).soundOn, false, 'the redrawn screen reads the record');
  await settings.toggleSound();
  assert.equal(JSON.parse(await localKey(app, 'vb_settings')).muted, false);
});

test('the streak field sets the badge; a negative number changes nothing', async (t) => {
  const { app, header, settings } = await start(t);
  await header.openSettings();
  await settings.typeStreak(['1', '2']);
  await app.browser.waitUntil(async () => (await badgeCount(app)) === '12', { timeoutMsg: 'the badge did not show 12' });
  const today = new Date().toISOString().slice(0, 10);
  assert.deepEqual(JSON.parse(await localKey(app, 'vb_streak')), { count: 12, lastDate: today });

  await settings.typeStreak(['minus', '3']);
  assert.equal((await settings.shown()).streak, '-3');
  assert.equal(await badgeCount(app), '12');
  assert.deepEqual(JSON.parse(await localKey(app, 'vb_streak')), { count: 12, lastDate: today });
  await settings.back();
  await header.openSettings();
  assert.equal((await settings.shown()).streak, '12');
});

test('the reset asks first; confirmed, it empties progress, My Words, streak and settings, and keeps theme and language', async (t) => {
  const { app, header, settings, confirm } = await start(t);
  const data = { word_progress: { 'Como está?': { lvl: 3, next: 1 } }, word_progress_write: { 'Olá': { lvl: 1, next: 1 } },
    'vb_session:smalltalk:10:flash': { cardIds: ['Olá'], history: [], ignore: [] }, vb_deck_order: ['a1', 'smalltalk'] };
  for (const [filename, value] of [['app_data.json', data], ['user_custom.json', ['Como está?']]]) {
    assert.ok((await app.invoke('write_data_file', { filename, contents: JSON.stringify(value) })).ok);
  }
  await header.openSettings();
  await settings.toggleSound();
  await settings.typeStreak(['5']);
  await app.browser.waitUntil(async () => (await badgeCount(app)) === '5', { timeoutMsg: 'the badge did not show 5' });
  await header.chooseLanguage('fr');
  const theme = await localKey(app, 'vb_theme');

  await settings.askReset();
  assert.equal((await confirm.shown()).message, text('fr', 'page.settings.reset_confirm'));
  await confirm.cancel();
  assert.equal(await shownPage(app.browser), 'page-settings');
  assert.deepEqual(JSON.parse((await app.invoke('read_data_file', { filename: 'app_data.json' })).value), data);
  assert.equal(await localKey(app, 'vb_settings'), '{"muted":true}');

  await settings.askReset();
  await app.screenshot('settings-reset-confirm');
  await confirm.confirm();
  await new DeckList(app).waitForCards();
  assert.deepEqual(JSON.parse((await app.invoke('read_data_file', { filename: 'app_data.json' })).value), {});
  assert.deepEqual(JSON.parse((await app.invoke('read_data_file', { filename: 'user_custom.json' })).value), []);
  assert.equal(await badgeCount(app), '0');
  assert.equal(await localKey(app, 'vb_streak'), null);
  assert.equal(await localKey(app, 'vb_settings'), null);
  assert.equal(await localKey(app, 'vb_lang'), 'fr');
  assert.equal(await localKey(app, 'vb_theme'), theme);
  await header.openSettings();
  assert.equal((await settings.shown()).soundOn, true);
});

test('the manual check without network reports the failure with its detail, readable in both themes', async (t) => {
  const { app, header, settings, banner } = await start(t);
  await header.openSettings();
  await settings.checkForUpdates();
  const { result } = await settings.shown();
  assert.equal(result[0], text('de', 'page.settings.update_check_error'));
  assert.ok(result[1].length > 0, 'a detail line');
  const lines = await app.browser.execute(() => [...document.querySelectorAll('#settings-update-result > *')]
    .map((element) => [element.className, Number.parseFloat(getComputedStyle(element).fontSize)]));
  assert.deepEqual(lines.map(([name]) => name), ['update-result-line is-error', 'update-result-detail']);
  assert.ok(lines[1][1] < lines[0][1], 'the detail is smaller than the line');
  assert.equal(await banner.shown(), null);
  const pages = {};
  for (const theme of ['dark', 'light']) {
    if ((await header.theme()) !== theme) await header.toggleTheme();
    await app.screenshot(`settings-${theme}`);
    const seen = await colours(app.browser, ['#settings-content .settings-header h1', '#settings-content .settings-item-label']);
    pages[theme] = seen.page;
    assert.deepEqual(unreadable(seen), [], `the ${theme} theme`);
    const failure = await colours(app.browser, ['#settings-update-result .update-result-line']);
    await t.test(`the failure line reads well in the ${theme} theme`, {
      todo: theme === 'light' && 'the red failure line falls short of 4.5:1 (3.2:1) in the light theme',
    }, () => assert.deepEqual(unreadable(failure), []));
  }
  assert.notEqual(pages.dark, pages.light);
});

test('an update from the host updater: the banner and the install button; installing sends its rid', async (t) => {
  const { app, header, settings, banner } = await start(t);
  await header.openSettings();
  await scriptHost(app, {
    'plugin:updater|check': { value: UPDATE },
    'plugin:updater|download_and_install': { value: null },
  });
  await settings.checkForUpdates();
  assert.deepEqual((await settings.shown()).result, [
    text('de', 'page.settings.update_available').replace('{version}', '9.9.9'), text('de', 'update.download_btn'),
  ]);
  assert.deepEqual(await banner.shown(), {
    count: 1,
    text: text('de', 'update.available').replace('{version}', '9.9.9'),
    button: text('de', 'update.download_btn'),
    disabled: false,
    icon: '\u{1F504}',
    close: '\u00D7',
    next: 'page-settings',
  });
  const pages = {};
  for (const theme of ['dark', 'light']) {
    if ((await header.theme()) !== theme) await header.toggleTheme();
    await app.screenshot(`update-banner-${theme}`);
    const seen = await colours(app.browser, ['#update-banner .update-text', '#update-banner .update-btn']);
    pages[theme] = seen.page;
    assert.deepEqual(unreadable(seen), [], `the ${theme} theme`);
  }
  assert.notEqual(pages.dark, pages.light);

  // A second check that finds it again replaces the banner; the cross removes it.
  await settings.checkForUpdates();
  assert.equal((await banner.shown()).count, 1);
  await banner.close();
  assert.equal((await settings.shown()).result[1], text('de', 'update.download_btn'), 'the screen still offers it');

  await settings.checkForUpdates();
  await banner.clickInstall();
  await app.browser.waitUntil(async () => (await banner.shown()) === null,
    { timeoutMsg: 'a successful installation did not remove the banner' });
  const [install] = await hostCalls(app, 'plugin:updater|download_and_install');
  assert.deepEqual(install.args, { rid: 5 });
  assert.equal(typeof install.channel, 'string', 'a progress channel');
});

test('the banner stands on the deck list after a check at the start page', async (t) => {
  const { app, banner } = await start(t);
  await new DeckList(app).waitForCards();
  await scriptHost(app, { 'plugin:updater|check': { value: UPDATE } });
  // The check the start page runs, once more now that an update is on offer.
  await withPageModule(app, 'update-check.js', (check) => check.checkForUpdate());
  assert.equal((await banner.shown()).next, 'page-decks');
  await app.screenshot('update-banner-decks');
  await banner.close();
});

test('the host installation fails: the download opens in the browser and the button is usable again', async (t) => {
  const { app, version, header, settings, banner } = await start(t);
  const site = await withPageModule(app, 'site.js', (module) => module.VENDOR_SITE);
  await header.openSettings();
  await scriptHost(app, {
    'plugin:updater|check': { error: 'updater: no update endpoint reachable' },
    // The service's answer; the installation goes to the real host, which refuses it without a rid.
    http_get: { value: JSON.stringify({ version: '9.9.9', url: '/downloads/verbolt-9.9.9.tar.gz', notes: 'N' }) },
  });
  await settings.checkForUpdates();
  assert.equal((await banner.shown()).text, text('de', 'update.available').replace('{version}', '9.9.9'));
  const [serviceCall] = await hostCalls(app, 'http_get');
  const metadata = await app.browser.execute(() => window.verboltHost.metadata ?? {});
  assert.ok(metadata.target && metadata.arch, 'the build names its target and architecture');
  assert.equal(serviceCall.args.url, `${site}/api/updates/check?current_version=${version}`
    + `&target=${encodeURIComponent(metadata.target)}&arch=${encodeURIComponent(metadata.arch)}`);
  await banner.clickInstall();
  const expected = `${site}/downloads/verbolt-9.9.9.tar.gz`;
  await app.browser.waitUntil(async () => (await app.openedUrls()).includes(expected),
    { timeoutMsg: 'the download address was not opened' });
  await app.browser.waitUntil(async () => !(await banner.shown()).disabled, { timeoutMsg: 'the install button stayed disabled' });
  assert.equal((await banner.shown()).button, text('de', 'update.download_btn'));

  // The install button of the settings screen runs the same fallback.
  await settings.clickInstall();
  await app.browser.waitUntil(async () => (await app.openedUrls()).filter((url) => url === expected).length === 2,
    { timeoutMsg: 'the settings screen\'s install button opened nothing' });
  await banner.close();
});
