// The real program through WebDriver: start page, command bridge, data files, launcher,
// window size, persistence across restarts and screenshots.

import assert from 'node:assert/strict';
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { declaredVersion, launchApp } from './harness.mjs';

describe('the program', () => {
  let app;
  before(async () => {
    app = await launchApp();
  });
  after(async () => {
    await app?.close();
  });

  it('renders the start page with the command bridge present', async () => {
    assert.equal(await app.browser.getTitle(), 'Verbolt');
    assert.equal(await app.browser.$('#app').isExisting(), true);
    const page = await app.browser.execute(() => ({
      origin: location.origin,
      bridge: typeof window.verboltHost?.invoke,
    }));
    assert.deepEqual(page, { origin: 'verbolt://localhost', bridge: 'function' });
  });

  it('names its window as its desktop entry says, so a dock groups it under the launcher', async () => {
    const entry = await readFile(new URL('../../host/shell/com.verbolt.desktop.desktop', import.meta.url), 'utf8');
    const [, wmClass] = entry.match(/^StartupWMClass=(.+)$/m);
    const [, windowClass] = await app.windowClass();
    assert.equal(windowClass, wmClass);
  });

  it('answers get_app_version with the version', async () => {
    assert.deepEqual(await app.invoke('get_app_version', {}), { ok: true, value: await declaredVersion() });
  });

  const fileRequests = [
    { path: 'app.js', method: 'GET', type: 'text/javascript', emptyBody: false },
    { path: 'data/verbs.json', method: 'HEAD', type: 'application/json', emptyBody: true },
    { path: 'decks', method: 'GET', type: 'text/html', emptyBody: false },
  ];
  for (const { path: file, method, type, emptyBody } of fileRequests) {
    it(`answers ${method} ${file} as ${type}`, async () => {
      const answer = await app.browser.executeAsync((url, requestMethod, done) => {
        fetch(url, { method: requestMethod })
          .then(async (response) => done({
            status: response.status,
            type: response.headers.get('Content-Type'),
            length: (await response.arrayBuffer()).byteLength,
          }))
          .catch((error) => done({ failure: String(error) }));
      }, file, method);
      assert.equal(answer.status, 200);
      assert.equal(answer.type, type);
      assert.equal(answer.length === 0, emptyBody);
    });
  }

  const refusals = [
    { name: 'an unknown command', command: 'no_such_command', args: {}, mentions: 'no_such_command' },
    { name: 'a negative width', command: 'resize_window', args: { width: -1, height: 600 }, mentions: 'width' },
    { name: 'a fractional height', command: 'resize_window', args: { width: 800, height: 1.5 }, mentions: 'height' },
    { name: 'a file name climbing out', command: 'read_data_file', args: { filename: '../secret' }, mentions: '../secret' },
  ];
  for (const { name, command, args, mentions } of refusals) {
    it(`refuses ${name} and keeps running`, async () => {
      const answer = await app.invoke(command, args);
      assert.equal(answer.ok, false);
      assert.ok(answer.error.includes(mentions), answer.error);
      assert.deepEqual(await app.invoke('get_app_version', {}), { ok: true, value: await declaredVersion() });
    });
  }

  it('writes a data file through the bridge and reads it back', async () => {
    const contents = JSON.stringify({ word_progress: { 'Olá, tudo bem?': { lvl: 1, next: 0 } } });
    assert.deepEqual(
      await app.invoke('write_data_file', { filename: 'e2e_check.json', contents }),
      { ok: true, value: null },
    );
    assert.deepEqual(
      await app.invoke('read_data_file', { filename: 'e2e_check.json' }),
      { ok: true, value: contents },
    );
    assert.equal(await readFile(path.join(app.dataDir, 'e2e_check.json'), 'utf8'), contents);
  });

  it('hands https addresses to the launcher and refuses others', async () => {
    const address = 'https://example.org/faq.php?lang=en';
    assert.deepEqual(await app.invoke('open_url', { url: address }), { ok: true, value: null });
    const refused = await app.invoke('open_url', { url: 'file:///etc/passwd' });
    assert.equal(refused.ok, false);
    assert.match(refused.error, /^open: /);
    assert.deepEqual(await app.openedUrls(), [address]);
  });

  it('resizes the main window in physical pixels', async () => {
    const scale = await app.browser.execute(() => window.devicePixelRatio);
    assert.deepEqual(await app.invoke('resize_window', { width: 1000, height: 700 }), { ok: true, value: null });
    // The window's size as the page sees it. (The content area itself cannot be checked here:
    // without a window manager under Xvfb, the window never leaves its maximized state.)
    await app.browser.waitUntil(
      async () => {
        const [width, height] = await app.browser.execute(() => [window.outerWidth, window.outerHeight]);
        return width === 1000 / scale && height === 700 / scale;
      },
      { timeoutMsg: 'the window never took 1000 by 700 physical pixels' },
    );
  });

  it('saves a screenshot as a PNG artifact', async () => {
    const file = await app.screenshot('host-start-page');
    const bytes = await readFile(file);
    assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    assert.ok((await stat(file)).size > 1000);
  });
});

describe('on a display with scale factor 2', () => {
  let app;
  before(async () => {
    // GDK_SCALE reaches the program through WebKitWebDriver, which passes its environment on.
    const saved = process.env.GDK_SCALE;
    process.env.GDK_SCALE = '2';
    try {
      app = await launchApp();
    } finally {
      if (saved === undefined) delete process.env.GDK_SCALE;
      else process.env.GDK_SCALE = saved;
    }
  });
  after(async () => {
    await app?.close();
  });

  it('takes resize_window sizes as physical pixels: 1800 by 1400 is 900 by 700 logical', async () => {
    assert.equal(await app.browser.execute(() => window.devicePixelRatio), 2);
    assert.deepEqual(await app.invoke('resize_window', { width: 1800, height: 1400 }), { ok: true, value: null });
    await app.browser.waitUntil(
      async () => {
        const [width, height] = await app.browser.execute(() => [window.outerWidth, window.outerHeight]);
        return width === 900 && height === 700;
      },
      { timeoutMsg: 'the window never took 900 by 700 logical pixels' },
    );
  });

  it('refuses a size below the window\'s minimum, counted in physical pixels', async () => {
    // 1200 by 900 physical is 600 by 450 logical, below the 800 by 600 every screen fits in.
    const refused = await app.invoke('resize_window', { width: 1200, height: 900 });
    assert.equal(refused.ok, false);
    assert.match(refused.error, /^resize: 1200x900 is smaller than the window's minimum of 1600x1200$/);
    const [width, height] = await app.browser.execute(() => [window.outerWidth, window.outerHeight]);
    assert.ok(width >= 800 && height >= 600, `the window is ${width} by ${height}`);
  });
});

describe('a restart on the same data home', () => {
  it('keeps the data files, and the web view keeps its storage under the data directory', async () => {
    const first = await launchApp();
    let second;
    try {
      await first.browser.execute(() => localStorage.setItem('vb_e2e_probe', 'kept'));
      assert.deepEqual(
        await first.invoke('write_data_file', { filename: 'user_custom.json', contents: '["Obrigado"]' }),
        { ok: true, value: null },
      );
      assert.ok((await stat(path.join(first.webViewDataDir, 'storage'))).isDirectory());
      second = await first.restart();
      assert.equal(second.dataHome, first.dataHome);
      assert.deepEqual(
        await second.invoke('read_data_file', { filename: 'user_custom.json' }),
        { ok: true, value: '["Obrigado"]' },
      );
      // Carried over by the harness (WebKit keeps automation-controlled storage in memory only).
      assert.equal(await second.browser.execute(() => localStorage.getItem('vb_e2e_probe')), 'kept');
    } finally {
      await (second ?? first).close();
    }
  });
});
