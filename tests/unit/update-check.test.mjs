// The update check against a scripted host bridge and a stand-in page.
// update-check.js imports the site address that the build generates, so
// this test loads the staged interface (VERBOLT_WWW, default build/www).
import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { clearGlobals, installLocalStorage } from './store-fakes.mjs';

const www = path.resolve(process.env.VERBOLT_WWW ?? path.join(import.meta.dirname, '../../build/www'));
const modulePath = path.join(www, 'frame/update/update-check.js');
assert.ok(existsSync(modulePath), `no staged ${modulePath}: build the program or set VERBOLT_WWW`);
const { VENDOR_SITE } = await import(pathToFileURL(path.join(www, 'ui/site.js')).href);
const { FALLBACK_VERSION, updateUrlFor } = await import(pathToFileURL(path.join(www, 'frame/update/update-rules.js')).href);

// Each test gets a module of its own, so no version or record carries over.
let loads = 0;
function loadModule() {
  loads += 1;
  return import(`${pathToFileURL(modulePath).href}?run=${loads}`);
}

/**
 * A host bridge answering each command from `script`: a value, or a
 * function of (args, onEvent) that returns or throws. Unscripted commands
 * fail as the host does for commands it does not know.
 */
function installHost(script, metadata) {
  const host = {
    calls: [],
    metadata,
    async invoke(command, args, onEvent) {
      host.calls.push({ command, args, onEvent });
      if (!Object.hasOwn(script, command)) throw new Error(`unknown command: ${command}`);
      const answer = script[command];
      return typeof answer === 'function' ? answer(args, onEvent) : answer;
    },
  };
  globalThis.verboltHost = host;
  return host;
}

/** A page with the four pages (`visible` on screen) in one root, and a banner slot. */
function installPage(visible = 'page-decks') {
  const page = { banner: null, before: null, opened: [] };
  const root = {
    insertBefore(element, before) {
      page.banner = element;
      page.before = before.id;
    },
  };
  const pages = Object.fromEntries(['page-decks', 'page-trainer', 'page-stats', 'page-settings'].map((id) => [
    id, { id, parentNode: root, classList: { contains: (name) => name === 'hidden' && id !== visible } },
  ]));
  globalThis.document = {
    getElementById: (id) => (id === 'update-banner' ? page.banner : pages[id] ?? null),
    createElement: () => ({
      listeners: {},
      addEventListener(type, listener) { this.listeners[type] = listener; },
      remove() { if (page.banner === this) page.banner = null; },
    }),
    querySelector: (selector) => {
      if (!page.banner) return null;
      if (selector === '#update-banner .update-text') {
        page.banner.text ??= { textContent: '' };
        return page.banner.text;
      }
      if (selector !== '#update-banner .update-btn') return null;
      page.banner.button ??= { textContent: '', disabled: false };
      return page.banner.button;
    },
  };
  globalThis.window = { open: (url, target) => page.opened.push([url, target]) };
  return page;
}

const logs = [];
const consoleMethods = ['log', 'warn', 'error'];
const originals = Object.fromEntries(consoleMethods.map((name) => [name, console[name]]));

beforeEach(() => {
  clearGlobals();
  delete globalThis.window;
  installLocalStorage();
  logs.length = 0;
  for (const name of consoleMethods) {
    console[name] = (...args) => { if (!String(args[0]).startsWith('[store] runtime')) logs.push(args); };
  }
});
afterEach(() => {
  for (const name of consoleMethods) console[name] = originals[name];
  clearGlobals();
  delete globalThis.window;
});

const logged = (prefix) => logs.filter((args) => args[0] === prefix);
const UPDATE = { rid: 12, currentVersion: '1.0.6', version: '1.1.0', date: null, body: 'Faster cards', rawJson: {} };
const SERVICE_URL = updateUrlFor('2.0.0');

test('outside the native host: the fallback version, a failure record, no banner', async () => {
  const page = installPage();
  const update = await loadModule();
  assert.equal(update.getUpdateInfo(), null);
  assert.equal(await update.getAppVersion(), FALLBACK_VERSION);
  await update.checkForUpdate();
  const record = update.getUpdateInfo();
  assert.equal(record.error, true);
  assert.equal(typeof record.message, 'string');
  assert.ok(record.message.length > 0);
  assert.equal(record.details, undefined);
  assert.equal(page.banner, null);
});

test('the version is asked once; a failing host gives the fallback and is not asked again', async () => {
  const host = installHost({ get_app_version: '2.0.0' });
  const update = await loadModule();
  assert.equal(update.buildUpdateUrl(), updateUrlFor(FALLBACK_VERSION));
  assert.equal(await update.getAppVersion(), '2.0.0');
  assert.equal(await update.getAppVersion(), '2.0.0');
  assert.equal(host.calls.length, 1);
  assert.equal(update.buildUpdateUrl(), SERVICE_URL);

  const failing = installHost({ get_app_version: () => { throw new Error('no version'); } });
  const again = await loadModule();
  assert.equal(await again.getAppVersion(), FALLBACK_VERSION);
  assert.equal(await again.getAppVersion(), FALLBACK_VERSION);
  assert.equal(failing.calls.length, 1);
  assert.equal(logged('get_app_version failed:').length, 1);
});

test('the address takes the host\'s platform when its metadata names one', async () => {
  installHost({ get_app_version: '1.0.6' }, { target: 'x86_64-unknown-linux-gnu', arch: 'x86_64' });
  const update = await loadModule();
  await update.getAppVersion();
  assert.equal(update.buildUpdateUrl(),
    `${VENDOR_SITE}/api/updates/check?current_version=1.0.6&target=x86_64-unknown-linux-gnu&arch=x86_64`);
});

test('the host updater answers an update: update record, banner, the service is not asked', async () => {
  const page = installPage('page-stats');
  const host = installHost({ get_app_version: '1.0.6', 'plugin:updater|check': UPDATE });
  const update = await loadModule();
  await update.checkForUpdate();
  assert.deepEqual(update.getUpdateInfo(), { available: true, version: '1.1.0', notes: 'Faster cards', rid: 12 });
  assert.equal(page.before, 'page-stats');
  assert.equal(page.banner.id, 'update-banner');
  assert.equal(page.banner.className, 'update-banner');
  assert.match(page.banner.innerHTML, /class="update-text">Update 1\.1\.0 verfügbar!</);
  assert.deepEqual(host.calls.map((call) => call.command), ['get_app_version', 'plugin:updater|check']);
  assert.deepEqual(logged('[updater] plugin check result:'), [['[updater] plugin check result:', JSON.stringify(UPDATE)]]);
});

test('the banner shows the version as text, never as markup, and a second one replaces the first', async () => {
  const page = installPage('page-decks');
  installHost({ get_app_version: '1.0.6', 'plugin:updater|check': { ...UPDATE, version: '<img src=x onerror=alert(1)>$&' } });
  const update = await loadModule();
  await update.checkForUpdate();
  assert.equal(page.before, 'page-decks');
  assert.match(page.banner.innerHTML, /Update &lt;img src=x onerror=alert\(1\)&gt;\$&amp; verfügbar!/);
  const first = page.banner;
  await update.checkForUpdate();
  assert.notEqual(page.banner, first);
  update.removeUpdateBanner();
  assert.equal(page.banner, null);
});

test('the host updater answers nothing: no-update record, no banner, the service is not asked', async () => {
  const page = installPage();
  const host = installHost({ get_app_version: '1.0.6', 'plugin:updater|check': null });
  const update = await loadModule();
  await update.checkForUpdate();
  assert.deepEqual(update.getUpdateInfo(), { available: false });
  assert.equal(page.banner, null);
  assert.ok(!host.calls.some((call) => call.command === 'http_get'));
  assert.deepEqual(logged('[updater] plugin check result:'), [['[updater] plugin check result:', 'null']]);
});

// The host updater fails; the service answers `body` (or fails when it is an Error).
async function withServiceAnswer(body) {
  const page = installPage();
  const host = installHost({
    get_app_version: '2.0.0',
    'plugin:updater|check': () => { throw new Error('updater: endpoint unreachable'); },
    http_get: () => { if (body instanceof Error) throw body; return body; },
  });
  const update = await loadModule();
  await update.checkForUpdate();
  return { page, host, record: update.getUpdateInfo() };
}

test('host check fails, the service answers a newer version: update record from the service and banner', async () => {
  const { page, host, record } = await withServiceAnswer(JSON.stringify({ version: '2.1', url: '/dl/verbolt.tar.gz', notes: 'N' }));
  assert.deepEqual(record, { available: true, version: '2.1', url: '/dl/verbolt.tar.gz', notes: 'N' });
  assert.match(page.banner.innerHTML, /Update 2\.1 verfügbar!/);
  assert.deepEqual(host.calls.at(-1).args, { url: SERVICE_URL });
  assert.deepEqual(logged('[updater] plugin check failed, trying HTTP:'),
    [['[updater] plugin check failed, trying HTTP:', 'updater: endpoint unreachable']]);
  assert.equal(logged('[updater] HTTP fallback also failed:').length, 0);
});

test('host check fails, the service answers the same, an older or a fourth-part version: no update', async () => {
  for (const version of ['2.0.0', '1.9.9', '2.0.0.1', '2.0.0beta']) {
    const { page, record } = await withServiceAnswer(JSON.stringify({ version, url: '/dl' }));
    assert.deepEqual(record, { available: false }, version);
    assert.equal(page.banner, null, version);
  }
});

test('host check and service both fail: failure record with the host error; both lines logged', async () => {
  for (const answer of [new Error('request: Could not resolve host'), '<html>offline</html>', '{"version":7}']) {
    const { page, record } = await withServiceAnswer(answer);
    assert.deepEqual(record, {
      error: true,
      message: 'updater: endpoint unreachable',
      details: '{"name":"Error","message":"updater: endpoint unreachable"}',
    }, String(answer));
    assert.equal(page.banner, null);
    assert.equal(logged('[updater] HTTP fallback also failed:').at(-1)?.length, 2);
  }
  assert.equal(logged('[updater] HTTP fallback also failed:')[0][1], 'request: Could not resolve host');
});

test('a failed check leaves an earlier banner on screen', async () => {
  const page = installPage();
  let answer = UPDATE;
  installHost({
    get_app_version: '1.0.6',
    'plugin:updater|check': () => { if (answer instanceof Error) throw answer; return answer; },
    http_get: () => { throw new Error('offline'); },
  });
  const update = await loadModule();
  await update.checkForUpdate();
  const banner = page.banner;
  answer = new Error('down');
  await update.checkForUpdate();
  assert.equal(update.getUpdateInfo().error, true);
  assert.equal(page.banner, banner);
  answer = null;
  await update.checkForUpdate();
  assert.equal(page.banner, banner);
});

test('installing sends the rid with a progress channel; success removes the banner', async () => {
  const page = installPage();
  const host = installHost({ get_app_version: '1.0.6', 'plugin:updater|check': UPDATE, 'plugin:updater|download_and_install': null });
  const update = await loadModule();
  await update.checkForUpdate();
  await update.startUpdate();
  const install = host.calls.find((call) => call.command === 'plugin:updater|download_and_install');
  assert.deepEqual(install.args, { rid: 12 });
  assert.equal(typeof install.onEvent, 'function');
  assert.equal(page.banner, null);
});

test('a second start while one installation runs does nothing', async () => {
  const page = installPage();
  let finish;
  const host = installHost({
    get_app_version: '1.0.6',
    'plugin:updater|check': UPDATE,
    'plugin:updater|download_and_install': () => new Promise((resolve) => { finish = resolve; }),
  });
  const update = await loadModule();
  await update.checkForUpdate();
  const first = update.startUpdate();
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(page.banner.button.disabled, true);
  assert.equal(page.banner.button.textContent, '\u23F3 Wird heruntergeladen…');
  await update.startUpdate();
  finish(null);
  await first;
  assert.equal(host.calls.filter((call) => call.command === 'plugin:updater|download_and_install').length, 1);
  // The banner is gone after the success, but a later attempt may start again.
  const later = update.startUpdate();
  finish(null);
  await later;
  assert.equal(host.calls.filter((call) => call.command === 'plugin:updater|download_and_install').length, 2);
});

// A service record (no rid) whose installation fails (with `hostError`, if
// given); `openUrl` scripts open_url.
// hostError: the host's [message, kind], as the bridge rejects with them.
async function failedInstall(url, openUrl = null, hostError = null) {
  const page = installPage();
  const script = {
    get_app_version: '1.0.6',
    'plugin:updater|check': () => { throw new Error('no updater'); },
    http_get: JSON.stringify({ version: '1.2.0', ...(url === undefined ? {} : { url }) }),
    'plugin:updater|download_and_install': (args) => {
      const [message, kind] = hostError ?? [`missing rid: ${JSON.stringify(args)}`, 'failed'];
      throw Object.assign(new Error(message), { kind });
    },
    open_url: openUrl,
  };
  const host = installHost(script);
  const update = await loadModule();
  await update.checkForUpdate();
  await update.startUpdate();
  return { page, host, opened: host.calls.filter((call) => call.command === 'open_url').map((call) => call.args.url) };
}

test('the host installation fails: the download address opens in the browser; the button is usable again', async () => {
  for (const [url, expected] of [
    ['/downloads/verbolt.tar.gz', `${VENDOR_SITE}/downloads/verbolt.tar.gz`],
    ['downloads/verbolt.tar.gz', `${VENDOR_SITE}/downloads/verbolt.tar.gz`],
    ['https://cdn.example.org/v.tar.gz', 'https://cdn.example.org/v.tar.gz'],
  ]) {
    const { page, opened, host } = await failedInstall(url);
    assert.deepEqual(opened, [expected], url);
    assert.deepEqual(host.calls.find((call) => call.command === 'plugin:updater|download_and_install').args, { rid: undefined });
    assert.deepEqual(page.banner.button, { textContent: 'Herunterladen & Installieren', disabled: false });
    assert.deepEqual(page.opened, []);
  }
  assert.equal(logged('[updater] plugin install failed, trying browser download:').length, 3);
});

test('open_url fails: the address opens in a new browser window', async () => {
  const { page, opened } = await failedInstall('/dl', () => { throw new Error('open: no launcher'); });
  assert.deepEqual(opened, [`${VENDOR_SITE}/dl`]);
  assert.deepEqual(page.opened, [[`${VENDOR_SITE}/dl`, '_blank']]);
});

test('the learner reads why the installation failed before the browser opens', async () => {
  for (const [hostError, key] of [
    [['stalled: the server stopped sending', 'stalled'], 'update.failed_stalled'],
    [['the new program was refused: it is built for another kind of machine', 'refused'], 'update.failed_refused'],
    [['request: Could not resolve host: verbolt.app', 'network'], 'update.failed_network'],
  ]) {
    let shownWhenOpening = null;
    const { opened } = await failedInstall('/dl', () => { shownWhenOpening = document.querySelector('#update-banner .update-text')?.textContent; }, hostError);
    assert.deepEqual(opened, [`${VENDOR_SITE}/dl`], hostError);
    assert.ok(shownWhenOpening?.startsWith(TRANSLATIONS.de[key]), `${hostError}: ${shownWhenOpening}`);
    assert.ok(shownWhenOpening.endsWith(TRANSLATIONS.de['update.opening_browser']), shownWhenOpening);
  }
});

test('a cancelled installation opens nothing, says so and gives the button back', async () => {
  const { page, opened } = await failedInstall('/dl', null, ['cancelled: the update was stopped', 'stopped']);
  assert.deepEqual(opened, []);
  assert.deepEqual(page.opened, []);
  assert.equal(page.banner.text.textContent, TRANSLATIONS.de['update.failed_cancelled']);
  assert.deepEqual(page.banner.button, { textContent: 'Herunterladen & Installieren', disabled: false });
});

test('no address, or one that is not https: nothing opens, the reason shows, the button returns to normal', async () => {
  for (const url of [undefined, 'javascript:alert(document.cookie)', 'file:///etc/passwd', 'http://cdn.example.org/v.tar.gz']) {
    const { page, opened } = await failedInstall(url);
    assert.deepEqual(opened, [], String(url));
    assert.deepEqual(page.opened, []);
    assert.equal(page.banner.text.textContent, TRANSLATIONS.de['update.failed']);
    assert.deepEqual(page.banner.button, { textContent: 'Herunterladen & Installieren', disabled: false });
  }
});
