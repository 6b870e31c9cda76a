// End-to-end harness: starts the real program under WebKitWebDriver and drives it with
// WebdriverIO. Tests run one at a time (node --test --test-concurrency=1) under
// xvfb-run and dbus-run-session; CTest sets VERBOLT_BIN and VERBOLT_ARTIFACTS.
//
//   const app = await launchApp();          // fresh, empty data home
//   await app.invoke('get_app_version', {}); // -> { ok: true, value: await declaredVersion() }
//   const again = await app.restart();      // same data home, new process
//   await again.close();
//
// An app has: browser (the WebdriverIO browser), dataHome (its XDG_DATA_HOME), dataDir
// (<dataHome>/com.verbolt.desktop), webViewDataDir (<dataDir>/webview), invoke(command, args)
// -> {ok: true, value} | {ok: false, error}, openedUrls() (what the stand-in xdg-open received),
// screenshot(name) -> path of a PNG under VERBOLT_ARTIFACTS (default build/artifacts),
// restart() and close(), and real input: click(selector, { index, offset }), clickAt(x, y),
// pressKey(...keysyms), holdKey(keysym, repeats) and typeText(text) (see "Real input" below).
//
// Persistence across restart(): each launch is a new process on the same XDG_DATA_HOME, so the
// data files (app.dataDir) carry over exactly as they do for a learner. The web view's local
// storage does not: WebKit keeps the local storage of a view controlled by automation in memory
// only, even on the program's persistent website data (measured with WebKitGTK 2.50; a view
// without automation on such a session writes .../storage/<origin>/LocalStorage/localstorage.sqlite3). So
// restart() carries the local storage over itself: it reads every key before closing, writes
// them into the new app's storage and reloads the start page, which then starts up from the
// stored preferences as it would after a real restart. What the program itself contributes to
// that persistence -- a persistent web view directory under the data directory -- is checked on
// its own (app.webViewDataDir exists).

import { execFile, spawn } from 'node:child_process';
import { once } from 'node:events';
import { rmSync } from 'node:fs';
import { mkdir, mkdtemp, readdir, readFile, readlink, realpath, rm, writeFile, chmod } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { remote } from 'webdriverio';

const IDENTIFIER = 'com.verbolt.desktop';
const START_TIMEOUT_MS = 60_000;

function requiredBinary() {
  const binary = process.env.VERBOLT_BIN;
  if (!binary) throw new Error('VERBOLT_BIN must name the verbolt program built with VERBOLT_AUTOMATION=ON');
  return binary;
}

// The release the build declares (the project's VERSION in CMakeLists.txt), which every
// report of the program's own version must match.
export async function declaredVersion() {
  const lists = await readFile(new URL('../../CMakeLists.txt', import.meta.url), 'utf8');
  const [, version] = lists.match(/^project\(\S+ VERSION (\S+)/m);
  return version;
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

// Waits for each process to end by itself (the program finishing its last saves), then kills
// what is still there after STRAGGLER_MS, so nothing of one test lives on into the next.
const STRAGGLER_MS = 15_000;
async function endStragglers(pids) {
  // A zombie has ended; only its parent's reaping is missing.
  const alive = async (pid) => {
    const stat = await readFile(`/proc/${pid}/stat`, 'utf8').catch(() => null);
    return stat !== null && stat.split(') ')[1]?.[0] !== 'Z';
  };
  const living = async () => (await Promise.all(pids.map(async (pid) => ((await alive(pid)) ? pid : null)))).filter(Boolean);
  const deadline = Date.now() + STRAGGLER_MS;
  let left = await living();
  while (left.length > 0 && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    left = await living();
  }
  killProcesses(left);
}

async function waitForStartPage(browser) {
  await browser.waitUntil(
    async () => (await browser.execute(() => document.readyState)) === 'complete',
    { timeout: START_TIMEOUT_MS, timeoutMsg: 'the start page did not finish loading' },
  );
}

// Real input. WebKitWebDriver refuses element clicks and key actions, and events dispatched from
// a script do not run default actions (Space scrolling, Enter pressing a focused button), so the
// learner's clicks and keys come from the X server: Debian's xdotool, through XTEST.
// - Without a window manager the window is neither moved nor maximized (it keeps its default
//   size at 0,0), and X keeps the default focus "PointerRoot": key events go to the window under
//   the pointer. So the pointer is put over the web view before each key, and nothing needs to
//   be focused or activated. `xdotool key --window` (events sent with XSendEvent, which GTK
//   ignores) and `windowactivate` (needs a window manager) do not work here.
// - The web view's place on the screen is measured, not assumed: the pointer is moved to the
//   middle of the program's window and the page reports the mousemove's client coordinates;
//   origin = screen point - client point * devicePixelRatio.
// - Each action waits until the page has seen it (mousedown/mouseup, keyup, caught at the window
//   in the capture phase, so no handler of the page can hide it), then for two animation frames.
//   The event's own handlers have run by then; what they start asynchronously has not
//   necessarily finished, so tests still wait for the state they expect.
// - One program window at a time on the display: the pointer decides which window gets the keys.

const run = promisify(execFile);

async function xdotool(...args) {
  // xdotool reads the text to type in the locale's encoding; without a locale (a bare CI machine)
  // every accented letter is "an invalid multi-byte sequence".
  const { stdout } = await run('xdotool', args.map(String), { env: { ...process.env, LC_ALL: 'C.UTF-8' } });
  return stdout.trim();
}

// Letters missing from the display's US keyboard map are typed by xdotool on a spare key that it
// maps to the letter just for the press and unmaps right after. GTK reads the changed map
// asynchronously, and under Xvfb such letters were measured to arrive dropped, in the wrong case
// or as the previous remapped letter. So the Portuguese letters get keys of their own in the
// display's map (keycodes without symbols in Xvfb's default map), uploaded once with xkbcomp;
// xdotool then finds them in the map like any other letter. The last key carries F20, a key the
// page can see without typing anything, to tell when the program has read the new map.
const ACCENTED_KEYS = [
  ['I120', 'aacute', 'Aacute'], ['I149', 'agrave', 'Agrave'], ['I154', 'acircumflex', 'Acircumflex'],
  ['I168', 'atilde', 'Atilde'], ['I178', 'eacute', 'Eacute'], ['I183', 'ecircumflex', 'Ecircumflex'],
  ['I184', 'iacute', 'Iacute'], ['I217', 'oacute', 'Oacute'], ['I219', 'ocircumflex', 'Ocircumflex'],
  ['I222', 'otilde', 'Otilde'], ['I230', 'uacute', 'Uacute'], ['I248', 'ccedilla', 'Ccedilla'],
  ['FK19', 'udiaeresis', 'Udiaeresis'],
];
const MAP_SENTINEL = ['FK24', 'F20'];

async function accentedKeymap() {
  const dir = await mkdtemp(path.join(tmpdir(), 'verbolt-keymap-'));
  try {
    const current = path.join(dir, 'current.xkb');
    await run('xkbcomp', ['-w', '0', '-xkb', process.env.DISPLAY, current]);
    const keymap = await readFile(current, 'utf8');
    const [sentinelKey, sentinelSymbol] = MAP_SENTINEL;
    if (new RegExp(`key <${sentinelKey}>\\s*\\{\\s*\\[\\s*${sentinelSymbol}\\s*\\]`).test(keymap)) return;
    const symbols = keymap.match(/xkb_symbols\s+"[^"]*"\s*\{\n/);
    if (!symbols) throw new Error('the display\'s keyboard map has no symbols section');
    const keys = ACCENTED_KEYS.map(([key, lower, upper]) => `    key <${key}> { type= "ALPHABETIC", [ ${lower}, ${upper} ] };\n`)
      .join('') + `    key <${sentinelKey}> { [ ${sentinelSymbol} ] };\n`;
    const at = symbols.index + symbols[0].length;
    const changed = path.join(dir, 'accented.xkb');
    await writeFile(changed, keymap.slice(0, at) + keys + keymap.slice(at));
    await run('xkbcomp', ['-w', '0', changed, process.env.DISPLAY]);
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

// The process ids under `pid`, nearest first (the program runs as a child of WebKitWebDriver).
// A child is listed under the thread that started it, so every thread's list is read.
export async function descendants(pid) {
  const found = [];
  const queue = [pid];
  while (queue.length) {
    const parent = queue.shift();
    let tasks = [];
    try {
      tasks = await readdir(`/proc/${parent}/task`);
    } catch {
      continue;
    }
    for (const task of tasks) {
      let children = '';
      try {
        children = await readFile(`/proc/${parent}/task/${task}/children`, 'utf8');
      } catch {
        continue;
      }
      for (const child of children.split(/\s+/).filter(Boolean).map(Number)) {
        found.push(child);
        queue.push(child);
      }
    }
  }
  return found;
}

// The program started on `dataHome` (found by its executable and data home) and, after it, the
// processes under it, as a crash would take them all (killProcesses).
export async function programProcesses(dataHome) {
  const binary = await realpath(process.env.VERBOLT_BIN);
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if ((await readlink(`/proc/${entry}/exe`)).replace(/ \(deleted\)$/, '') !== binary) continue;
      const environ = (await readFile(`/proc/${entry}/environ`, 'latin1')).split('\0');
      if (environ.includes(`XDG_DATA_HOME=${dataHome}`)) return [Number(entry), ...(await descendants(Number(entry)))];
    } catch {
      // gone, or not ours to read
    }
  }
  throw new Error(`no verbolt process with XDG_DATA_HOME=${dataHome}`);
}

// SIGKILL to each. The helpers go too: WebKit's sandboxed D-Bus proxy outlives a killed program
// and would hold the test's output open.
export function killProcesses(pids) {
  for (const pid of pids) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch (error) {
      if (error.code !== 'ESRCH') throw error;
    }
  }
}

// The program's visible top-level window: { id, x, y, width, height } on the X screen.
function programWindow(driverPid) {
  return descendants(driverPid).then(visibleWindowOf);
}

/**
 * The visible top-level window of one of the processes `pids`: { id, x, y, width, height } on
 * the X screen. GTK leaves out a window's process id where it takes itself for sandboxed (a
 * /.flatpak-info file), so the window's title stands in then.
 */
export async function visibleWindowOf(pids) {
  let ids = [];
  for (const pid of pids) {
    ids.push(...(await xdotool('search', '--onlyvisible', '--pid', pid).catch(() => '')).split('\n').filter(Boolean));
  }
  if (ids.length === 0) {
    ids = (await xdotool('search', '--onlyvisible', '--name', '^Verbolt$').catch(() => '')).split('\n').filter(Boolean);
  }
  for (const id of ids.reverse()) {
    const shell = await xdotool('getwindowgeometry', '--shell', id);
    const value = (name) => Number(shell.match(new RegExp(`^${name}=(-?\\d+)`, 'm'))?.[1]);
    const geometry = { id, x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
    if (geometry.width > 1 && geometry.height > 1) return geometry;
  }
  throw new Error('the program has no visible window on the X display');
}

function realInput(browser, driverPid) {
  let origin = null; // the view's top-left corner on the X screen, and the device pixel ratio

  const settle = () => browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));

  async function measureOrigin() {
    const frame = await programWindow(driverPid);
    await browser.execute(() => {
      window.__e2eMoves = [];
      if (!window.__e2eMoveListener) {
        window.__e2eMoveListener = true;
        window.addEventListener('mousemove', (event) => window.__e2eMoves.push([event.clientX, event.clientY]), { capture: true });
      }
    });
    const dpr = await browser.execute(() => window.devicePixelRatio);
    // The pointer goes back and forth between two points inside the window, and each move's
    // origin is read from the last event the page saw. An event that lags behind its move gives
    // a different origin at each of the two points; only the true origin comes out twice in a row.
    const a = [frame.x + Math.floor(frame.width / 2), frame.y + Math.floor(frame.height / 2)];
    const b = [a[0] + 7, a[1] + 5];
    const here = await xdotool('getmouselocation', '--shell');
    const at = (name) => Number(here.match(new RegExp(`^${name}=(-?\\d+)`, 'm'))?.[1]);
    let next = at('X') === a[0] && at('Y') === a[1] ? b : a;
    let previous = null;
    for (let step = 0; step < 20; step += 1) {
      const seen = await browser.execute(() => window.__e2eMoves.length);
      await xdotool('mousemove', next[0], next[1]);
      await browser.waitUntil(async () => (await browser.execute(() => window.__e2eMoves.length)) > seen, {
        timeout: 10_000,
        timeoutMsg: 'the page saw no pointer movement over the program window',
      });
      const [clientX, clientY] = await browser.execute(() => window.__e2eMoves.at(-1));
      const guess = { x: next[0] - clientX * dpr, y: next[1] - clientY * dpr, dpr };
      if (previous && Math.abs(previous.x - guess.x) < 0.5 && Math.abs(previous.y - guess.y) < 0.5) {
        origin = guess;
        return origin;
      }
      previous = guess;
      next = next === a ? b : a;
    }
    throw new Error('the web view\'s place on the screen could not be measured');
  }

  async function viewOrigin() {
    return origin ?? measureOrigin();
  }

  // Starts a fresh log of the keys the page sees (its listeners installed once per page: what
  // was pressed, how many keys were released, how many presses were the X server's repeats of a
  // held key) and puts the pointer over a quiet strip at the view's left edge, since keys go to
  // the window under the pointer.
  async function readyForKeys() {
    const height = await browser.execute(() => {
      if (!window.__e2eKeys) {
        const log = {};
        window.__e2eKeys = log;
        window.addEventListener('keydown', (event) => {
          log.pressed.push(event.key);
          if (event.repeat) log.repeats += 1;
        }, { capture: true });
        window.addEventListener('keyup', () => { log.released += 1; }, { capture: true });
      }
      Object.assign(window.__e2eKeys, { pressed: [], released: 0, repeats: 0 });
      return window.innerHeight;
    });
    await moveTo(2, Math.floor(height / 2));
  }

  let accentsReady = false;
  // The accented keys in the display's map, and the program reading them: F20 presses until the
  // page sees one as F20 (a program still on the old map sees a key without a symbol).
  async function accentKeys() {
    if (accentsReady) return;
    await accentedKeymap();
    await readyForKeys();
    await browser.waitUntil(async () => {
      await xdotool('key', MAP_SENTINEL[1]);
      return browser.execute(() => window.__e2eKeys.pressed.includes('F20'));
    }, { timeout: 10_000, interval: 200, timeoutMsg: 'the program did not take the accented keys into its keyboard map' });
    accentsReady = true;
  }

  // Moves the real pointer to the page point (x, y) in CSS pixels of the viewport.
  async function moveTo(x, y) {
    const { x: left, y: top, dpr } = await viewOrigin();
    await xdotool('mousemove', Math.round(left + x * dpr), Math.round(top + y * dpr));
  }

  async function clickPoint(x, y, selector, index) {
    await browser.execute((s, i) => {
      const element = s ? document.querySelectorAll(s)[i] : null;
      window.__e2eClick = { down: null, up: false };
      const down = (event) => {
        window.__e2eClick.down = {
          inside: element ? element.contains(event.target) : true,
          target: `${event.target.tagName.toLowerCase()}${event.target.id ? `#${event.target.id}` : ''}`
            + `${typeof event.target.className === 'string' && event.target.className ? `.${event.target.className.trim().split(/\s+/).join('.')}` : ''}`,
        };
      };
      const up = () => {
        window.__e2eClick.up = true;
        window.removeEventListener('mousedown', down, { capture: true });
        window.removeEventListener('mouseup', up, { capture: true });
      };
      window.addEventListener('mousedown', down, { capture: true });
      window.addEventListener('mouseup', up, { capture: true });
    }, selector ?? null, index);
    await moveTo(x, y);
    await xdotool('click', 1);
    await browser.waitUntil(async () => (await browser.execute(() => window.__e2eClick?.up)) === true, {
      timeout: 10_000,
      timeoutMsg: `the page saw no click at ${x},${y}`,
    });
    const { down } = await browser.execute(() => window.__e2eClick);
    if (selector && !down?.inside) {
      throw new Error(`the click meant for ${selector} landed on ${down?.target ?? 'nothing'}`);
    }
    await settle();
  }

  return {
    viewOrigin,

    /**
     * Gives the keyboard focus to the program's window (the pointer resting inside it) or to no
     * one's (the pointer in the screen's far corner): without a window manager the focus follows
     * the pointer. Answers whether the page then has the focus as asked.
     */
    async focusWindow(focused) {
      const target = focused ? (await programWindow(driverPid)).id
        : (await xdotool('search', '--maxdepth', '0', '--name', '')).split('\n')[0];
      if (focused) {
        await moveTo(100, 100);
      } else {
        const [width, height] = (await xdotool('getdisplaygeometry')).trim().split(/\s+/);
        await xdotool('mousemove', Number(width) - 1, Number(height) - 1);
      }
      await xdotool('windowfocus', target).catch(() => {});
      await browser.waitUntil(() => browser.execute(() => document.hasFocus()).then((has) => has === focused),
        { timeout: 5_000 }).catch(() => {});
      return browser.execute(() => document.hasFocus()).then((has) => has === focused);
    },

    /** Rests the real pointer on the viewport point (x, y), in CSS pixels, without clicking. */
    moveTo,

    /**
     * Clicks the centre of the element (or the point `offset` {x, y} CSS pixels from its
     * top-left corner) with the real pointer, after scrolling it into view when it is not.
     * `index` picks among several matches (default the first). Fails when the click lands on
     * something else, such as an overlay in front of the element.
     */
    async click(selector, { offset, index = 0 } = {}) {
      const box = await browser.execute((s, i) => {
        const element = document.querySelectorAll(s)[i];
        if (!element) return null;
        const inView = (r) => r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth;
        if (!inView(element.getBoundingClientRect())) element.scrollIntoView({ block: 'center', inline: 'center' });
        const { left, top, width, height } = element.getBoundingClientRect();
        return { left, top, width, height };
      }, selector, index);
      if (!box) throw new Error(`nothing matches ${selector}${index ? ` (match ${index})` : ''}`);
      if (box.width === 0 || box.height === 0) throw new Error(`${selector} is not displayed`);
      const x = box.left + (offset ? offset.x : box.width / 2);
      const y = box.top + (offset ? offset.y : box.height / 2);
      await clickPoint(x, y, selector, index);
    },

    /** Clicks the viewport point (x, y), in CSS pixels, whatever lies there. */
    clickAt(x, y) {
      return clickPoint(x, y, null, 0);
    },

    /**
     * Presses and releases keys in turn, each named by its X keysym ('space', 'Return', '1',
     * 'Right', 'Down', 'Escape'), with the pointer over a quiet strip at the view's left edge
     * (keys go to the window under the pointer).
     */
    async pressKey(...keysyms) {
      await readyForKeys();
      // Several keys go in one xdotool call, a few milliseconds apart, as fast as a learner's
      // double press.
      await xdotool('key', ...keysyms);
      await browser.waitUntil(async () => (await browser.execute(() => window.__e2eKeys.released)) >= keysyms.length, {
        timeout: 10_000,
        timeoutMsg: `the page did not see the release of ${keysyms.join(' ')}`,
      });
      await settle();
    },

    /**
     * Shift+Tab `times` times as a physical keyboard sends it: Shift_L down, Tab, Shift_L up
     * (WebKitGTK hands the page a key "Unidentified" with shiftKey set, not "Tab").
     */
    async pressShiftTab(times = 1) {
      for (let pressed = 0; pressed < times; pressed += 1) {
        await readyForKeys();
        await xdotool('keydown', 'Shift_L', 'key', 'Tab', 'keyup', 'Shift_L');
        await browser.waitUntil(async () => (await browser.execute(() => window.__e2eKeys.released)) >= 2, {
          timeout: 10_000,
          timeoutMsg: 'the page did not see the release of Shift+Tab',
        });
        await settle();
      }
    },

    /**
     * Holds the key `keysym` down until the page has seen `repeats` of the presses the X server
     * repeats for a held key, then releases it.
     */
    async holdKey(keysym, repeats) {
      await readyForKeys();
      await xdotool('keydown', keysym);
      try {
        await browser.waitUntil(async () => (await browser.execute(() => window.__e2eKeys.repeats)) >= repeats, {
          timeout: 10_000,
          timeoutMsg: `the page saw no ${repeats} repeats of a held ${keysym}`,
        });
      } finally {
        await xdotool('keyup', keysym);
      }
      await settle();
    },

    /**
     * Types `text` with real key presses into whatever has the keyboard focus in the page (the
     * pointer goes to the same quiet strip as for pressKey), and checks that the page saw each
     * character's key. Portuguese letters (á, ç, ã, É, ...) have keys of their own (see
     * ACCENTED_KEYS).
     */
    async typeText(text) {
      await accentKeys();
      await readyForKeys();
      await xdotool('type', '--', text);
      const expected = [...text].map((character) => (character === '\n' ? 'Enter' : character));
      const typed = () => browser.execute(() => window.__e2eKeys.pressed.filter((key) => key !== 'Shift'));
      await browser.waitUntil(async () => (await typed()).length >= expected.length, {
        timeout: 10_000,
        timeoutMsg: `the page did not see the keys of "${text}"`,
      });
      const seen = await typed();
      if (seen.join('\u0000') !== expected.join('\u0000')) {
        throw new Error(`typed "${text}", the page saw the keys ${JSON.stringify(seen)}`);
      }
      await settle();
    },
  };
}

// The temporary homes this test file made, removed when it ends: a test may still read one after
// close(), and restart() reuses it.
const temporaryRoots = new Set();
process.on('exit', () => {
  for (const root of temporaryRoots) rmSync(root, { recursive: true, force: true });
});

// dataHome: an XDG_DATA_HOME to reuse (restart); a fresh temporary one otherwise. Its parent
// directory holds the cache home, the fake launcher and opened-urls.txt. env: more variables for
// the program (the test-only VERBOLT_TEST_* settings), kept by restart().
export async function launchApp({ dataHome, env = {} } = {}) {
  const binary = requiredBinary();
  const root = dataHome ? path.dirname(dataHome) : await mkdtemp(path.join(tmpdir(), 'verbolt-e2e-'));
  if (!dataHome) temporaryRoots.add(root);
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
      ...env,
      XDG_DATA_HOME: home,
      XDG_CACHE_HOME: cacheHome,
      PATH: `${binDir}${path.delimiter}${process.env.PATH ?? ''}`,
    },
    // Not the test's own output: a helper of the program that outlives it (WebKit's D-Bus proxy
    // after a kill) would hold that open, and the test runner waits for its end.
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  for (const stream of [driver.stdout, driver.stderr]) {
    stream.pipe(process.stderr, { end: false });
    stream.unref();
  }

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
    // The program's processes are the driver's descendants (see descendants()).
    driverPid: driver.pid,
    ...realInput(browser, driver.pid),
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

    // Writes data files through the host ({ 'app_data.json': value, ... }, each as JSON), then
    // loads the page again: the program starts on them, as after the learner's last session.
    async startOn(files) {
      for (const [filename, value] of Object.entries(files)) {
        const written = await app.invoke('write_data_file', { filename, contents: JSON.stringify(value) });
        if (!written.ok) throw new Error(`write_data_file ${filename}: ${written.error}`);
      }
      await browser.refresh();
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
      // Read from the X display, as a person sees the window: WebDriver's screenshot asks the view
      // for a snapshot, which never answers while the view draws without compositing mode (what
      // the program chooses on a display without a GPU, like Xvfb).
      const { id } = await programWindow(driver.pid);
      await run('sh', ['-c', 'xwd -silent -id "$1" | xwdtopnm 2>/dev/null | pnmtopng > "$2"', 'screenshot', id, file]);
      return file;
    },

    // The window's WM_CLASS hint, [instance name, class]: what docks match to the desktop entry.
    async windowClass() {
      const { id } = await programWindow(driver.pid);
      const { stdout } = await run('xprop', ['-id', id, 'WM_CLASS']);
      return [...stdout.matchAll(/"([^"]*)"/g)].map((match) => match[1]);
    },

    // Resizes the program's window from the X side, as a window manager would; the page's
    // inner size follows.
    async resizeWindow(width, height) {
      const { id } = await programWindow(driver.pid);
      await xdotool('windowsize', id, String(width), String(height));
      await browser.waitUntil(() => browser.execute(() => [window.innerWidth, window.innerHeight])
        .then(([w, h]) => w <= width && h <= height), { timeout: 10_000, timeoutMsg: `the window did not become ${width}×${height}` });
    },

    // A new app on the same data home, with this app's local storage carried over (see above).
    async restart() {
      const storage = await browser.execute(() => Object.fromEntries(Object.entries(localStorage)));
      await app.close();
      const next = await launchApp({ dataHome: home, env });
      await next.browser.execute((entries) => {
        localStorage.clear();
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      }, storage);
      await next.browser.refresh();
      await waitForStartPage(next.browser);
      return next;
    },

    async close() {
      const processes = await descendants(driver.pid);
      // Deleting the session closes the window, and the program exits as it would for a learner.
      await browser.deleteSession().catch(() => {});
      await stopProcess(driver);
      await endStragglers(processes);
    },
  };
  return app;
}

// Stand-ins inside the page, for what a test cannot arrange through the program itself (an
// update on offer, a full disk, a deck file that is not shipped). They live in the page's
// window, so a reload or restart() removes them.

/**
 * Answers the named host commands in the page (`{ value }` or `{ error }`) and passes every
 * other command to the host. The bridge object is frozen, so the stand-in sits one step lower,
 * at the script message handler the bridge posts to. Every command posted from then on, answered
 * here or by the host, is recorded: read them with hostCalls(). Undone by unscriptHost().
 */
export async function scriptHost(app, answers = {}) {
  await app.browser.execute((commands) => {
    const prototype = Object.getPrototypeOf(window.webkit.messageHandlers.verbolt);
    window.__e2eRealPost ??= prototype.postMessage;
    window.__e2eHostCalls = [];
    prototype.postMessage = function post(message) {
      window.__e2eHostCalls.push(message);
      if (!Object.hasOwn(commands, message.command)) return window.__e2eRealPost.call(this, message);
      const answer = commands[message.command];
      return 'error' in answer ? Promise.reject(new Error(answer.error)) : Promise.resolve(answer.value);
    };
  }, answers);
}

/** The commands posted since scriptHost() ({ command, args, channel }), only those named `command` if given. */
export function hostCalls(app, command) {
  return app.browser.execute((name) => (window.__e2eHostCalls ?? [])
    .filter((call) => !name || call.command === name), command ?? null);
}

export async function unscriptHost(app) {
  await app.browser.execute(() => {
    if (window.__e2eRealPost) Object.getPrototypeOf(window.webkit.messageHandlers.verbolt).postMessage = window.__e2eRealPost;
  });
}

/**
 * Records what the page reports through console.error from now on. `reported(pattern)` waits for
 * the first report matching the regular expression and gives its text: other reports may come
 * in between, such as the start-up update check failing on a machine without a network.
 */
export async function watchConsoleErrors(app) {
  await app.browser.execute(() => {
    window.__e2eErrors = [];
    window.__e2eRealConsoleError ??= console.error;
    const logError = window.__e2eRealConsoleError;
    console.error = (...parts) => { window.__e2eErrors.push(parts.map(String).join(' ')); logError(...parts); };
  });
  const firstMatching = (pattern) => app.browser.execute((source, flags) => {
    const wanted = new RegExp(source, flags);
    return window.__e2eErrors.find((text) => wanted.test(text)) ?? null;
  }, pattern.source, pattern.flags);
  return {
    // waitUntil answers the condition's last value: the report's text.
    reported: (pattern) => app.browser.waitUntil(() => firstMatching(pattern),
      { timeoutMsg: `nothing matching ${pattern} was reported` }),
  };
}

/**
 * Answers the page's requests whose address ends with one of the keys: `{ json }` (a body),
 * `{ text, status }`, `{ offline: true }` (the request fails) or `{ hold: true }` (the real
 * answer, held back until releaseFetch with that key). Other requests go out as usual.
 * `{ ..., once: true }` answers only the first request. Undone by restoreFetch().
 */
export async function standInFetch(app, answers) {
  await app.browser.execute((table) => {
    window.__e2eRealFetch ??= window.fetch;
    window.__e2eHeld ??= {};
    const realFetch = window.__e2eRealFetch;
    const used = new Set();
    window.fetch = async (input, init) => {
      const url = String(input instanceof Request ? input.url : input);
      const key = Object.keys(table).find((suffix) => url.endsWith(suffix) && !(table[suffix].once && used.has(suffix)));
      if (key === undefined) return realFetch(input, init);
      used.add(key);
      const answer = table[key];
      if (answer.offline) throw new TypeError('offline');
      if (answer.hold) {
        await new Promise((resolve) => { window.__e2eHeld[key] = resolve; });
        const response = await realFetch(input, init);
        // Marks when the page has read the held answer's body, for fetchConsumed().
        const json = response.json.bind(response);
        response.json = async () => {
          const value = await json();
          window.__e2eHeld[`${key} consumed`] = true;
          return value;
        };
        return response;
      }
      const body = 'json' in answer ? JSON.stringify(answer.json) : answer.text ?? '';
      return new Response(body, { status: answer.status ?? 200 });
    };
  }, answers);
}

/** Whether a request held by standInFetch is waiting. */
export function fetchHeld(app, key) {
  return app.browser.execute((k) => typeof window.__e2eHeld?.[k] === 'function', key);
}

/** Whether the page has read the body (as JSON) of the answer held under `key` and since released. */
export function fetchConsumed(app, key) {
  return app.browser.execute((k) => window.__e2eHeld?.[`${k} consumed`] === true, key);
}

/** Lets the request held under `key` go out. */
export async function releaseFetch(app, key) {
  await app.browser.execute((k) => {
    const release = window.__e2eHeld[k];
    delete window.__e2eHeld[k];
    release();
  }, key);
}

export async function restoreFetch(app) {
  await app.browser.execute(() => {
    if (window.__e2eRealFetch) window.fetch = window.__e2eRealFetch;
  });
}

/**
 * Calls `fn(module, ...args)` in the page on the running copy of the interface module named
 * `fileName` (e.g. 'store.js'), taken from the test build's bundle (`verboltTestImport`), so tests
 * do not spell the module's folder; answers what fn answers (awaited).
 */
export async function withPageModule(app, fileName, fn, ...args) {
  const answer = await app.browser.executeAsync((name, source, fnArgs, done) => {
    const call = new Function(`return (${source});`)();
    window.verboltTestImport(name)
      .then((found) => call(found, ...fnArgs))
      .then((value) => done({ value: value ?? null }), (error) => done({ failure: String(error?.message ?? error) }));
  }, fileName, fn.toString(), args);
  if ('failure' in answer) throw new Error(`${fileName}: ${answer.failure}`);
  return answer.value;
}

/**
 * Records the page's data-file writes (a PUT or PATCH of /data-files/<name>, the way the store
 * writes);
 * with `error`, each is refused with that text as the host refuses a write.
 */
export async function watchDataFileWrites(app, { error } = {}) {
  await app.browser.execute((refusal) => {
    window.__e2eRealFetch ??= window.fetch;
    const realFetch = window.__e2eRealFetch;
    window.__e2eDataFileWrites = [];
    window.fetch = (input, init) => {
      const url = new URL(String(input instanceof Request ? input.url : input), document.baseURI);
      if (['PUT', 'PATCH'].includes(init?.method) && url.pathname.startsWith('/data-files/')) {
        window.__e2eDataFileWrites.push(url.pathname);
        if (refusal !== null) return Promise.resolve(new Response(refusal, { status: 500 }));
      }
      return realFetch(input, init);
    };
  }, error ?? null);
}

/** The data-file writes recorded since watchDataFileWrites(). */
export function dataFileWrites(app) {
  return app.browser.execute(() => window.__e2eDataFileWrites ?? []);
}
