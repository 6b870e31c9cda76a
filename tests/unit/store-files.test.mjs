import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import { getRuntime } from '../../interface/store/runtime.js';
import { fsWriteJSON, readFileIfChanged } from '../../interface/store/files/files.js';
import { setAsideName } from '../../interface/store/files/stored-values.js';
import { UnreadableFile } from '../../interface/store/data-faults.js';
import { loadAllData, loadCustomList, loadDeckOrder, saveDeckOrder } from '../../interface/store/store.js';
import {
  clearGlobals, installCapacitor, installLocalStorage, installSchemeHost,
} from './store-fakes.mjs';

let log;
beforeEach(() => {
  clearGlobals();
  log = mock.method(console, 'log', () => {});
  mock.method(console, 'warn', () => {});
});
afterEach(() => {
  mock.restoreAll();
  clearGlobals();
});

test('getRuntime: the bridge wins over Capacitor, Capacitor over the browser; logs the kind', () => {
  const cases = [
    { install: () => { installSchemeHost(); installCapacitor(); }, kind: 'native' },
    { install: () => installCapacitor(), kind: 'capacitor' },
    { install: () => { globalThis.verboltHost = {}; }, kind: 'browser' },
    { install: () => {}, kind: 'browser' },
  ];
  for (const { install, kind } of cases) {
    clearGlobals();
    install();
    assert.equal(getRuntime(), kind);
    assert.deepEqual(log.mock.calls.at(-1).arguments, [`[store] runtime: ${kind}`]);
  }
});

test('getRuntime asks afresh on every call', () => {
  assert.equal(getRuntime(), 'browser');
  installSchemeHost();
  assert.equal(getRuntime(), 'native');
});

test('native files go through the host\'s scheme, as compact JSON text', async () => {
  const host = installSchemeHost();
  await fsWriteJSON('app_data.json', { word_progress: { 'Olá': { lvl: 1, next: 2 } } });
  assert.equal(host.text('app_data.json'), '{"word_progress":{"Olá":{"lvl":1,"next":2}}}');
  assert.deepEqual(JSON.parse((await readFileIfChanged('app_data.json', null)).text), {
    word_progress: { 'Olá': { lvl: 1, next: 2 } },
  });
  assert.deepEqual(host.requests.map(({ method, name }) => [method, name]), [['PUT', 'app_data.json'], ['GET', 'app_data.json']]);
});

test('Capacitor files go to its Filesystem, data directory, UTF-8', async () => {
  const filesystem = installCapacitor();
  await fsWriteJSON('user_custom.json', ['Bom dia']);
  assert.deepEqual(JSON.parse((await readFileIfChanged('user_custom.json', null)).text), ['Bom dia']);
  const common = { path: 'user_custom.json', directory: 'DATA', encoding: 'utf8' };
  assert.deepEqual(filesystem.calls, [
    { method: 'writeFile', options: { ...common, data: '["Bom dia"]' } },
    { method: 'readFile', options: common },
  ]);
});

test('browser files are local keys "vb_app_" plus the file name', async () => {
  const storage = installLocalStorage();
  await fsWriteJSON('app_data.json', {});
  await fsWriteJSON('user_custom.json', ['É']);
  assert.deepEqual(storage.keys(), ['vb_app_app_data.json', 'vb_app_user_custom.json']);
  assert.equal(storage.getItem('vb_app_user_custom.json'), '["É"]');
});

test('reading gives the default for an absent, empty, blank or invalid file', async () => {
  const cases = [
    ['absent', undefined],
    ['empty', ''],
    ['blank', ' \n'],
    ['invalid', '{"word_progress":'],
  ];
  for (const [name, text] of cases) {
    const files = text === undefined ? {} : { 'user_custom.json': text, 'app_data.json': text };
    installSchemeHost({ files });
    assert.deepEqual(await loadCustomList(), [], name);
    assert.deepEqual(await loadDeckOrder(), {}, name);
  }
  clearGlobals();
  installCapacitor();
  assert.deepEqual(await loadCustomList(), [], 'Capacitor, absent');
  clearGlobals();
  installLocalStorage().setItem('vb_app_user_custom.json', 'not json');
  assert.deepEqual(await loadCustomList(), [], 'browser, invalid');
  globalThis.localStorage = { getItem() { throw new Error('SecurityError'); } };
  assert.deepEqual(await loadCustomList(), [], 'browser, storage refuses');
});

test('the data document reads as empty unless it is a JSON object', async () => {
  for (const text of [undefined, '[1,2]', 'null', '"text"', '{oops']) {
    installSchemeHost({ files: text === undefined ? {} : { 'app_data.json': text } });
    assert.deepEqual((await loadAllData()).document, {}, String(text));
  }
});

test('write failures reach the caller unchanged, for every backend', async () => {
  const hostError = new Error('write: Permission denied (os error 13)');
  installSchemeHost({ failWrites: hostError });
  await assert.rejects(fsWriteJSON('app_data.json', {}), { message: hostError.message });

  clearGlobals();
  const capacitorError = new Error('Disk full');
  installCapacitor({ failWrites: capacitorError });
  await assert.rejects(fsWriteJSON('app_data.json', {}), (error) => error === capacitorError);

  clearGlobals();
  const quota = new Error('QuotaExceededError');
  globalThis.localStorage = { setItem() { throw quota; } };
  await assert.rejects(fsWriteJSON('app_data.json', {}), (error) => error === quota);

  clearGlobals();
  globalThis.Capacitor = {};
  await assert.rejects(fsWriteJSON('app_data.json', {}), /Filesystem plugin is not available/);
});

test('a value with no JSON form is refused rather than stored', async () => {
  const host = installSchemeHost();
  await assert.rejects(fsWriteJSON('app_data.json', undefined), TypeError);
  assert.equal(host.files.size, 0);
});

test('a change sets an unreadable document aside before replacing it', async () => {
  const host = installSchemeHost({ files: { 'app_data.json': '{"word_progress":{"Olá"' } });
  assert.deepEqual(await loadDeckOrder(), {});
  await saveDeckOrder({ a1: 0 });
  const keptAs = [...host.files.keys()].filter((name) => name !== 'app_data.json');
  assert.equal(keptAs.length, 1);
  assert.match(keptAs[0], /^app_data\.corrupt-[0-9TZ-]+\.json$/);
  assert.equal(host.files.get(keptAs[0]), '{"word_progress":{"Olá"');
  assert.equal(host.files.get('app_data.json'), '{"vb_deck_order":{"a1":0}}');
});

test('a change over a readable, empty or absent document keeps no copy', async () => {
  for (const files of [{}, { 'app_data.json': '' }, { 'app_data.json': '{"a":1}' }]) {
    const host = installSchemeHost({ files });
    await saveDeckOrder({});
    assert.deepEqual([...host.files.keys()], ['app_data.json']);
  }
});

test('when the copy cannot be kept, the unreadable document is not replaced', async () => {
  const hostError = new Error('write: No space left on device (os error 28)');
  const host = installSchemeHost({
    files: { 'app_data.json': '{broken' },
    failWrites: hostError,
    failOnly: (filename) => filename !== 'app_data.json',
  });
  await assert.rejects(saveDeckOrder({}), { message: hostError.message });
  assert.equal(host.files.get('app_data.json'), '{broken');
});

test('setAsideName puts a file-name-safe time stamp before the extension', () => {
  const date = new Date(Date.UTC(2026, 11, 15, 2, 30, 5, 123));
  assert.equal(setAsideName('app_data.json', date), 'app_data.corrupt-2026-12-15T02-30-05-123Z.json');
  assert.equal(setAsideName('notes', date), 'notes.corrupt-2026-12-15T02-30-05-123Z');
});

test('a change leaves a document the host cannot read as it is', async () => {
  const readError = new Error('read: Permission denied (os error 13)');
  const host = installSchemeHost({ files: { 'app_data.json': '{"a":1}' }, unreadable: { 'app_data.json': readError } });
  assert.deepEqual(await loadDeckOrder(), {});
  await assert.rejects(saveDeckOrder({}), (error) => error instanceof UnreadableFile
    && /^app_data\.json could not be read \(read: Permission denied \(os error 13\)\)/.test(error.message));
  assert.deepEqual([...host.files], [['app_data.json', '{"a":1}']]);
});
