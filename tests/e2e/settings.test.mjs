// The settings screen and the update check in the real program: the screen in
// the four languages, the sound switch, the streak field, the reset with its
// confirmation, the manual check without network, the update banner and the
// download in the browser. Learner actions are real clicks and keys.
//
// The host's updater commands are replaced inside the page where a test needs
// an update on offer: the bridge object is frozen, so the stand-in sits one
// step lower, at the script message handler the bridge posts to, and passes
// every other command through to the host.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { TRANSLATIONS } from '../../interface/frame/ui/translations.js';
import { launchApp } from './harness.mjs';

const WAIT = { timeout: 15_000 };
const UPDATE = { rid: 5, currentVersion: '1.0.6', version: '9.9.9', date: null, body: 'Notes', rawJson: {} };

describe('the settings screen', () => {
  let app;
  let browser;

  before(async () => {
    app = await launchApp();
    browser = app.browser;
  });
  after(async () => {
    await app?.close();
  });

  const inPage = (fn, ...args) => browser.execute(fn, ...args);
  const text = (lang, key) => TRANSLATIONS[lang][key];
  const localKey = (key) => inPage((k) => localStorage.getItem(k), key);
  const pageShown = (id) => inPage((pageId) => !document.getElementById(pageId).classList.contains('hidden'), id);

  async function waitFor(condition, message) {
    await browser.waitUntil(condition, { ...WAIT, timeoutMsg: message });
  }

  // Through the account menu, which opens while the pointer rests on it.
  async function openSettings() {
    if (await pageShown('page-settings')) await inPage(() => { location.hash = '#decks'; });
    await waitFor(() => pageShown('page-decks'), 'the deck list did not show');
    await app.click('#account-trigger');
    await app.click('#account-menu [data-action="settings"]');
    await waitFor(async () => (await pageShown('page-settings'))
      && inPage(() => !!document.querySelector('#settings-content .settings-container')), 'the settings screen did not show');
  }

  async function chooseLanguage(lang) {
    await app.click('#lang-trigger');
    await app.click(`#lang-menu [data-lang="${lang}"]`);
    await waitFor(async () => (await localKey('vb_lang')) === lang, `${lang} was not chosen`);
  }

  const screen = () => inPage(() => {
    const content = document.getElementById('settings-content');
    const all = (selector) => [...content.querySelectorAll(selector)].map((element) => element.textContent.trim());
    return {
      title: content.querySelector('.settings-header h1')?.textContent,
      back: content.querySelector('.settings-header .back-btn')?.textContent,
      labels: all('.settings-item-label'),
      descriptions: all('.settings-item-desc'),
      soundOn: document.getElementById('mute-toggle')?.checked,
      streak: document.getElementById('streak-input')?.value,
      checkButton: document.getElementById('settings-check-updates-btn')?.textContent,
      result: all('#settings-update-result > *'),
      reset: content.querySelector('.reset-link')?.textContent,
    };
  });

  const versionLine = () => inPage(() => document.getElementById('settings-version-info')?.textContent);
  const badgeCount = () => inPage(() => document.querySelector('#streak-badge .streak-num')?.textContent);

  // Replaces the answers of the named commands (`{ value }` or `{ error }`);
  // each replaced call is recorded in window.__scriptedCalls.
  async function scriptHost(script) {
    await inPage((commands) => {
      const prototype = Object.getPrototypeOf(window.webkit.messageHandlers.verbolt);
      window.__realPost ??= prototype.postMessage;
      window.__scriptedCalls = [];
      prototype.postMessage = function post(message) {
        if (!Object.hasOwn(commands, message.command)) return window.__realPost.call(this, message);
        window.__scriptedCalls.push(message);
        const answer = commands[message.command];
        return 'error' in answer ? Promise.reject(answer.error) : Promise.resolve(answer.value);
      };
    }, script);
  }

  async function unscriptHost() {
    await inPage(() => {
      if (window.__realPost) Object.getPrototypeOf(window.webkit.messageHandlers.verbolt).postMessage = window.__realPost;
    });
  }

  const banner = () => inPage(() => {
    const element = document.getElementById('update-banner');
    if (!element) return null;
    const button = element.querySelector('.update-btn');
    return {
      count: document.querySelectorAll('.update-banner').length,
      text: element.querySelector('.update-text').textContent,
      button: button.textContent,
      disabled: button.disabled,
      icon: element.querySelector('.update-icon').textContent,
      close: element.querySelector('.update-close').textContent,
      next: element.nextElementSibling?.id,
    };
  });

  async function manualCheck() {
    await app.click('#settings-check-updates-btn');
    const checking = text('de', 'page.settings.update_checking');
    await waitFor(() => inPage((line) => !document.getElementById('settings-check-updates-btn').disabled
      && document.querySelector('#settings-update-result .update-result-line').textContent !== line, checking),
    'the manual check did not finish');
  }

  it('shows the screen in each language, the streak row always in German', async () => {
    await openSettings();
    await waitFor(async () => (await versionLine()) === text('de', 'page.settings.version_current').replace('{version}', '1.0.6'),
      'the version line did not show the host\'s version');
    // Drawn first with the loading text; the version follows asynchronously, even when already known.
    const firstLine = await browser.executeAsync((done) => import('./frame/settings/settings.js').then((settings) => {
      settings.showSettings();
      done(document.getElementById('settings-version-info').textContent);
    }));
    assert.equal(firstLine, text('de', 'page.settings.version_loading'));
    for (const lang of ['en', 'fr', 'it', 'de']) {
      await chooseLanguage(lang);
      await waitFor(async () => (await screen()).title === text(lang, 'page.settings.title'), `no ${lang} redraw`);
      await waitFor(async () => (await versionLine()).includes('1.0.6'), `no version line in ${lang}`);
      const { result, ...shown } = await screen();
      assert.deepEqual(shown, {
        title: text(lang, 'page.settings.title'),
        back: '\u2039',
        labels: [text(lang, 'page.settings.sound'), 'Streak (Test)', text(lang, 'page.settings.version')],
        descriptions: [
          text(lang, 'page.settings.sound_desc'),
          'Streak-Zähler zum Testen setzen',
          text(lang, 'page.settings.version_current').replace('{version}', '1.0.6'),
        ],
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

  it('the back button returns to the deck list', async () => {
    await openSettings();
    await app.click('#settings-content .back-btn');
    await waitFor(() => pageShown('page-decks'), 'the back button did not show the deck list');
    assert.equal(await inPage(() => location.hash), '');
  });

  it('the sound switch stores muted, and is on again after a redraw from the record', async () => {
    await openSettings();
    assert.equal((await screen()).soundOn, true);
    await app.click('#settings-content .toggle-slider');
    await waitFor(async () => (await localKey('vb_settings')) !== null, 'the switch stored nothing');
    assert.deepEqual(JSON.parse(await localKey('vb_settings')), { muted: true });
    assert.equal((await screen()).soundOn, false);
    await openSettings();
    assert.equal((await screen()).soundOn, false, 'the redrawn screen reads the record');
    await app.click('#settings-content .toggle-slider');
    await waitFor(async () => JSON.parse(await localKey('vb_settings')).muted === false, 'the switch did not turn the sound on');
  });

  it('the streak field sets the badge; a negative number changes nothing', async () => {
    await openSettings();
    await app.click('#streak-input');
    await app.pressKey('ctrl+a', '1', '2', 'Tab');
    await waitFor(async () => (await badgeCount()) === '12', 'the badge did not show 12');
    const today = new Date().toISOString().slice(0, 10);
    assert.deepEqual(JSON.parse(await localKey('vb_streak')), { count: 12, lastDate: today });

    await app.click('#streak-input');
    await app.pressKey('ctrl+a', 'minus', '3', 'Tab');
    assert.equal(await inPage(() => document.getElementById('streak-input').value), '-3');
    assert.equal(await badgeCount(), '12');
    assert.deepEqual(JSON.parse(await localKey('vb_streak')), { count: 12, lastDate: today });
    await openSettings();
    assert.equal((await screen()).streak, '12');
  });

  it('the reset asks first; confirmed, it empties progress, My Words, streak and settings, and keeps theme and language', async () => {
    const data = { word_progress: { 'Como está?': { lvl: 3, next: 1 } }, word_progress_write: { 'Olá': { lvl: 1, next: 1 } },
      'vb_session:smalltalk:10:flash': { cardIds: ['Olá'], history: [], ignore: [] }, vb_deck_order: ['a1', 'smalltalk'] };
    for (const [filename, value] of [['app_data.json', data], ['user_custom.json', ['Como está?']]]) {
      assert.ok((await app.invoke('write_data_file', { filename, contents: JSON.stringify(value) })).ok);
    }
    await inPage(() => {
      localStorage.setItem('vb_settings', '{"muted":true}');
      localStorage.setItem('vb_streak', JSON.stringify({ count: 5, lastDate: new Date().toISOString().slice(0, 10) }));
    });
    await chooseLanguage('fr');
    const theme = await localKey('vb_theme');
    await openSettings();

    await app.click('#settings-content .reset-link');
    await waitFor(() => inPage(() => !!document.getElementById('confirm-overlay')), 'no confirm dialog');
    assert.equal(await inPage(() => document.querySelector('.confirm-message').textContent),
      text('fr', 'page.settings.reset_confirm'));
    await app.click('#confirm-cancel');
    await waitFor(() => inPage(() => !document.getElementById('confirm-overlay')), 'the dialog stayed open');
    assert.equal(await pageShown('page-settings'), true);
    assert.deepEqual(JSON.parse((await app.invoke('read_data_file', { filename: 'app_data.json' })).value), data);
    assert.equal(await localKey('vb_settings'), '{"muted":true}');

    await app.click('#settings-content .reset-link');
    await waitFor(() => inPage(() => !!document.getElementById('confirm-overlay')), 'no confirm dialog');
    await app.screenshot('settings-reset-confirm');
    await app.click('#confirm-ok');
    await waitFor(() => pageShown('page-decks'), 'the reset did not end on the deck list');
    assert.deepEqual(JSON.parse((await app.invoke('read_data_file', { filename: 'app_data.json' })).value), {});
    assert.deepEqual(JSON.parse((await app.invoke('read_data_file', { filename: 'user_custom.json' })).value), []);
    assert.equal(await badgeCount(), '0');
    assert.equal(await localKey('vb_streak'), null);
    assert.equal(await localKey('vb_settings'), null);
    assert.equal(await localKey('vb_lang'), 'fr');
    assert.equal(await localKey('vb_theme'), theme);
    await openSettings();
    assert.equal((await screen()).soundOn, true);
    await chooseLanguage('de');
  });

  it('the manual check without network reports the failure with its detail', async () => {
    await openSettings();
    await manualCheck();
    const { result } = await screen();
    assert.equal(result[0], text('de', 'page.settings.update_check_error'));
    assert.ok(result[1].length > 0, 'a detail line');
    const colours = await inPage(() => [...document.querySelectorAll('#settings-update-result > *')]
      .map((element) => [element.className, getComputedStyle(element).fontSize]));
    assert.deepEqual(colours, [['update-result-line is-error', '13px'], ['update-result-detail', '11px']]);
    assert.equal(await banner(), null);
    for (const theme of ['dark', 'light']) {
      await inPage((t) => document.documentElement.setAttribute('data-theme', t), theme);
      await app.screenshot(`settings-${theme}`);
    }
    await inPage(() => document.documentElement.setAttribute('data-theme', localStorage.getItem('vb_theme')));
  });

  it('an update from the host updater: the banner and the install button; installing sends its rid', async () => {
    await openSettings();
    await scriptHost({
      'plugin:updater|check': { value: UPDATE },
      'plugin:updater|download_and_install': { value: null },
    });
    try {
      await manualCheck();
      assert.deepEqual((await screen()).result, [
        text('de', 'page.settings.update_available').replace('{version}', '9.9.9'), text('de', 'update.download_btn'),
      ]);
      assert.deepEqual(await banner(), {
        count: 1,
        text: text('de', 'update.available').replace('{version}', '9.9.9'),
        button: text('de', 'update.download_btn'),
        disabled: false,
        icon: '\u{1F504}',
        close: '\u00D7',
        next: 'page-settings',
      });
      for (const theme of ['dark', 'light']) {
        await inPage((t) => document.documentElement.setAttribute('data-theme', t), theme);
        await app.screenshot(`update-banner-${theme}`);
      }
      await inPage(() => document.documentElement.setAttribute('data-theme', localStorage.getItem('vb_theme')));

      // A second check that finds it again replaces the banner; the cross removes it.
      await manualCheck();
      assert.equal((await banner()).count, 1);
      await app.click('#update-banner .update-close');
      assert.equal(await banner(), null);
      assert.equal((await screen()).result[1], text('de', 'update.download_btn'), 'the screen still offers it');

      await manualCheck();
      await app.click('#update-banner .update-btn');
      await waitFor(async () => (await banner()) === null, 'a successful installation did not remove the banner');
      const install = await inPage(() => window.__scriptedCalls.find((call) => call.command === 'plugin:updater|download_and_install'));
      assert.deepEqual(install.args, { rid: 5 });
      assert.equal(typeof install.channel, 'string', 'a progress channel');
    } finally {
      await unscriptHost();
    }
  });

  it('the banner stands on the deck list after a check at the start page', async () => {
    await inPage(() => { location.hash = '#decks'; });
    await waitFor(() => pageShown('page-decks'), 'no deck list');
    await scriptHost({ 'plugin:updater|check': { value: UPDATE } });
    try {
      await browser.executeAsync((done) => import('./frame/update/update-check.js').then((m) => m.checkForUpdate()).then(done));
      assert.equal((await banner()).next, 'page-decks');
      await app.screenshot('update-banner-decks');
      await app.click('#update-banner .update-close');
    } finally {
      await unscriptHost();
    }
  });

  it('the host installation fails: the download opens in the browser and the button is usable again', async () => {
    const site = await browser.executeAsync((done) => import('./frame/site.js').then((m) => done(m.VENDOR_SITE)));
    await openSettings();
    await scriptHost({
      'plugin:updater|check': { error: 'updater: no update endpoint reachable' },
      // The service's answer; the installation goes to the real host, which refuses it without a rid.
      http_get: { value: JSON.stringify({ version: '9.9.9', url: '/downloads/verbolt-9.9.9.tar.gz', notes: 'N' }) },
    });
    try {
      await manualCheck();
      assert.equal((await banner()).text, text('de', 'update.available').replace('{version}', '9.9.9'));
      const [serviceUrl, metadata] = await inPage(() => [
        window.__scriptedCalls.find((call) => call.command === 'http_get').args.url, window.verboltHost.metadata ?? {},
      ]);
      const target = encodeURIComponent(metadata.target || 'aarch64-apple-darwin');
      const arch = encodeURIComponent(metadata.arch || 'aarch64');
      assert.equal(serviceUrl, `${site}/api/updates/check?current_version=1.0.6&target=${target}&arch=${arch}`);
      await app.click('#update-banner .update-btn');
      const expected = `${site}/downloads/verbolt-9.9.9.tar.gz`;
      await waitFor(async () => (await app.openedUrls()).includes(expected), 'the download address was not opened');
      await waitFor(async () => !(await banner()).disabled, 'the install button stayed disabled');
      assert.equal((await banner()).button, text('de', 'update.download_btn'));

      // The install button of the settings screen runs the same fallback.
      await app.click('#settings-update-result .session-btn');
      await waitFor(async () => (await app.openedUrls()).filter((url) => url === expected).length === 2,
        'the settings screen\'s install button opened nothing');
      await app.click('#update-banner .update-close');
    } finally {
      await unscriptHost();
    }
  });
});
