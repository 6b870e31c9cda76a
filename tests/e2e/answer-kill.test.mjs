// An answer's progress record and session record reach the disk together: the program killed
// with SIGKILL in the middle of a stream of answers leaves every completed answer and, of the
// answer cut short, either both records or neither.
//
// Rounds: VERBOLT_KILL_ROUNDS (default 10). Each round starts the program on the same data
// home and saves answers one after another through the page's store, as the trainer does: the
// phrase's progress and a session record listing every phrase answered so far in the round.
//
// The day's copy: each round removes today's copy first, so the round's first answer makes it
// again from a document of about 15 MB, and the program is killed as soon as that copy is under
// way. The document keeps everything it held, and the day's copy is whole or not there at all.
//
// Imports, killed the same way: each file is then whole and either as it was or as imported;
// where the kill fell between the two files, the copy made before that import holds both as
// they were.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, readdir, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { killProcesses, launchApp, programProcesses } from './harness.mjs';

const DATA_FILE = 'app_data.json';
const ROUNDS = Number(process.env.VERBOLT_KILL_ROUNDS ?? 10);

// Answers in a loop until one fails; window.__answered holds the phrases whose save resolved.
function startAnswering(browser, round) {
  return browser.execute((r) => {
    window.__answered = [];
    window.__answerError = null;
    (async () => {
      const store = await verboltTestImport('store/store.js');
      const history = [];
      for (let i = 0; ; i += 1) {
        const phrase = `answer-${r}-${i}`;
        history.push(phrase);
        try {
          await store.saveAnswer(phrase, i % 7, 1_700_000_000 + i, 'flash',
            { deckId: 'kill', limit: 50, record: { cardIds: [], history: [...history], ignore: [] } });
        } catch (error) {
          window.__answerError = String(error?.message ?? error);
          return;
        }
        window.__answered.push(phrase);
      }
    })();
  }, round);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

test(`killed during answers ${ROUNDS} times, each answer is on disk whole or not at all`, { timeout: 60_000 + ROUNDS * 30_000 }, async () => {
  const root = await mkdtemp(path.join(tmpdir(), 'verbolt-answer-kill-'));
  const dataHome = path.join(root, 'data');
  const completed = [];
  try {
    for (let round = 0; round < ROUNDS; round += 1) {
      const app = await launchApp({ dataHome });
      try {
        await startAnswering(app.browser, round);
        await sleep(200 + Math.floor(Math.random() * 1300));
        const processes = await programProcesses(app.dataHome);
        const { answered, error } = await app.browser.execute(() => ({ answered: window.__answered.slice(), error: window.__answerError }));
        killProcesses(processes);
        assert.equal(error, null, `round ${round}: an answer failed before the kill`);
        completed.push(...answered);
      } finally {
        await app.close();
      }

      const document = JSON.parse(await readFile(path.join(dataHome, 'com.verbolt.desktop', DATA_FILE), 'utf8'));
      const progress = document.word_progress ?? {};
      for (const phrase of completed) assert.ok(progress[phrase], `round ${round}: the completed answer ${phrase} is missing`);
      // The session record names exactly the answers of this round whose progress is on disk.
      const thisRound = Object.keys(progress).filter((key) => key.startsWith(`answer-${round}-`));
      const history = document['vb_session:kill:50:flash']?.history ?? [];
      const sessionOfRound = history.filter((key) => key.startsWith(`answer-${round}-`));
      assert.deepEqual(sessionOfRound.sort(), thisRound.sort(), `round ${round}: progress and session disagree`);
    }
    console.log(`rounds: ${ROUNDS}, completed answers checked: ${completed.length}`);
  } finally {
    await rm(root, { recursive: true, force: true });
  }
});

const utcToday = () => new Date().toISOString().slice(0, 10);

// Polls the folder of copies until the day's copy is under way (its partial folder is there) or,
// where it went faster than a look, done; false when neither within `ms`.
async function waitForCopyUnderWay(backups, ms) {
  const end = Date.now() + ms;
  const today = utcToday();
  while (Date.now() < end) {
    const names = await readdir(backups).catch(() => []);
    if (names.includes(`.${today}.partial`) || names.includes(today)) return true;
    await new Promise((resolve) => setImmediate(resolve));
  }
  return false;
}

test(`killed during the day's copy ${ROUNDS} times, the document and the copy are each whole or absent`, { timeout: 60_000 + ROUNDS * 40_000 }, async () => {
  const root = await mkdtemp(path.join(tmpdir(), 'verbolt-backup-kill-'));
  const dataHome = path.join(root, 'data');
  const dataDir = path.join(dataHome, 'com.verbolt.desktop');
  const backups = path.join(dataDir, 'backups');
  // A learner's long history: the copy takes long enough to be cut short.
  const history = {};
  for (let i = 0; i < 250_000; i += 1) history[`frase ${i}`] = { lvl: i % 7, next: 1_799_999_999_000 + i };
  await mkdir(dataDir, { recursive: true });
  await writeFile(path.join(dataDir, DATA_FILE), JSON.stringify({ word_progress: history }));
  let cutShort = 0;
  try {
    for (let round = 0; round < ROUNDS; round += 1) {
      await rm(path.join(backups, utcToday()), { recursive: true, force: true });
      const before = await readFile(path.join(dataDir, DATA_FILE), 'utf8');
      const app = await launchApp({ dataHome });
      try {
        // Known first, so the kill follows the copy's start at once.
        const processes = await programProcesses(app.dataHome);
        await startAnswering(app.browser, round);
        const underWay = await waitForCopyUnderWay(backups, 20_000);
        killProcesses(processes);
        assert.ok(underWay, `round ${round}: the day's copy never started`);
      } finally {
        await app.close();
      }

      // Nothing of what was there before the round is lost, whatever the answer cut short did.
      const document = JSON.parse(await readFile(path.join(dataDir, DATA_FILE), 'utf8'));
      const { word_progress: kept } = JSON.parse(before);
      for (const [phrase, record] of Object.entries(kept)) {
        assert.deepEqual(document.word_progress[phrase], record, `round ${round}: ${phrase} is not as it was`);
      }
      const names = await readdir(backups);
      if (names.includes(utcToday())) {
        // Made before the kill: the document as it was before the round's first answer.
        assert.equal(await readFile(path.join(backups, utcToday(), DATA_FILE), 'utf8'), before, `round ${round}: the day's copy is not whole`);
      } else {
        cutShort += 1;
      }
    }
    // The next start's first answer makes the day's copy whole and clears what was cut short.
    await rm(path.join(backups, utcToday()), { recursive: true, force: true });
    const before = await readFile(path.join(dataDir, DATA_FILE), 'utf8');
    const app = await launchApp({ dataHome });
    try {
      const saved = await app.browser.executeAsync((done) => {
        verboltTestImport('store/store.js')
          .then((store) => store.saveWordProgress('after the kills', 1, 1, 'flash'))
          .then(() => done(true), (error) => done(String(error)));
      });
      assert.equal(saved, true);
    } finally {
      await app.close();
    }
    assert.deepEqual((await readdir(backups)).filter((name) => name.endsWith('.partial')), [], 'a copy cut short was left');
    assert.equal(await readFile(path.join(backups, utcToday(), DATA_FILE), 'utf8'), before);
    console.log(`rounds: ${ROUNDS}, copies cut short by the kill: ${cutShort}`);
  } finally {
    await rm(root, { recursive: true, force: true });
  }
});


// Two data sets the imports alternate between, the first stored before the first round.
const SETS = [0, 1].map((n) => ({
  document: { word_progress: Object.fromEntries(Array.from({ length: 300 }, (_, i) => [`set-${n}-${i}`, { lvl: n + 1, next: i }])) },
  list: Array.from({ length: 50 }, (_, i) => `set-${n}-${i}`),
}));

// Imports in a loop as "Import progress" does (the copy first, then both files), alternating
// between the two sets; window.__imported counts those that completed.
function startImporting(browser, sets) {
  return browser.execute((both) => {
    window.__imported = 0;
    window.__importError = null;
    (async () => {
      const store = await verboltTestImport('store/store.js');
      for (let i = 1; ; i += 1) {
        const set = both[i % 2];
        try {
          await window.verboltHost.invoke('backup_data_files', { reason: 'import' });
          await store.replaceAllData(set.document, set.list);
        } catch (error) {
          window.__importError = String(error?.message ?? error);
          return;
        }
        window.__imported += 1;
      }
    })();
  }, sets);
}

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

async function newestImportCopy(backups) {
  const names = (await readdir(backups)).filter((name) => name.includes('-before-import-'));
  const dated = await Promise.all(names.map(async (name) => ({ name, time: (await stat(path.join(backups, name))).mtimeMs })));
  return dated.sort((a, b) => a.time - b.time).at(-1)?.name ?? null;
}

test(`killed during imports ${ROUNDS} times, each file is whole, and a torn pair has its copy`, { timeout: 60_000 + ROUNDS * 30_000 }, async () => {
  const root = await mkdtemp(path.join(tmpdir(), 'verbolt-import-kill-'));
  const dataHome = path.join(root, 'data');
  const dataDir = path.join(dataHome, 'com.verbolt.desktop');
  const readJson = async (...parts) => JSON.parse(await readFile(path.join(...parts), 'utf8'));
  let torn = 0;
  try {
    for (let round = 0; round < ROUNDS; round += 1) {
      const app = await launchApp({ dataHome });
      try {
        if (round === 0) await app.startOn({ [DATA_FILE]: SETS[0].document, 'user_custom.json': SETS[0].list });
        await startImporting(app.browser, SETS);
        await sleep(200 + Math.floor(Math.random() * 1300));
        const processes = await programProcesses(app.dataHome);
        const error = await app.browser.execute(() => window.__importError);
        killProcesses(processes);
        assert.equal(error, null, `round ${round}: an import failed before the kill`);
      } finally {
        await app.close();
      }

      const document = await readJson(dataDir, DATA_FILE);
      const list = await readJson(dataDir, 'user_custom.json');
      const documentSet = SETS.findIndex((set) => same(set.document, document));
      const listSet = SETS.findIndex((set) => same(set.list, list));
      assert.notEqual(documentSet, -1, `round ${round}: the data document is neither as it was nor as imported`);
      assert.notEqual(listSet, -1, `round ${round}: the word list is neither as it was nor as imported`);
      if (documentSet !== listSet) {
        // Cut between the two files: the copy made before that import holds the pair as it was.
        torn += 1;
        const copy = await newestImportCopy(path.join(dataDir, 'backups'));
        assert.ok(copy, `round ${round}: a torn import left no copy`);
        assert.ok(same(await readJson(dataDir, 'backups', copy, DATA_FILE), SETS[listSet].document)
          && same(await readJson(dataDir, 'backups', copy, 'user_custom.json'), list), `round ${round}: the copy is not the pair before the import`);
      }
    }
    console.log(`rounds: ${ROUNDS}, kills between the two files: ${torn}`);
  } finally {
    await rm(root, { recursive: true, force: true });
  }
});
