import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import {
  DOCUMENT_KEYS, getSessionKey, loadAllWordProgress, saveWordProgress, saveSession, loadSession,
  clearSession, loadDeckOrder, saveDeckOrder, loadCustomList, saveCustomList, restoreAnswer,
  resetAllProgress,
} from '../../interface/store/store.js';
import { LOCAL_KEYS } from '../../interface/store/local/local-keys.js';
import { clearGlobals, installLocalStorage, installSchemeHost } from './store-fakes.mjs';

const DOC_KEY = 'vb_app_app_data.json';
const LIST_KEY = 'vb_app_user_custom.json';

let storage;
beforeEach(() => {
  clearGlobals();
  mock.method(console, 'log', () => {});
  mock.method(console, 'warn', () => {});
  storage = installLocalStorage();
});
afterEach(() => {
  mock.restoreAll();
  clearGlobals();
});

const storedDocument = () => JSON.parse(storage.getItem(DOC_KEY));

// Stored names: a renamed one would lose what earlier runs stored under it.
test('the data document\'s member names and the local-storage keys keep their stored names', () => {
  assert.deepEqual({ ...DOCUMENT_KEYS }, { SESSION: 'vb_session', DECK_ORDER: 'vb_deck_order' });
  assert.deepEqual({ ...LOCAL_KEYS }, {
    LANG: 'vb_lang', THEME: 'vb_theme', SETTINGS: 'vb_settings', STREAK: 'vb_streak',
  });
});

test('session keys: deck, limit and mode; anything but "write" and "listen" is "flash"', () => {
  const cases = [
    [['smalltalk', 10, 'flash'], 'vb_session:smalltalk:10:flash'],
    [['smalltalk', 10], 'vb_session:smalltalk:10:flash'],
    [['a1', 30, 'write'], 'vb_session:a1:30:write'],
    [['a1', 30, 'Write'], 'vb_session:a1:30:flash'],
    [['a1', 30, null], 'vb_session:a1:30:flash'],
    [['user_custom', 20, 'quiz'], 'vb_session:user_custom:20:flash'],
    [['compras', 3, 'listen'], 'vb_session:compras:3:listen'],
    [['compras', 3, 'LISTEN'], 'vb_session:compras:3:flash'],
    [['compras', 3, 'listening'], 'vb_session:compras:3:flash'],
  ];
  for (const [args, key] of cases) assert.equal(getSessionKey(...args), key, String(args));
});

test('first run: every read gives its default and nothing is written', async () => {
  assert.deepEqual(await loadAllWordProgress(), {});
  assert.deepEqual(await loadAllWordProgress('write'), {});
  assert.equal(await loadSession('smalltalk', 10, 'flash'), null);
  assert.deepEqual(await loadDeckOrder(), {});
  assert.deepEqual(await loadCustomList(), []);
  assert.deepEqual(storage.keys(), []);
});

test('word progress: "write" and "listen" select their own maps, every other mode the flip-card map', async () => {
  const cases = [
    [undefined, 'word_progress'],
    ['flash', 'word_progress'],
    ['writing', 'word_progress'],
    ['WRITE', 'word_progress'],
    ['write', 'word_progress_write'],
    ['listen', 'word_progress_listen'],
    ['Listen', 'word_progress'],
    ['listen ', 'word_progress'],
  ];
  for (const [mode, member] of cases) {
    storage.removeItem(DOC_KEY);
    await saveWordProgress('Olá', 2, 1000, mode);
    assert.deepEqual(Object.keys(storedDocument()), [member], String(mode));
    assert.deepEqual(await loadAllWordProgress(mode), { 'Olá': { lvl: 2, next: 1000 } });
  }
});

test('saveWordProgress replaces the record whole and leaves everything else as it was', async () => {
  const phrase = 'Onde é que fica a paragem do elétrico?';
  await saveSession('a1', 10, { cardIds: [phrase], history: [], ignore: [] });
  await saveWordProgress(phrase, 4, 1765000000, 'flash');
  await saveWordProgress('Bom dia', 1, 60, 'flash');
  await saveWordProgress(phrase, 0, 0, 'flash');

  assert.deepEqual(await loadAllWordProgress('flash'), {
    [phrase]: { lvl: 0, next: 0 },
    'Bom dia': { lvl: 1, next: 60 },
  });
  assert.deepEqual(await loadSession('a1', 10), { cardIds: [phrase], history: [], ignore: [] });
  // Compact JSON, accents as they are, record members in the order lvl, next.
  assert.match(storage.getItem(DOC_KEY), /"Onde é que fica a paragem do elétrico\?":\{"lvl":0,"next":0\}/);
  assert.doesNotMatch(storage.getItem(DOC_KEY), /\s{2}|\n/);
});

test('the progress map handed out is the caller\'s own copy', async () => {
  await saveWordProgress('Olá', 1, 5);
  const map = await loadAllWordProgress();
  map['Olá'].lvl = 99;
  map.Extra = { lvl: 1, next: 1 };
  assert.deepEqual(await loadAllWordProgress(), { 'Olá': { lvl: 1, next: 5 } });
});

test('sessions: one per deck, limit and mode; no mode and "flash" are the same session', async () => {
  const flash = { cardIds: ['A', 'B'], history: ['A'], ignore: [] };
  const write = { cardIds: ['C'], history: [], ignore: ['C'] };
  await saveSession('smalltalk', 10, flash);
  await saveSession('smalltalk', 10, write, 'write');

  assert.deepEqual(await loadSession('smalltalk', 10, 'flash'), flash);
  assert.deepEqual(await loadSession('smalltalk', 10, 'write'), write);
  assert.equal(await loadSession('smalltalk', 20, 'flash'), null);
  assert.deepEqual(Object.keys(storedDocument()).sort(), [
    'vb_session:smalltalk:10:flash', 'vb_session:smalltalk:10:write',
  ]);

  await clearSession('smalltalk', 10);
  assert.equal(await loadSession('smalltalk', 10, 'flash'), null);
  assert.deepEqual(await loadSession('smalltalk', 10, 'write'), write);
});

test('clearSession of a session never saved still writes the document', async () => {
  await clearSession('a1', 10, 'flash');
  assert.equal(storage.getItem(DOC_KEY), '{}');
});

test('deck order: replaced whole on every save', async () => {
  await saveDeckOrder({ a1: 0, smalltalk: 1, user_custom: 2 });
  await saveDeckOrder({ smalltalk: 0, a1: 1 });
  assert.deepEqual(await loadDeckOrder(), { smalltalk: 0, a1: 1 });
  assert.deepEqual(Object.keys(storedDocument()), ['vb_deck_order']);
});

test('the personal word list is its own file, kept in order', async () => {
  await saveWordProgress('Olá', 1, 5);
  await saveCustomList(['Obrigado', 'Olá', 'Até já']);
  assert.deepEqual(await loadCustomList(), ['Obrigado', 'Olá', 'Até já']);
  assert.equal(storage.getItem(LIST_KEY), '["Obrigado","Olá","Até já"]');
  assert.deepEqual(Object.keys(storedDocument()), ['word_progress']);

  storage.setItem(LIST_KEY, '{"not":"a list"}');
  assert.deepEqual(await loadCustomList(), []);
});

test('an answer taken back to no record removes the phrase from one mode only and always saves', async () => {
  await restoreAnswer('Olá', null, 'write', null);
  assert.equal(storage.getItem(DOC_KEY), '{}');

  await saveWordProgress('Olá', 3, 10);
  await saveWordProgress('Adeus', 3, 10);
  await saveWordProgress('Olá', 2, 20, 'write');
  await restoreAnswer('Olá', null, undefined, null);
  await restoreAnswer('Nunca visto', null, undefined, null);
  assert.deepEqual(await loadAllWordProgress(), { Adeus: { lvl: 3, next: 10 } });
  assert.deepEqual(await loadAllWordProgress('write'), { 'Olá': { lvl: 2, next: 20 } });
});

test('resetAllProgress empties the document and the list, clears streak and settings only', async () => {
  await saveWordProgress('Olá', 5, 10);
  await saveWordProgress('Olá', 1, 10, 'write');
  await saveSession('a1', 10, { cardIds: ['Olá'], history: [], ignore: [] });
  await saveSession('a1', 20, { cardIds: ['Olá'], history: [], ignore: [] }, 'write');
  await saveWordProgress('Olá', 3, 10, 'listen');
  await saveSession('a1', 30, { cardIds: ['Olá'], history: [], ignore: [] }, 'listen');
  await saveDeckOrder({ a1: 0 });
  await saveCustomList(['Olá']);
  const local = {
    vb_theme: 'light', vb_lang: 'fr', vb_settings: '{"muted":true}',
    vb_streak: '{"count":4,"lastDate":"2026-12-14"}',
  };
  for (const [key, value] of Object.entries(local)) storage.setItem(key, value);

  await resetAllProgress();

  assert.equal(storage.getItem(DOC_KEY), '{}');
  assert.equal(storage.getItem(LIST_KEY), '[]');
  assert.equal(storage.getItem('vb_streak'), null);
  assert.equal(storage.getItem('vb_settings'), null);
  assert.equal(storage.getItem('vb_theme'), 'light');
  assert.equal(storage.getItem('vb_lang'), 'fr');
});

test('resetAllProgress ends at the failing step; the steps before it stay done', async () => {
  storage.setItem('vb_streak', '{"count":1,"lastDate":"2026-12-14"}');
  const listError = new Error('write: Read-only file system (os error 30)');
  const host = installSchemeHost({
    files: {
      'app_data.json': '{"word_progress":{"Olá":{"lvl":1,"next":1}},"vb_deck_order":{"a1":0}}',
      'user_custom.json': '["Olá"]',
    },
    failWrites: listError,
    failOnly: (filename) => filename === 'user_custom.json',
  });

  await assert.rejects(resetAllProgress(), { message: listError.message });
  assert.equal(host.files.get('app_data.json'), '{}');
  assert.equal(host.files.get('user_custom.json'), '["Olá"]');
  assert.notEqual(storage.getItem('vb_streak'), null);
});

test('write failures reach the caller unchanged, and later operations still run', async () => {
  const hostError = new Error('write: Permission denied (os error 13)');
  let writes = 0;
  const host = installSchemeHost({ failWrites: hostError, failOnly: () => writes++ === 0 });

  const failing = saveWordProgress('Olá', 1, 5);
  const following = saveCustomList(['Olá']);
  await assert.rejects(failing, { message: hostError.message });
  await following;
  assert.equal(host.files.get('user_custom.json'), '["Olá"]');
  assert.equal(host.files.has('app_data.json'), false);
});

test('overlapping changes of the data document all land', async () => {
  // A host that tells no versions: every change reads the document first.
  const host = installSchemeHost({ delay: true, versionless: true });
  await Promise.all([
    saveWordProgress('Olá', 1, 100),
    saveSession('a1', 10, { cardIds: ['Olá'], history: ['Olá'], ignore: [] }),
    saveWordProgress('Adeus', 2, 200, 'write'),
    saveDeckOrder({ a1: 0 }),
    clearSession('smalltalk', 10),
  ]);
  assert.deepEqual(JSON.parse(host.files.get('app_data.json')), {
    word_progress: { 'Olá': { lvl: 1, next: 100 } },
    'vb_session:a1:10:flash': { cardIds: ['Olá'], history: ['Olá'], ignore: [] },
    word_progress_write: { Adeus: { lvl: 2, next: 200 } },
    vb_deck_order: { a1: 0 },
  });
  // Each change read the document only after the one before it had written.
  const methods = host.requests.map((request) => request.method);
  assert.deepEqual(methods, Array(5).fill(['GET', 'PUT']).flat());
});

test('a read that overlaps a save sees the saved change', async () => {
  installSchemeHost({ delay: true });
  const saving = saveSession('a1', 10, { cardIds: ['Olá'], history: [], ignore: [] });
  const loading = loadSession('a1', 10);
  await saving;
  assert.deepEqual(await loading, { cardIds: ['Olá'], history: [], ignore: [] });
});

test('an unreadable document reads as empty and is set aside before the first change', async () => {
  const broken = '{"word_progress":{"Olá":{"lvl":7,';
  const host = installSchemeHost({ files: { 'app_data.json': broken } });

  assert.deepEqual(await loadAllWordProgress(), {});
  assert.equal(await loadSession('a1', 10), null);
  assert.deepEqual([...host.files.keys()], ['app_data.json'], 'reading sets nothing aside');

  await saveWordProgress('Adeus', 1, 60);
  await saveWordProgress('Bom dia', 1, 60);
  const copies = [...host.files.keys()].filter((name) => name.startsWith('app_data.corrupt-'));
  assert.equal(copies.length, 1);
  assert.equal(host.files.get(copies[0]), broken);
  assert.deepEqual(await loadAllWordProgress(), {
    Adeus: { lvl: 1, next: 60 }, 'Bom dia': { lvl: 1, next: 60 },
  });
});

test('a document the host cannot read is left unchanged, except by the confirmed reset', async () => {
  // One bad byte makes the whole file unreadable; the rest of the history is still there.
  const stored = '{"word_progress":{"Ol\uFFFD":{"lvl":7,"next":1}}}';
  const readError = new Error('read: stream did not contain valid UTF-8');
  const host = installSchemeHost({
    files: { 'app_data.json': stored },
    unreadable: { 'app_data.json': readError },
  });

  assert.deepEqual(await loadAllWordProgress(), {});
  const changes = [
    () => saveWordProgress('Olá', 1, 60),
    () => saveSession('a1', 10, { cardIds: ['Olá'], history: [], ignore: [] }),
    () => clearSession('a1', 10),
    () => saveDeckOrder({ a1: 0 }),
    () => restoreAnswer('Olá', null, 'flash', null),
  ];
  for (const change of changes) {
    await assert.rejects(change(), {
      message: 'app_data.json could not be read (read: stream did not contain valid UTF-8); it was left unchanged',
    });
  }
  assert.deepEqual(host.requests.filter((request) => request.method !== 'GET'), []);

  await resetAllProgress();
  assert.equal(host.files.get('app_data.json'), '{}');
  assert.equal(host.files.get('user_custom.json'), '[]');
});
