// The learner's data under hard conditions: the program killed in the middle of a stream of
// saves, a full disk, and a data directory that cannot be written. And the page under a hard
// rhythm: recordings left at any moment of their start.
//
// Kill rounds: VERBOLT_KILL_ROUNDS (default 20; a few hundred by hand). Each round starts the
// program on the same data home, saves answers one after another through the page's store (as
// the trainer does), reads which saves have resolved, then kills the program with SIGKILL at
// once. The data document must then parse and hold every answer whose save had resolved, in
// that round and all earlier ones.
//
// The full disk is a small tmpfs mounted as the data home's parent, and the read-only directory
// a read-only bind mount (root only: the root user writes through permission bits). As another
// user the full-disk test is skipped and the read-only one uses the directory's mode bits.
//
// Outside edits: random store operations interleaved with another program's edits of the same
// files, the files checked against a model after every step. VERBOLT_DIFFERENTIAL_STEPS (default
// 80); the run's seed is printed, and VERBOLT_DIFFERENTIAL_SEED replays it.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { appendFile, chmod, mkdir, mkdtemp, open, readdir, readFile, rename, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { killProcesses, launchApp, programProcesses, withPageModule } from './harness.mjs';
import { DeckList } from './pages.mjs';

const run = promisify(execFile);
const DATA_FILE = 'app_data.json';
const KILL_ROUNDS = Number(process.env.VERBOLT_KILL_ROUNDS ?? 20);
const isRoot = process.getuid?.() === 0;

async function readDocument(dataDir) {
  let text;
  try {
    text = await readFile(path.join(dataDir, DATA_FILE), 'utf8');
  } catch (error) {
    if (error.code === 'ENOENT') return null;
    throw error;
  }
  return JSON.parse(text); // throws on a torn or partial document
}

// Saves answers in a loop through the page's store until stopped or until one fails; the page
// keeps the keys whose save resolved in window.__saved, in order.
function startSaving(browser, prefix) {
  return browser.execute((keyPrefix) => {
    window.__saved = [];
    window.__saveError = null;
    window.__stopSaving = false;
    (async () => {
      const store = await verboltTestImport('store/store.js');
      for (let i = 0; !window.__stopSaving; i += 1) {
        const key = `${keyPrefix}${i}`;
        try {
          await store.saveWordProgress(key, i % 7, 1_700_000_000_000 + i, 'flash');
        } catch (error) {
          window.__saveError = error instanceof Error ? error.message : String(error);
          return;
        }
        window.__saved.push(key);
      }
    })();
  }, prefix);
}

// One save through the store: { ok: true } or { ok: false, message }.
function saveOnce(browser, key, level) {
  return browser.executeAsync((k, lvl, done) => {
    verboltTestImport('store/store.js')
      .then((store) => store.saveWordProgress(k, lvl, 1_700_000_000_000, 'flash'))
      .then(() => done({ ok: true }), (error) => done({ ok: false, message: error instanceof Error ? error.message : String(error) }));
  }, key, level);
}

function loadProgress(browser) {
  return browser.executeAsync((done) => {
    verboltTestImport('store/store.js')
      .then((store) => store.loadAllWordProgress('flash'))
      .then((map) => done(map), (error) => done({ failed: String(error) }));
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test(`killed with SIGKILL during saves ${KILL_ROUNDS} times, the data document keeps every completed save`, { timeout: 120_000 + KILL_ROUNDS * 30_000 }, async () => {
  const root = await mkdtemp(path.join(tmpdir(), 'verbolt-kill-'));
  const dataHome = path.join(root, 'data');
  const completed = new Map(); // key -> level, over all rounds
  const perRound = [];
  let leftoverTemporaries = 0;
  try {
    for (let round = 0; round < KILL_ROUNDS; round += 1) {
      const app = await launchApp({ dataHome });
      try {
        await startSaving(app.browser, `kill-${round}-`);
        // A random moment in the stream, at most a couple of seconds in.
        await sleep(Math.floor(Math.random() * 1500));
        const processes = await programProcesses(app.dataHome);
        const { saved, error } = await app.browser.execute(() => ({ saved: window.__saved.slice(), error: window.__saveError }));
        killProcesses(processes);
        assert.equal(error, null, `round ${round}: a save failed before the kill`);
        for (const key of saved) completed.set(key, Number(key.split('-').at(-1)) % 7);
        perRound.push(saved.length);
      } finally {
        await app.close();
      }

      const document = await readDocument(path.join(dataHome, 'com.verbolt.desktop'));
      const progress = document?.word_progress ?? {};
      for (const [key, level] of completed) {
        assert.equal(progress[key]?.lvl, level, `round ${round}: the completed save of ${key} is missing after the kill`);
      }
      const names = await readdir(path.join(dataHome, 'com.verbolt.desktop')).catch(() => []);
      assert.deepEqual(names.filter((name) => name.includes('.corrupt-')), [], `round ${round}: the store found an unreadable document`);
      leftoverTemporaries = names.filter((name) => name.endsWith('.tmp')).length;
    }
    const total = perRound.reduce((a, b) => a + b, 0);
    console.log(`kill rounds: ${KILL_ROUNDS}, completed saves checked: ${total} `
      + `(per round min ${Math.min(...perRound)}, max ${Math.max(...perRound)}), `
      + `temporary files left at the end: ${leftoverTemporaries}`);
  } finally {
    await rm(root, { recursive: true, force: true });
  }
});

const CUSTOM_FILE = 'user_custom.json';
const DIFFERENTIAL_STEPS = Number(process.env.VERBOLT_DIFFERENTIAL_STEPS ?? 80);

// A small seeded generator (mulberry32): the same seed gives the same run.
function seededRandom(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return { below: (n) => Math.floor(next() * n), pick: (items) => items[Math.floor(next() * items.length)] };
}

function storeCall(browser, name, args) {
  return browser.executeAsync((fn, list, done) => {
    verboltTestImport('store/store.js')
      .then((store) => store[fn](...list))
      .then(() => done({ ok: true }), (error) => done({ ok: false, message: String(error?.message ?? error) }));
  }, name, args);
}

async function exists(file) {
  return stat(file).then(() => true, () => false);
}

// What a version is made of, to tell that an edit kept all of it.
async function identity(file) {
  const status = await stat(file, { bigint: true });
  return `${status.dev}-${status.ino}-${status.size}-${status.mtimeNs}`;
}

// Another program's edits, each with the times of the file before it given back (`touch -r`, as
// `cp -p` or `rsync -t` do, and as a file system with 1-second times does within a second).
async function withTimesKept(file, edit) {
  const reference = `${file}.times`;
  await writeFile(reference, '');
  await run('touch', ['-r', file, reference]);
  await edit();
  await run('touch', ['-r', reference, file]);
  await rm(reference);
}

const OUTSIDE_EDITS = {
  // Same bytes count, times kept: device, inode, size and time all stay what they were.
  async inPlaceSameSize(file, text, changed) {
    assert.equal(Buffer.byteLength(changed), Buffer.byteLength(text));
    const before = await identity(file);
    await withTimesKept(file, async () => {
      const handle = await open(file, 'r+');
      try {
        await handle.write(changed, 0);
      } finally {
        await handle.close();
      }
    });
    assert.equal(await identity(file), before, 'the in-place edit changed the file\'s status');
  },
  async renameOver(file, _text, changed) {
    await writeFile(`${file}.outside`, changed);
    await withTimesKept(file, async () => {
      await run('touch', ['-r', file, `${file}.outside`]);
      await rename(`${file}.outside`, file);
    });
  },
  async truncateAndRewrite(file, _text, changed) {
    await withTimesKept(file, () => writeFile(file, changed));
  },
  async append(file) {
    await withTimesKept(file, () => appendFile(file, '\n'));
  },
};

test(`outside edits of every kind among ${DIFFERENTIAL_STEPS} store operations are never lost nor mangled`, { timeout: 120_000 + DIFFERENTIAL_STEPS * 2_000 }, async () => {
  const seed = Number(process.env.VERBOLT_DIFFERENTIAL_SEED ?? Math.floor(Math.random() * 2 ** 32));
  console.log(`outside edits: seed ${seed} (VERBOLT_DIFFERENTIAL_SEED=${seed} replays this run)`);
  const random = seededRandom(seed);
  const app = await launchApp();
  const documentFile = path.join(app.dataDir, DATA_FILE);
  const listFile = path.join(app.dataDir, CUSTOM_FILE);
  // What the files must hold: the phrases' progress records, and the personal list.
  const progress = {};
  let list = [];
  const phrases = ['Olá', 'Pão', 'Bom dia', 'Obrigado', 'Sim', 'Não'];
  const counts = {};
  try {
    for (let step = 0; step < DIFFERENTIAL_STEPS; step += 1) {
      const where = `seed ${seed}, step ${step}`;
      const documentThere = await exists(documentFile);
      const listThere = await exists(listFile);
      const kinds = ['save', 'save', 'add', 'remove'];
      if (documentThere) kinds.push('documentEdit', 'documentEdit');
      if (listThere) kinds.push('listEdit');
      const kind = random.pick(kinds);
      let action;
      if (kind === 'save') {
        const key = random.pick(phrases);
        const record = { lvl: random.below(7), next: 1_700_000_000_000 + step };
        progress[key] = record;
        action = `saveWordProgress(${key}, ${record.lvl})`;
        assert.deepEqual(await storeCall(app.browser, 'saveWordProgress', [key, record.lvl, record.next, 'flash']), { ok: true }, where);
      } else if (kind === 'add' || kind === 'remove') {
        const phrase = random.pick(phrases);
        if (kind === 'add' && !list.includes(phrase)) list.push(phrase);
        if (kind === 'remove') list = list.filter((item) => item !== phrase);
        action = `${kind}CustomPhrase(${phrase})`;
        assert.deepEqual(await storeCall(app.browser, `${kind}CustomPhrase`, [phrase]), { ok: true }, where);
      } else {
        const file = kind === 'documentEdit' ? documentFile : listFile;
        const text = await readFile(file, 'utf8');
        const edit = random.pick(Object.keys(OUTSIDE_EDITS));
        let changed = text;
        if (kind === 'documentEdit') {
          const keys = Object.keys(progress);
          if (edit === 'inPlaceSameSize' && keys.length > 0) {
            // One level's digit for another: the same size, other contents.
            const key = random.pick(keys);
            const lvl = (progress[key].lvl + 1 + random.below(6)) % 7;
            changed = text.replace(`${JSON.stringify(key)}:{"lvl":${progress[key].lvl}`, `${JSON.stringify(key)}:{"lvl":${lvl}`);
            progress[key] = { ...progress[key], lvl };
          } else if (edit === 'renameOver') {
            const key = `outside-${step}`;
            progress[key] = { lvl: random.below(7), next: 1 };
            changed = JSON.stringify({ word_progress: progress });
          } else if (edit === 'truncateAndRewrite' && keys.length > 0) {
            delete progress[random.pick(keys)];
            changed = JSON.stringify({ word_progress: progress });
          }
        } else if (edit === 'inPlaceSameSize') {
          // Kept after the text: line ends an earlier edit appended.
          list.reverse();
          changed = JSON.stringify(list) + text.slice(text.trimEnd().length);
        } else if (edit === 'renameOver') {
          list.push(`outside-${step}`);
          changed = JSON.stringify(list);
        } else if (edit === 'truncateAndRewrite') {
          list = list.slice(1);
          changed = JSON.stringify(list);
        }
        action = `${edit} of ${path.basename(file)}`;
        await OUTSIDE_EDITS[edit](file, text, changed);
      }
      counts[action.replace(/\(.*\)/, '')] = (counts[action.replace(/\(.*\)/, '')] ?? 0) + 1;

      if (await exists(documentFile)) {
        const document = JSON.parse(await readFile(documentFile, 'utf8'));
        assert.deepEqual(document.word_progress ?? {}, progress, `${where}, after ${action}: app_data.json`);
      }
      if (await exists(listFile)) {
        assert.deepEqual(JSON.parse(await readFile(listFile, 'utf8')), list, `${where}, after ${action}: user_custom.json`);
      }
    }
    const names = await readdir(app.dataDir);
    assert.deepEqual(names.filter((name) => name.includes('.corrupt-') || name.endsWith('.tmp')), [], `seed ${seed}: files left or set aside`);
    console.log(`outside edits: ${DIFFERENTIAL_STEPS} steps, ${JSON.stringify(counts)}`);
  } finally {
    await app.close();
  }
});

// A tmpfs of `size` mounted at `dir`; null when this process may not mount.
async function mountTmpfs(dir, size) {
  await mkdir(dir, { recursive: true });
  try {
    await run('mount', ['-t', 'tmpfs', '-o', `size=${size},mode=0755`, 'tmpfs', dir]);
    return { unmount: () => run('umount', ['-l', dir]).catch(() => {}) };
  } catch {
    return null;
  }
}

// Fills the file system of `dir` to the last block.
async function fillUp(dir) {
  const file = await open(path.join(dir, 'filler'), 'w');
  try {
    for (const size of [1 << 20, 1 << 12, 1]) {
      const block = Buffer.alloc(size, 0x61);
      for (;;) {
        try {
          const { bytesWritten } = await file.write(block);
          if (bytesWritten < size) break;
        } catch (error) {
          if (error.code === 'ENOSPC') break;
          throw error;
        }
      }
    }
  } finally {
    await file.close();
  }
}

// Mesa's shader cache lives in XDG_CACHE_HOME, here on the full disk as well. Measured: the web
// process crashes within a second of the disk filling up (without any save) while Mesa's cache is
// on, and runs on with it off. That is Mesa's and WebKit's part, not the data files', so this
// program runs without the shader cache.
async function launchWithoutShaderCache(options) {
  const before = process.env.MESA_SHADER_CACHE_DISABLE;
  process.env.MESA_SHADER_CACHE_DISABLE = 'true';
  try {
    return await launchApp(options);
  } finally {
    if (before === undefined) delete process.env.MESA_SHADER_CACHE_DISABLE;
    else process.env.MESA_SHADER_CACHE_DISABLE = before;
  }
}

async function checkStaysUsable(app, expected, why) {
  // Progress reads still answer from the whole document...
  const progress = await loadProgress(app.browser);
  for (const key of expected) assert.ok(progress[key], `${why}: ${key} is gone from the progress the store reads`);
  // ...and the deck list still draws.
  await app.browser.execute(() => { location.hash = '#settings'; });
  await app.browser.execute(() => { location.hash = '#decks'; });
  await new DeckList(app).waitForCards();
}

test('a full disk: saves fail with the host\'s error, the data stays whole, the deck list still draws', { skip: isRoot ? false : 'needs root to mount a small tmpfs' }, async (t) => {
  const root = await mkdtemp(path.join(tmpdir(), 'verbolt-full-'));
  const disk = path.join(root, 'disk');
  const mounted = await mountTmpfs(disk, '16m');
  if (!mounted) {
    await rm(root, { recursive: true, force: true });
    t.skip('this machine does not allow mounting a tmpfs');
    return;
  }
  let app;
  try {
    app = await launchWithoutShaderCache({ dataHome: path.join(disk, 'data') });
    const before = ['full-0', 'full-1', 'full-2'];
    for (const key of before) assert.deepEqual(await saveOnce(app.browser, key, 3), { ok: true });

    await fillUp(disk);
    const failed = await saveOnce(app.browser, 'full-lost', 4);
    assert.equal(failed.ok, false, 'a save on a full disk succeeded');
    assert.match(failed.message, /No space left on device \(os error 28\)/);

    const document = await readDocument(app.dataDir);
    assert.deepEqual(Object.keys(document.word_progress).sort(), before);
    const names = await readdir(app.dataDir);
    assert.deepEqual(names.filter((name) => name.endsWith('.tmp')), [], 'the failed write left its temporary file');
    await checkStaysUsable(app, before, 'on a full disk');

    await rm(path.join(disk, 'filler'));
    assert.deepEqual(await saveOnce(app.browser, 'full-after', 5), { ok: true }, 'saving failed once there was room again');
    assert.deepEqual(Object.keys((await readDocument(app.dataDir)).word_progress).sort(), [...before, 'full-after'].sort());
  } finally {
    await app?.close();
    await mounted.unmount();
    await rm(root, { recursive: true, force: true });
  }
});

test('a read-only data directory: saves fail with the host\'s error, the data stays whole, the deck list still draws', async (t) => {
  const app = await launchApp();
  const { dataDir } = app;
  let restore = null;
  try {
    const before = ['ro-0', 'ro-1'];
    for (const key of before) assert.deepEqual(await saveOnce(app.browser, key, 2), { ok: true });

    let expected;
    if (isRoot) {
      try {
        await run('mount', ['--bind', dataDir, dataDir]);
      } catch {
        t.skip('this machine does not allow a bind mount');
        return;
      }
      await run('mount', ['-o', 'remount,ro,bind', dataDir]);
      restore = () => run('umount', ['-l', dataDir]);
      expected = /Read-only file system \(os error 30\)/;
    } else {
      await chmod(dataDir, 0o555);
      restore = () => chmod(dataDir, 0o755);
      expected = /Permission denied \(os error 13\)/;
    }

    const failed = await saveOnce(app.browser, 'ro-lost', 4);
    assert.equal(failed.ok, false, 'a save into a read-only directory succeeded');
    assert.match(failed.message, expected);
    assert.deepEqual(Object.keys((await readDocument(dataDir)).word_progress).sort(), before);
    await checkStaysUsable(app, before, 'with a read-only directory');

    await restore();
    restore = null;
    assert.deepEqual(await saveOnce(app.browser, 'ro-after', 5), { ok: true }, 'saving failed once the directory was writable again');
  } finally {
    if (restore) await restore();
    await app.close();
  }
});

// WebKitGTK's media pipeline froze the page for good when it was torn down while it started (the
// page's thread waiting for a GStreamer lock that a starting thread held while it waited for the
// page's thread): about once in a few hundred recordings left within 40 ms of their play.
test('recordings left at any moment of their start never freeze the page', async (t) => {
  const app = await launchApp();
  t.after(() => app.close());
  const count = 300;
  const left = await withPageModule(app, 'phrase-audio.js', async (audio, rounds) => {
    const sleep = (time) => new Promise((resolve) => setTimeout(resolve, time));
    const host = document.createElement('div');
    document.body.append(host);
    const phrases = ['Como está?', 'Bom dia', 'Obrigado', 'Até logo'];
    let played = 0;
    for (let i = 0; i < rounds; i += 1) {
      host.innerHTML = audio.playerMarkup('audio-container');
      audio.attachPhrase(audio.audioPathFor(phrases[i % phrases.length]));
      audio.playPhrase().then(() => { played += 1; }, () => {});
      await sleep(Math.random() * 40);
      audio.releasePhrase();
    }
    host.remove();
    return played;
  }, count);
  // The page answered, so it never froze; some of the recordings got as far as playing.
  assert.ok(left > 0, 'no recording ever started');
});
