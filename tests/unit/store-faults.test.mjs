import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import {
  ListNeedsNewStart, PartlyReplaced, UnreadableFile, onDataFault,
} from '../../interface/store/data-faults.js';
import { storedValueFrom } from '../../interface/store/files/stored-values.js';
import {
  addCustomPhrase, loadAllWordProgress, loadCustomList, removeCustomPhrase, replaceAllData, resetAllProgress,
  saveCustomList, saveWordProgress,
} from '../../interface/store/store.js';
import { clearGlobals, installSchemeHost } from './store-fakes.mjs';

let faults = [];
onDataFault((fault) => faults.push(fault));

beforeEach(() => {
  clearGlobals();
  faults = [];
  mock.method(console, 'log', () => {});
  mock.method(console, 'warn', () => {});
});
afterEach(() => {
  mock.restoreAll();
  clearGlobals();
});

const readError = new Error('read: the file is not UTF-8 text');
const isList = Array.isArray;

test('what a read gives, and what a write over it would have to keep', () => {
  const cases = [
    // [what the read answered, the value, the text to keep aside, a read error]
    [{ text: null }, [], null, false],
    [{ text: '' }, [], null, false],
    [{ text: ' \n' }, [], null, false],
    [{ text: '["Olá"]' }, ['Olá'], null, false],
    [{ text: '["Olá"' }, [], '["Olá"', false],
    [{ text: '{"a":1}' }, [], '{"a":1}', false],
    [{ text: 'null' }, [], 'null', false],
    [{ text: null, error: readError }, [], null, true],
  ];
  for (const [outcome, value, unreadableText, failed] of cases) {
    const read = storedValueFrom(outcome, isList, () => []);
    const what = JSON.stringify(outcome);
    assert.deepEqual(read.value, value, what);
    assert.equal(read.found.unreadableText, unreadableText, what);
    assert.equal(read.found.readError, failed ? readError : null, what);
  }
});

test('a word list file that holds no list is replaced only with a copy the learner agreed to', async () => {
  for (const broken of ['["Olá","Bom dia"', '{"not":"a list"}']) {
    const host = installSchemeHost({ files: { 'user_custom.json': broken } });
    assert.deepEqual(await loadCustomList(), []);
    for (const change of [() => addCustomPhrase('Sim'), () => removeCustomPhrase('Olá'), () => saveCustomList(['Sim'])]) {
      await assert.rejects(change(), (error) => error instanceof ListNeedsNewStart && /^user_custom\.corrupt-[0-9TZ-]+\.json$/.test(error.copy));
    }
    assert.deepEqual([...host.files], [['user_custom.json', broken]], 'something was written before the learner agreed');

    const asked = await addCustomPhrase('Sim').catch((error) => error);
    assert.equal(await addCustomPhrase('Sim', { keepAs: asked.copy }), true);
    assert.equal(host.files.get(asked.copy), broken);
    assert.equal(host.files.get('user_custom.json'), '["Sim"]');
    assert.deepEqual(faults.at(-1), { kind: 'kept', file: 'user_custom.json', copy: asked.copy });
    // From then on the list is a list again: no more questions.
    assert.equal(await addCustomPhrase('Não'), true);
  }
});

test('a data file that cannot be read is told of and never written, but by the confirmed reset', async () => {
  const host = installSchemeHost({
    files: { 'user_custom.json': '["Olá"]', 'app_data.json': '{}' },
    unreadable: { 'user_custom.json': readError },
  });
  assert.deepEqual(await loadCustomList(), []);
  assert.deepEqual(faults, [{ kind: 'unreadable', file: 'user_custom.json' }]);
  await assert.rejects(addCustomPhrase('Sim'), (error) => error instanceof UnreadableFile && error.file === 'user_custom.json');
  assert.deepEqual(host.requests.filter((request) => request.method !== 'GET'), []);
  await resetAllProgress();
  assert.equal(host.files.get('user_custom.json'), '[]');
});

test('an import replaces both files or, when the list cannot be written, puts the document back', async () => {
  const before = { word_progress: { 'Olá': { lvl: 2, next: 5 } } };
  const imported = { word_progress: { Sim: { lvl: 4, next: 1 } } };
  const listError = new Error('write: Is a directory (os error 21)');
  const cases = [
    { failOnly: () => false, document: imported, list: '["Sim"]' },
    { failOnly: (name) => name === 'user_custom.json', document: before, list: '["Olá"]', error: true },
  ];
  for (const { failOnly, document, list, error } of cases) {
    const host = installSchemeHost({
      files: { 'app_data.json': JSON.stringify(before), 'user_custom.json': '["Olá"]' }, failWrites: listError, failOnly,
    });
    const done = replaceAllData(imported, ['Sim']);
    if (error) await assert.rejects(done, { message: listError.message });
    else await done;
    assert.deepEqual(JSON.parse(host.files.get('app_data.json')), document);
    assert.equal(host.files.get('user_custom.json'), list);
  }
});

test('an import that cannot put the document back says what it replaced', async () => {
  const listError = new Error('write: No space left on device (os error 28)');
  let writes = 0;
  // The document's write goes through; every write after it fails.
  const host = installSchemeHost({
    files: { 'app_data.json': '{}', 'user_custom.json': '[]' }, failWrites: listError, failOnly: () => writes++ > 0,
  });
  await assert.rejects(replaceAllData({ vb_deck_order: { a1: 0 } }, ['Sim']), (error) => error instanceof PartlyReplaced
    && error.cause.message === listError.message && error.replaced.join() === 'app_data.json' && error.failed.join() === 'user_custom.json');
  assert.equal(host.files.get('app_data.json'), '{"vb_deck_order":{"a1":0}}');
});

test('a phrase key is stored as the phrase\'s own member, whatever its text', async () => {
  const host = installSchemeHost({ files: { 'app_data.json': '{}' } });
  for (const key of ['__proto__', 'constructor', 'hasOwnProperty']) await saveWordProgress(key, 1, 9);
  assert.deepEqual(Object.keys(JSON.parse(host.text('app_data.json')).word_progress), ['__proto__', 'constructor', 'hasOwnProperty']);
  const map = await loadAllWordProgress();
  assert.deepEqual(Object.keys(map), ['__proto__', 'constructor', 'hasOwnProperty']);
});
