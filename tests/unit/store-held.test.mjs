// The store holds what it read and wrote: one request per change while the
// file is unchanged, every overlapping change kept, an outside edit picked up.
import { test, beforeEach, afterEach, mock } from 'node:test';
import assert from 'node:assert/strict';
import {
  addCustomPhrase, loadAllWordProgress, loadCustomList, removeCustomPhrase, restoreAnswer, saveAnswer,
  saveCustomList, saveSession, saveWordProgress,
} from '../../interface/store/store.js';
import { clearGlobals, installSchemeHost } from './store-fakes.mjs';

const isWrite = (request) => request.method === 'PUT' || request.method === 'PATCH';

beforeEach(() => {
  clearGlobals();
  mock.method(console, 'log', () => {});
});
afterEach(() => {
  mock.restoreAll();
  clearGlobals();
});

const session = (deckId, cardIds) => ({ deckId, limit: 10, record: { cardIds, history: [], ignore: [] } });

test('an answer leaves exactly the document of its two saves in order, in one write', async () => {
  const seed = JSON.stringify({ word_progress: { 'Olá': { lvl: 3, next: 5 } }, 'vb_session:a1:10:write': { old: true } });
  const answers = [
    ['Olá', 4, 900, 'flash', session('a1', ['Olá'])],
    ['Adeus', 1, 60, 'write', session('a1', ['Adeus', 'Olá'])],
    ['Olá', 0, 1, 'write', null],
    ['constructor', 2, 3, 'flash', null],
  ];
  for (const [phrase, lvl, next, mode, answerSession] of answers) {
    clearGlobals();
    const twoSaves = installSchemeHost({ files: { 'app_data.json': seed }, versionless: true });
    await saveWordProgress(phrase, lvl, next, mode);
    if (answerSession) await saveSession(answerSession.deckId, answerSession.limit, answerSession.record, mode);
    const expected = twoSaves.files.get('app_data.json');

    clearGlobals();
    const host = installSchemeHost({ files: { 'app_data.json': seed } });
    const replaced = await saveAnswer(phrase, lvl, next, mode, answerSession);
    assert.equal(host.text('app_data.json'), expected);
    // The record it replaced, also none under a name an Object has of its own.
    const before = JSON.parse(seed)[mode === 'write' ? 'word_progress_write' : 'word_progress'] ?? {};
    assert.deepEqual(replaced, Object.hasOwn(before, phrase) ? before[phrase] : null);
    assert.equal(host.requests.filter(isWrite).length, 1);
  }
});

test('an answer taken back leaves the document as before it, in one write', async () => {
  const seed = { word_progress: { 'Olá': { lvl: 3, next: 5 } }, 'vb_session:a1:10:flash': session('a1', ['Olá', 'Adeus']).record };
  for (const phrase of ['Olá', 'Adeus']) {
    clearGlobals();
    const host = installSchemeHost({ files: { 'app_data.json': JSON.stringify(seed) } });
    const replaced = await saveAnswer(phrase, 4, 900, 'flash', session('a1', ['Adeus']));
    const writes = host.requests.filter(isWrite).length;
    await restoreAnswer(phrase, replaced, 'flash', session('a1', ['Olá', 'Adeus']));
    assert.deepEqual(JSON.parse(host.text('app_data.json')), seed);
    assert.equal(host.requests.filter(isWrite).length, writes + 1);
  }
});

test('while the file is unchanged a change costs one write, sent before the call returns', async () => {
  const host = installSchemeHost({ files: { 'app_data.json': '{}' } });
  await loadAllWordProgress();
  const first = host.requests.length;
  for (let i = 0; i < 3; i += 1) {
    const saving = saveAnswer(`frase ${i}`, 1, i, 'flash', session('a1', [`frase ${i}`]));
    // The write is on its way before the caller goes on to draw.
    assert.ok(isWrite(host.requests.at(-1)));
    await saving;
  }
  const writes = host.requests.slice(first);
  // Whole over what was read, then only the edits of the page's own last write.
  assert.deepEqual(writes.map((r) => r.answer), ['written', 'edited', 'edited']);
  assert.ok(writes.every((r) => r.known !== null), 'each write names the version it was made over');
  assert.deepEqual(Object.keys(JSON.parse(host.text('app_data.json')).word_progress), ['frase 0', 'frase 1', 'frase 2']);
});

test('a long run of answers sent as edits leaves the same document as whole writes', async () => {
  const history = Object.fromEntries(Array.from({ length: 300 }, (_, i) => [`frase ${i}`, { lvl: 1, next: i }]));
  const seed = JSON.stringify({ word_progress: history, word_progress_write: { 'pão': { lvl: 2, next: 3 } } });
  const answers = Array.from({ length: 12 }, (_, i) => [i % 3 ? `frase ${i * 7}` : `nova ç ${i}`, i % 6, 1000 + i, i % 2 ? 'write' : 'flash']);
  const whole = installSchemeHost({ files: { 'app_data.json': seed }, versionless: true });
  for (const [phrase, lvl, next, mode] of answers) await saveAnswer(phrase, lvl, next, mode, session('a1', [phrase]));
  const expected = whole.files.get('app_data.json');

  clearGlobals();
  const host = installSchemeHost({ files: { 'app_data.json': seed } });
  for (const [phrase, lvl, next, mode] of answers) await saveAnswer(phrase, lvl, next, mode, session('a1', [phrase]));
  assert.equal(host.text('app_data.json'), expected);
  const edited = host.requests.filter((r) => r.answer === 'edited').length;
  assert.ok(edited >= answers.length - 3, `${edited} of ${answers.length} answers sent as edits`);
});

test('edits the host cannot apply are followed by the whole document', async () => {
  const host = installSchemeHost({ files: { 'app_data.json': '{}' } });
  await saveAnswer('Olá', 1, 60, 'flash', session('a1', ['Olá']));
  await saveAnswer('Adeus', 1, 60, 'flash', session('a1', ['Adeus']));
  assert.equal(host.requests.at(-1).answer, 'edited');
  // The file no longer holds the page's last write, and its version does not tell.
  host.replaceKeepingVersion('app_data.json', ` ${host.text('app_data.json')}`);
  const before = host.requests.length;
  await saveAnswer('Sim', 2, 90, 'flash', session('a1', ['Sim']));
  assert.deepEqual(host.requests.slice(before).map((r) => r.answer), ['refused', 'written']);
  assert.deepEqual(Object.keys(JSON.parse(host.text('app_data.json')).word_progress), ['Olá', 'Adeus', 'Sim']);
});

test('an outside edit of the data document between two answers is kept', async () => {
  const host = installSchemeHost({ files: { 'app_data.json': '{}' } });
  await saveAnswer('Olá', 1, 60, 'flash', session('a1', ['Olá']));
  const edited = JSON.parse(host.text('app_data.json'));
  edited.word_progress['Bom dia'] = { lvl: 5, next: 7 };
  edited.note = 'kept';
  host.writeOutside('app_data.json', JSON.stringify(edited));
  const before = host.requests.length;
  await saveAnswer('Adeus', 2, 120, 'flash', session('a1', ['Adeus']));
  // The write over the held version is refused; the answer is made again on a fresh read.
  assert.deepEqual(host.requests.slice(before).map((r) => r.answer), ['changed', 'whole', 'written']);
  const after = JSON.parse(host.text('app_data.json'));
  assert.deepEqual(after.word_progress, { 'Olá': { lvl: 1, next: 60 }, 'Bom dia': { lvl: 5, next: 7 }, Adeus: { lvl: 2, next: 120 } });
  assert.equal(after.note, 'kept');
  assert.deepEqual(await loadAllWordProgress(), after.word_progress);
});

test('an outside edit landing after the fresh read is kept too: the change is made again over it', async () => {
  const host = installSchemeHost({ files: { 'app_data.json': '{}' } });
  await saveAnswer('Olá', 1, 60, 'flash', session('a1', ['Olá']));
  // Another program writes each time the store has just read the file, twice.
  const served = globalThis.fetch;
  let edits = 0;
  globalThis.fetch = async (address, init = {}) => {
    const response = await served(address, init);
    if ((init.method ?? 'GET') === 'GET' && edits < 2) {
      edits += 1;
      const edited = JSON.parse(host.text('app_data.json'));
      edited[`note ${edits}`] = 'kept';
      host.writeOutside('app_data.json', JSON.stringify(edited));
    }
    return response;
  };
  host.writeOutside('app_data.json', host.text('app_data.json'));
  await saveAnswer('Adeus', 2, 120, 'flash', session('a1', ['Adeus']));
  const after = JSON.parse(host.text('app_data.json'));
  assert.equal(after['note 1'], 'kept');
  assert.equal(after['note 2'], 'kept');
  assert.deepEqual(after.word_progress, { 'Olá': { lvl: 1, next: 60 }, Adeus: { lvl: 2, next: 120 } });
});

test('a file another program keeps rewriting fails the change rather than lose an edit', async () => {
  const host = installSchemeHost({ files: { 'app_data.json': '{}' } });
  await saveAnswer('Olá', 1, 60, 'flash', session('a1', ['Olá']));
  const served = globalThis.fetch;
  globalThis.fetch = async (address, init = {}) => {
    const response = await served(address, init);
    if ((init.method ?? 'GET') === 'GET') host.writeOutside('app_data.json', host.text('app_data.json'));
    return response;
  };
  host.writeOutside('app_data.json', host.text('app_data.json'));
  await assert.rejects(saveAnswer('Adeus', 2, 120, 'flash', session('a1', ['Adeus'])));
  assert.equal(JSON.parse(host.text('app_data.json')).word_progress.Adeus, undefined);
});

test('reads asked for together take one look at the disk; a read asked for after a change looks again', async () => {
  for (const delay of [false, true]) {
    clearGlobals();
    const seed = { word_progress: { 'Olá': { lvl: 1, next: 2 } }, word_progress_write: { Sim: { lvl: 3, next: 4 } } };
    const host = installSchemeHost({ files: { 'app_data.json': JSON.stringify(seed), 'user_custom.json': '["a"]' }, delay });
    const [flash, write, list, again] = await Promise.all([
      loadAllWordProgress('flash'), loadAllWordProgress('write'), loadCustomList(), loadCustomList(),
    ]);
    assert.deepEqual([flash, write, list, again], [seed.word_progress, seed.word_progress_write, ['a'], ['a']]);
    list.push('mine');
    assert.deepEqual(again, ['a'], 'readers that shared a look share no list');
    assert.deepEqual(host.requests.map((r) => `${r.name} ${r.answer}`), ['app_data.json whole', 'user_custom.json whole']);

    const before = host.requests.length;
    const [earlier, , later] = await Promise.all([
      loadAllWordProgress(), saveWordProgress('Adeus', 1, 1, 'flash'), loadAllWordProgress(),
    ]);
    assert.deepEqual(Object.keys(earlier), ['Olá']);
    assert.deepEqual(Object.keys(later), ['Olá', 'Adeus'], 'a read after a change missed it');
    assert.deepEqual(host.requests.slice(before).map((r) => r.answer), ['unchanged', 'written', 'unchanged']);

    // Once settled, the next read looks again and finds an outside edit.
    host.writeOutside('app_data.json', JSON.stringify(seed));
    assert.deepEqual(await loadAllWordProgress(), seed.word_progress);
  }
});

test('overlapping changes keep every change, in each file', async () => {
  for (const install of [() => installSchemeHost({ delay: true }), () => installSchemeHost({ delay: true, versionless: true })]) {
    clearGlobals();
    const host = install();
    await saveCustomList(['a']);
    await Promise.all([
      saveAnswer('Olá', 1, 1, 'flash', session('a1', ['Olá'])),
      addCustomPhrase('b'),
      saveAnswer('Adeus', 1, 2, 'write', session('a1', ['Adeus'])),
      removeCustomPhrase('a'),
      saveWordProgress('Sim', 2, 3, 'flash'),
      addCustomPhrase('c'),
      addCustomPhrase('b'),
    ]);
    assert.deepEqual(await loadCustomList(), ['b', 'c']);
    const progress = await loadAllWordProgress();
    assert.deepEqual(Object.keys(progress).sort(), ['Olá', 'Sim']);
    assert.deepEqual(Object.keys(await loadAllWordProgress('write')), ['Adeus']);
    const text = host.text('user_custom.json');
    assert.deepEqual(JSON.parse(text), ['b', 'c']);
  }
});

test('what a load hands out is the caller\'s own: changing it never reaches the file', async () => {
  const host = installSchemeHost({ files: { 'user_custom.json': '["a"]' } });
  const list = await loadCustomList();
  list.push('mine');
  assert.equal(await addCustomPhrase('a'), false);
  assert.deepEqual(await loadCustomList(), ['a']);
  assert.equal(host.text('user_custom.json'), '["a"]');
});

test('a failed write drops what is held, so the next change starts from the file', async () => {
  const host = installSchemeHost({ files: { 'user_custom.json': '["a"]' } });
  await loadCustomList();
  const fetchOk = globalThis.fetch;
  globalThis.fetch = async (address, init = {}) => (init.method === 'PUT'
    ? new Response('write: No space left on device (os error 28)', { status: 500 })
    : fetchOk(address, init));
  await assert.rejects(addCustomPhrase('b'), /No space left on device/);
  globalThis.fetch = fetchOk;
  assert.deepEqual(await loadCustomList(), ['a']);
  assert.equal(host.text('user_custom.json'), '["a"]');
});
