// An answer's progress record and session record reach the disk together: the program killed
// with SIGKILL in the middle of a stream of answers leaves every completed answer and, of the
// answer cut short, either both records or neither.
//
// Rounds: VERBOLT_KILL_ROUNDS (default 10). Each round starts the program on the same data
// home and saves answers one after another through the page's store, as the trainer does: the
// phrase's progress and a session record listing every phrase answered so far in the round.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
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
