// "Export progress" and "Import progress" on the settings screen, through the host's file
// dialogs; in test builds VERBOLT_TEST_CHOOSER_FILE names the file the dialog "chooses".

import assert from 'node:assert/strict';
import { mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { fillIn } from '../../interface/ui/i18n.js';
import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { startLearner } from './pages.mjs';

const TEXTS = TRANSLATIONS.de;
const readJson = async (relative) => JSON.parse(await readFile(new URL(relative, import.meta.url), 'utf8'));
const SMALLTALK = Object.keys((await readJson('../../interface/data/flashcards/smalltalk.json')).items);
const NOW = Math.floor(Date.now() / 1000);
const DATA = {
  word_progress: Object.fromEntries(SMALLTALK.slice(0, 10).map((phrase, index) => [phrase, { lvl: 5 + (index % 2), next: NOW + 86400 }])),
  word_progress_write: { [SMALLTALK[12]]: { lvl: 1, next: NOW - 60 } },
  vb_deck_order: { user_custom: 0, love: 1, smalltalk: 2 },
};
const LIST = [SMALLTALK[0], SMALLTALK[20]];

async function chooserFile(t, contents) {
  const dir = await mkdtemp(path.join(tmpdir(), 'verbolt-chooser-'));
  t.after(() => rm(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'progress.json');
  if (contents !== undefined) await writeFile(file, contents);
  return file;
}

async function start(t, file, seed) {
  const learner = await startLearner(t, { env: { VERBOLT_TEST_CHOOSER_FILE: file } });
  if (seed) {
    await learner.browser.execute((settings) => localStorage.setItem('vb_settings', settings), '{"muted":true}');
    await learner.app.startOn({ 'app_data.json': seed.data, 'user_custom.json': seed.list });
  }
  return learner;
}

// The deck list as a learner reads it: deck order, percentages, due line.
async function deckList({ app, decks, due }) {
  await decks.waitForCards();
  const today = await due.waitForToday();
  const cards = await app.browser.execute(() => [...document.querySelectorAll('#deck-list .deck-card')]
    .map((card) => [card.dataset.deckId, card.querySelector('.progress-label').textContent]));
  return { cards, today };
}

// The statistics of a deck in both modes, as the screen shows them.
async function statistics({ app, decks }, deckId) {
  const shown = {};
  await decks.openStats(deckId);
  for (const mode of ['flash', 'write']) {
    await app.browser.execute((id, m) => { location.hash = `#stats?deck=${id}&mode=${m}`; }, deckId, mode);
    await app.browser.waitUntil(() => app.browser.execute((m) => Boolean(document.querySelector(
      `#stats-content .stats-mode-tab.active[data-mode="${m}"]`)) && document.querySelectorAll('#stats-content .bar-count').length > 0, mode),
    { timeoutMsg: `no ${mode} statistics` });
    shown[mode] = await app.browser.execute(() => [...document.querySelectorAll('#stats-content .stat-box, #stats-content .bar-count')]
      .map((element) => element.textContent.trim()));
  }
  await app.browser.execute(() => { location.hash = '#decks'; });
  return shown;
}

test('export, then import into a fresh data folder: the same deck list, statistics, word list and settings', async (t) => {
  const file = await chooserFile(t);
  const first = await start(t, file, { data: DATA, list: LIST });
  const before = { list: await deckList(first), stats: await statistics(first, 'smalltalk') };
  await first.data.open();
  assert.deepEqual(await first.data.transferButtons(), [TEXTS['tools.data.export'], TEXTS['tools.data.import']]);
  const exported = await first.data.exportProgress();
  assert.equal(exported.failed, false, exported.text);
  const saved = JSON.parse(await readFile(file, 'utf8'));
  assert.deepEqual(saved.files['app_data.json'], DATA);
  assert.deepEqual(saved.files['user_custom.json'], LIST);
  await first.app.screenshot('progress-transfer-dark');
  await first.header.toggleTheme();
  await first.app.screenshot('progress-transfer-light');
  await first.app.close();

  const second = await start(t, file);
  await second.data.open();
  const question = await second.data.startImport();
  assert.ok(question?.startsWith(TEXTS['tools.data.import_confirm'].split('{name}')[0]), question);
  const imported = await second.data.confirm();
  assert.equal(imported.failed, false, imported.text);
  // The current (empty) data was copied aside before it was replaced.
  assert.ok((await readdir(path.join(second.app.dataDir, 'backups'))).some((name) => name.includes('-before-import-')));
  assert.deepEqual(JSON.parse((await second.app.invoke('read_data_file', { filename: 'app_data.json' })).value), DATA);
  assert.deepEqual(JSON.parse((await second.app.invoke('read_data_file', { filename: 'user_custom.json' })).value), LIST);
  assert.equal(await second.app.browser.execute(() => localStorage.getItem('vb_settings')), '{"muted":true}');
  await second.app.click('#settings-content .back-btn');
  assert.deepEqual({ list: await deckList(second), stats: await statistics(second, 'smalltalk') }, before);
});

test('a bad progress file changes nothing and says why', async (t) => {
  const bad = { format: 'verbolt-progress', version: 1, files: { 'app_data.json': { word_progress: { 'Olá': { lvl: -1, next: 0 } } }, 'user_custom.json': [] } };
  const file = await chooserFile(t, JSON.stringify(bad));
  const screens = await start(t, file, { data: DATA, list: LIST });
  const { app, data: settings } = screens;
  const filesNow = async () => Promise.all(['app_data.json', 'user_custom.json']
    .map(async (filename) => (await app.invoke('read_data_file', { filename })).value));
  const before = await filesNow();
  await settings.open();

  assert.equal(await settings.startImport(), null, 'a bad file was offered for import');
  const status = await settings.status();
  assert.equal(status.failed, true);
  const reason = fillIn(TEXTS['tools.data.reason_bad_value'], { where: 'files["app_data.json"]["word_progress"]["Olá"]' });
  assert.ok(status.text.endsWith(`(${reason}).`), status.text);
  await app.screenshot('progress-import-refused');

  await writeFile(file, 'not json at all');
  await settings.startImport();
  assert.ok((await settings.status()).text.includes(TEXTS['tools.data.reason_not_json']));
  assert.deepEqual(await filesNow(), before);
  assert.equal(await app.browser.execute(() => localStorage.getItem('vb_settings')), '{"muted":true}');
  assert.ok(!(await readdir(path.join(app.dataDir, 'backups')).catch(() => [])).some((name) => name.includes('-before-import-')));
});
