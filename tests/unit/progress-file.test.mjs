import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildProgressFile, checkProgressFile, progressFileName } from '../../interface/store/progress-file.js';

const DOCUMENT = {
  word_progress: { 'Olá': { lvl: 2, next: 1_800_000_000 }, 'Como está?': { next: 5, lvl: 0 } },
  word_progress_write: {},
  word_progress_listen: { 'Como está?': { lvl: 1, next: 60 } },
  'vb_session:smalltalk:10:flash': { cardIds: ['Olá', 'Como está?'], history: ['Olá'], ignore: [] },
  'vb_session:smalltalk:10:listen': { cardIds: ['Como está?'], history: [], ignore: [] },
  vb_deck_order: { user_custom: 0, smalltalk: 1 },
};
const LIST = ['Olá'];
const LOCAL = { vb_theme: 'light', vb_lang: 'fr', vb_settings: { muted: true }, vb_streak: { count: 4, lastDate: '2026-12-15' } };

const exported = () => JSON.parse(buildProgressFile({ document: DOCUMENT, customList: LIST, local: LOCAL }));
const changed = (change) => {
  const file = exported();
  change(file);
  return JSON.stringify(file);
};

test('an exported file reads back as the same data, records in the stored member order', () => {
  const checked = checkProgressFile(buildProgressFile({ document: DOCUMENT, customList: LIST, local: { ...LOCAL, vb_other: 'x', vb_lang: null } }));
  assert.equal(checked.ok, true);
  assert.deepEqual(checked.document, DOCUMENT);
  assert.deepEqual(Object.keys(checked.document.word_progress['Como está?']), ['lvl', 'next']);
  assert.deepEqual(checked.customList, LIST);
  assert.deepEqual(checked.local, { vb_theme: 'light', vb_settings: { muted: true }, vb_streak: { count: 4, lastDate: '2026-12-15' } });
  // A first run's empty state goes through too.
  assert.equal(checkProgressFile(buildProgressFile({ document: {}, customList: [], local: {} })).ok, true);
  assert.equal(progressFileName(new Date('2026-12-15T23:00:00Z')), 'verbolt-progress-2026-12-15.json');
});

test('a file that fails any check is refused with its reason and place', () => {
  const DATA = 'files["app_data.json"]';
  const cases = [
    ['', 'not_json', ''],
    ['{"format":', 'not_json', ''],
    ['[]', 'not_progress_file', ''],
    ['{"word_progress":{}}', 'not_progress_file', ''],
    [changed((f) => { f.format = 'other'; }), 'not_progress_file', ''],
    [changed((f) => { f.version = 2; }), 'newer', ''],
    [changed((f) => { f.version = 0; }), 'bad_value', 'version'],
    [changed((f) => { delete f.files['user_custom.json']; }), 'bad_value', 'files'],
    [changed((f) => { f.files['other.json'] = {}; }), 'bad_value', 'files'],
    [changed((f) => { f.files['app_data.json'] = []; }), 'bad_value', DATA],
    [changed((f) => { f.files['app_data.json'].word_progress['Olá'].lvl = -1; }), 'bad_value', `${DATA}["word_progress"]["Olá"]`],
    [changed((f) => { f.files['app_data.json'].word_progress['Olá'].lvl = 1.5; }), 'bad_value', `${DATA}["word_progress"]["Olá"]`],
    [changed((f) => { f.files['app_data.json'].word_progress['Olá'].next = '5'; }), 'bad_value', `${DATA}["word_progress"]["Olá"]`],
    [changed((f) => { f.files['app_data.json'].word_progress['Olá'].extra = 1; }), 'bad_value', `${DATA}["word_progress"]["Olá"]`],
    [changed((f) => { f.files['app_data.json'].word_progress_write = null; }), 'bad_value', `${DATA}["word_progress_write"]`],
    [changed((f) => { f.files['app_data.json'].word_progress_listen['Como está?'].lvl = -1; }), 'bad_value', `${DATA}["word_progress_listen"]["Como está?"]`],
    [changed((f) => { f.files['app_data.json']['vb_session:smalltalk:10:Listen'] = {}; }), 'bad_value', `${DATA}["vb_session:smalltalk:10:Listen"]`],
    [changed((f) => { f.files['app_data.json'].stray = 1; }), 'bad_value', `${DATA}["stray"]`],
    [changed((f) => { f.files['app_data.json']['vb_session:x:ten:flash'] = { cardIds: [], history: [], ignore: [] }; }), 'bad_value', `${DATA}["vb_session:x:ten:flash"]`],
    [changed((f) => { f.files['app_data.json']['vb_session:smalltalk:10:flash'].ignore = ['a', 'b', 'c', 'd']; }), 'bad_value', `${DATA}["vb_session:smalltalk:10:flash"].ignore`],
    [changed((f) => { f.files['app_data.json']['vb_session:smalltalk:10:flash'].history = [3]; }), 'bad_value', `${DATA}["vb_session:smalltalk:10:flash"].history[0]`],
    [changed((f) => { f.files['app_data.json'].vb_deck_order.a1 = -2; }), 'bad_value', `${DATA}["vb_deck_order"]`],
    [changed((f) => { f.files['user_custom.json'] = ['Olá', 'Olá']; }), 'bad_value', 'files["user_custom.json"]'],
    [changed((f) => { f.files['user_custom.json'] = { 0: 'Olá' }; }), 'bad_value', 'files["user_custom.json"]'],
    [changed((f) => { f.local.vb_theme = 'blue'; }), 'bad_value', 'local["vb_theme"]'],
    [changed((f) => { f.local.vb_lang = 'pt'; }), 'bad_value', 'local["vb_lang"]'],
    [changed((f) => { f.local.vb_settings = { muted: 'yes' }; }), 'bad_value', 'local["vb_settings"]'],
    [changed((f) => { f.local.vb_streak = { count: 3, lastDate: '15.12.2026' }; }), 'bad_value', 'local["vb_streak"]'],
    [changed((f) => { f.local.vb_app_secret = 'x'; }), 'bad_value', 'local["vb_app_secret"]'],
    [changed((f) => { f.local = 'none'; }), 'bad_value', 'local'],
  ];
  for (const [text, reason, where] of cases) {
    assert.deepEqual(checkProgressFile(text), { ok: false, reason, where }, text.slice(0, 200));
  }
});

test('any phrase text is kept, "__proto__" included, and a byte-order mark before the text is no fault', () => {
  const odd = { word_progress: { __proto__: null } };
  Object.defineProperty(odd.word_progress, '__proto__', { value: { lvl: 1, next: 2 }, enumerable: true });
  Object.defineProperty(odd.word_progress, 'constructor', { value: { lvl: 3, next: 4 }, enumerable: true });
  const text = buildProgressFile({ document: odd, customList: ['__proto__'], local: {} });
  for (const variant of [text, `\uFEFF${text}`]) {
    const checked = checkProgressFile(variant);
    assert.equal(checked.ok, true, variant.slice(0, 3));
    assert.deepEqual(Object.keys(checked.document.word_progress), ['__proto__', 'constructor']);
    assert.deepEqual({ ...Object.getOwnPropertyDescriptor(checked.document.word_progress, '__proto__').value }, { lvl: 1, next: 2 });
    assert.equal(JSON.stringify(checked.document), JSON.stringify(odd));
    assert.deepEqual(checked.customList, ['__proto__']);
  }
  // A mark anywhere else is still no JSON.
  assert.equal(checkProgressFile(`${text}\uFEFF`).ok, false);
});
