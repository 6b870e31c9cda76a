// Two data homes sharing one sync folder, for the end-to-end tests: the program on each with
// its sync folder chosen in the settings, and what each has stored.

import { mkdir, mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { startLearner } from './pages.mjs';
import { SyncFolder } from './pages/sync-folder.mjs';

export const APP_DIR = 'com.verbolt.desktop';

// Per test, the programs it started here: closed before their folders are removed.
const started = new WeakMap();

export async function twoComputers(t) {
  const root = await mkdtemp(path.join(tmpdir(), 'verbolt-sync-'));
  started.set(t, []);
  t.after(async () => {
    for (const learner of started.get(t)) await learner.app.close();
    await rm(root, { recursive: true, force: true });
  });
  const folder = path.join(root, 'Sync');
  await mkdir(folder);
  return { root, folder, homes: { A: path.join(root, 'a', 'data'), B: path.join(root, 'b', 'data') } };
}

// The program on `home`, its sync folder chosen in the settings the first time.
export async function computer(t, home, folder, { choose = false, env = {} } = {}) {
  const learner = await startLearner(t, { dataHome: home, env: { VERBOLT_TEST_CHOOSER_FOLDER: folder, ...env } });
  started.get(t)?.push(learner);
  learner.sync = new SyncFolder(learner.app);
  learner.texts = TRANSLATIONS[await learner.browser.execute(() => document.documentElement.lang)] ?? TRANSLATIONS.en;
  if (choose) {
    await learner.settings.open();
    await learner.sync.choose();
    await waitMerged(learner);
    await learner.settings.back();
  }
  return learner;
}

const escapeRegExp = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// The line of text `key` with any time and count.
export function linePattern(texts, key) {
  return new RegExp(`^${escapeRegExp(texts[key]).replace(escapeRegExp('{time}'), '.+').replace(escapeRegExp('{count}'), '(\\d+)')}$`);
}

// The settings' line once the other computers were merged; answers the count it names.
export async function waitMerged(learner) {
  const counts = [['sync.merged_none', () => 0], ['sync.merged_one', () => 1], ['sync.merged_many', (match) => Number(match[1])]];
  let count = null;
  await learner.sync.waitForLines((lines) => lines.some(({ text }) => counts.some(([key, number]) => {
    const match = linePattern(learner.texts, key).exec(text);
    if (match) count = number(match);
    return Boolean(match);
  })), 'a merge');
  return count;
}

export async function dataFile(home, name) {
  return readFile(path.join(home, APP_DIR, name), 'utf8');
}

// The progress maps and My Words as stored on disk, as text.
export async function storedProgress(home) {
  const document = JSON.parse(await dataFile(home, 'app_data.json'));
  const list = await dataFile(home, 'user_custom.json').catch(() => '[]');
  return JSON.stringify({ flash: document.word_progress ?? null, write: document.word_progress_write ?? null, list: JSON.parse(list) });
}

export async function answerSome(learner, count, deck = 'smalltalk') {
  await learner.trainer.study(deck);
  for (let i = 0; i < count; i += 1) await learner.trainer.flipAndAnswerRight();
  await learner.trainer.abortAndConfirm();
}

export async function closeAll(...learners) {
  for (const learner of learners) await learner.app.close();
}

export async function syncFiles(folder) {
  return (await readdir(path.join(folder, 'Verbolt'))).sort();
}
