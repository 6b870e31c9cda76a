// End-to-end harness: starts the real program under WebKitWebDriver and drives it with
// WebdriverIO. Tests run one at a time (node --test --test-concurrency=1) under
// xvfb-run and dbus-run-session; CTest sets VERBOLT_BIN and VERBOLT_ARTIFACTS.
//
//   const app = await launchApp();          // fresh, empty data home
//   await app.invoke('get_app_version', {}); // -> { ok: true, value: '1.0.6' }
//   const again = await app.restart();      // same data home, new process
//   await again.close();
//
// An app has: browser (the WebdriverIO browser), dataHome (its XDG_DATA_HOME), dataDir
// (<dataHome>/com.verbolt.desktop), webViewDataDir (<dataDir>/webview), invoke(command, args)
// -> {ok: true, value} | {ok: false, error}, openedUrls() (what the stand-in xdg-open received),
// screenshot(name) -> path of a PNG under VERBOLT_ARTIFACTS (default build/artifacts),
// restart() and close().
//
// Persistence across restart(): each launch is a new process on the same XDG_DATA_HOME, so the
// data files (app.dataDir) carry over exactly as they do for a learner. The web view's local
// storage does not: WebKit keeps the local storage of a view controlled by automation in memory
// only, even on the program's persistent network session (measured with WebKitGTK 2.50; a view
// without automation on such a session writes .../storage/<origin>/LocalStorage/localstorage.sqlite3). So
// restart() carries the local storage over itself: it reads every key before closing, writes
// them into the new app's storage and reloads the start page, which then starts up from the
// stored preferences as it would after a real restart. What the program itself contributes to
// that persistence -- a persistent web view directory under the data directory -- is checked on
// its own (app.webViewDataDir exists).

import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdir, mkdtemp, readFile, writeFile, chmod } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { remote } from 'webdriverio';

const IDENTIFIER = 'com.verbolt.desktop';
const START_TIMEOUT_MS = 60_000;

function requiredBinary() {
  const binary = process.env.VERBOLT_BIN;
  if (!binary) throw new Error('VERBOLT_BIN must name the verbolt program built with VERBOLT_AUTOMATION=ON');
  return binary;
}

function artifactsDir() {
  return process.env.VERBOLT_ARTIFACTS ?? path.resolve('build', 'artifacts');
}

async function freePort() {
  const server = createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  server.close();
  await once(server, 'close');
  return port;
}

// A launcher stand-in that records each address it is given, one per line.
async function writeFakeLauncher(binDir, openedUrlsFile) {
  await mkdir(binDir, { recursive: true });
  const script = `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedUrlsFile.replaceAll("'", "'\\''")}'\n`;
  const launcher = path.join(binDir, 'xdg-open');
  await writeFile(launcher, script);
  await chmod(launcher, 0o755);
}

async function waitForDriver(port, driver) {
  let spawnError = null;
  driver.once('error', (error) => { spawnError = error; });
  const deadline = Date.now() + START_TIMEOUT_MS;
  while (Date.now() < deadline) {
    if (spawnError) throw new Error(`WebKitWebDriver could not be started: ${spawnError.message}`);
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver exited with status ${driver.exitCode}`);
    try {
      const response = await fetch(`http://127.0.0.1:${port}/status`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error('WebKitWebDriver did not start listening');
}

async function stopProcess(child) {
  if (child.pid === undefined || child.exitCode !== null || child.signalCode !== null) return;
  child.kill('SIGTERM');
  await once(child, 'exit');
}

async function waitForStartPage(browser) {
  await browser.waitUntil(
    async () => (await browser.execute(() => document.readyState)) === 'complete',
    { timeout: START_TIMEOUT_MS, timeoutMsg: 'the start page did not finish loading' },
  );
}

// dataHome: an XDG_DATA_HOME to reuse (restart); a fresh temporary one otherwise. Its parent
// directory holds the cache home, the fake launcher and opened-urls.txt.
export async function launchApp({ dataHome } = {}) {
  const binary = requiredBinary();
  const root = dataHome ? path.dirname(dataHome) : await mkdtemp(path.join(tmpdir(), 'verbolt-e2e-'));
  const home = dataHome ?? path.join(root, 'data');
  const cacheHome = path.join(root, 'cache');
  const binDir = path.join(root, 'bin');
  const openedUrlsFile = path.join(root, 'opened-urls.txt');
  await mkdir(home, { recursive: true });
  await writeFakeLauncher(binDir, openedUrlsFile);

  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: {
      ...process.env,
      XDG_DATA_HOME: home,
      XDG_CACHE_HOME: cacheHome,
      PATH: `${binDir}${path.delimiter}${process.env.PATH ?? ''}`,
    },
    stdio: ['ignore', 'inherit', 'inherit'],
  });

  let browser;
  try {
    await waitForDriver(port, driver);
    browser = await remote({
      hostname: '127.0.0.1',
      port,
      path: '/',
      logLevel: 'warn',
      connectionRetryCount: 0,
      capabilities: {
        // WebKitWebDriver speaks classic WebDriver; do not ask for a BiDi socket.
        'wdio:enforceWebDriverClassic': true,
        'webkitgtk:browserOptions': { binary, args: ['--automation'] },
      },
    });
    await waitForStartPage(browser);
  } catch (error) {
    if (browser) await browser.deleteSession().catch(() => {});
    await stopProcess(driver);
    throw error;
  }

  const app = {
    browser,
    dataHome: home,
    dataDir: path.join(home, IDENTIFIER),
    webViewDataDir: path.join(home, IDENTIFIER, 'webview'),

    // Runs a host command through the page's bridge, as the interface does.
    async invoke(command, args = {}) {
      // The page answers { message } rather than { error }: WebdriverIO would take a script result
      // with an "error" member for a failure of the WebDriver command itself.
      const answer = await browser.executeAsync((name, commandArgs, done) => {
        window.verboltHost.invoke(name, commandArgs).then(
          (value) => done({ ok: true, value: value ?? null }),
          (error) => done({ ok: false, message: error instanceof Error ? error.message : String(error) }),
        );
      }, command, args);
      return answer.ok ? answer : { ok: false, error: answer.message };
    },

    async openedUrls() {
      try {
        return (await readFile(openedUrlsFile, 'utf8')).split('\n').filter(Boolean);
      } catch (error) {
        if (error.code === 'ENOENT') return [];
        throw error;
      }
    },

    async screenshot(name) {
      const dir = artifactsDir();
      await mkdir(dir, { recursive: true });
      const file = path.join(dir, `${name}.png`);
      // Let the page paint what the test just changed: right after start-up the snapshot can
      // otherwise still show the first frame.
      await browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
      await browser.saveScreenshot(file);
      return file;
    },

    // A new app on the same data home, with this app's local storage carried over (see above).
    async restart() {
      const storage = await browser.execute(() => Object.fromEntries(Object.entries(localStorage)));
      await app.close();
      const next = await launchApp({ dataHome: home });
      await next.browser.execute((entries) => {
        localStorage.clear();
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      }, storage);
      await next.browser.refresh();
      await waitForStartPage(next.browser);
      return next;
    },

    async close() {
      // Deleting the session closes the window, and the program exits as it would for a learner.
      await browser.deleteSession().catch(() => {});
      await stopProcess(driver);
    },
  };
  return app;
}
