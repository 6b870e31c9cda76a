// Backups of the learner's data files: the first save of a day copies both files into
// backups/<date>/ beside them, copies older than 7 days go, and a reset is preceded by a copy.

import assert from 'node:assert/strict';
import { mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import { launchApp } from './harness.mjs';
import { DataSettings, Trainer } from './pages.mjs';

const DAY_MS = 24 * 3600 * 1000;
const dateOf = (ms) => new Date(ms).toISOString().slice(0, 10);
const folders = async (dir) => (await readdir(dir).catch(() => [])).sort();

test('the first save of a day copies both data files as they were before it; copies older than 7 days go', async (t) => {
  const app = await launchApp();
  t.after(() => app.close());
  const backups = path.join(app.dataDir, 'backups');
  // Yesterday's state, as the learner's last session left it, and older copies.
  const yesterdayData = JSON.stringify({ word_progress: { 'Olá': { lvl: 2, next: 1 } } });
  const yesterdayList = JSON.stringify(['Olá']);
  await mkdir(app.dataDir, { recursive: true });
  await writeFile(path.join(app.dataDir, 'app_data.json'), yesterdayData);
  await writeFile(path.join(app.dataDir, 'user_custom.json'), yesterdayList);
  const now = Date.now();
  const kept = dateOf(now - 6 * DAY_MS);
  const old = dateOf(now - 8 * DAY_MS);
  for (const name of [kept, old]) {
    await mkdir(path.join(backups, name), { recursive: true });
    await writeFile(path.join(backups, name, 'app_data.json'), '{}');
  }

  const trainer = new Trainer(app);
  await app.browser.refresh();
  await trainer.study('smalltalk');
  await trainer.flipAndAnswerRight();
  await trainer.waitForProgress(1, 10);

  const today = dateOf(Date.now());
  assert.deepEqual(await folders(backups), [kept, today].sort());
  assert.equal(await readFile(path.join(backups, today, 'app_data.json'), 'utf8'), yesterdayData);
  assert.equal(await readFile(path.join(backups, today, 'user_custom.json'), 'utf8'), yesterdayList);
  // Today's later saves leave the morning's copy as it was.
  await trainer.flipAndAnswerRight();
  await trainer.waitForProgress(2, 10);
  assert.equal(await readFile(path.join(backups, today, 'app_data.json'), 'utf8'), yesterdayData);
  assert.notEqual(await readFile(path.join(app.dataDir, 'app_data.json'), 'utf8'), yesterdayData);
});

test('"Reset all data" copies the data files aside first', async (t) => {
  const app = await launchApp();
  t.after(() => app.close());
  const data = JSON.stringify({ word_progress: { 'Como está?': { lvl: 4, next: 1 } } });
  for (const [filename, contents] of [['app_data.json', data], ['user_custom.json', '["Como está?"]']]) {
    assert.ok((await app.invoke('write_data_file', { filename, contents })).ok);
  }
  const settings = new DataSettings(app);
  await settings.open();
  await settings.resetAll();

  const backups = path.join(app.dataDir, 'backups');
  const before = (await folders(backups)).filter((name) => name.includes('-before-reset-'));
  assert.equal(before.length, 1, `backups: ${await folders(backups)}`);
  assert.equal(await readFile(path.join(backups, before[0], 'app_data.json'), 'utf8'), data);
  assert.equal(await readFile(path.join(backups, before[0], 'user_custom.json'), 'utf8'), '["Como está?"]');
  assert.equal(await readFile(path.join(app.dataDir, 'app_data.json'), 'utf8'), '{}');
});
