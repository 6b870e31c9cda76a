import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  SUPPORTED_LANGS, LANG_FLAGS, LANG_NAMES, TRANSLATIONS, __, getLang, setLang, initLang,
} from '../../interface/ui/i18n.js';
import { clearGlobals, installLocalStorage } from './store-fakes.mjs';

let storage;
beforeEach(() => {
  clearGlobals();
  storage = installLocalStorage();
});
afterEach(clearGlobals);

// A document with only what the language switch touches.
function installDocument({ withFlag = true } = {}) {
  const flag = { textContent: LANG_FLAGS.de };
  globalThis.document = {
    documentElement: { lang: 'de' },
    getElementById: (id) => (id === 'current-flag' && withFlag ? flag : null),
  };
  return { root: globalThis.document.documentElement, flag };
}

test('languages in menu order with their flags and own names', () => {
  assert.deepEqual([...SUPPORTED_LANGS], ['en', 'de', 'fr', 'it']);
  const codePoints = (text) => [...text].map((c) => c.codePointAt(0).toString(16).toUpperCase());
  assert.deepEqual(codePoints(LANG_FLAGS.en), ['1F1EC', '1F1E7']);
  assert.deepEqual(codePoints(LANG_FLAGS.de), ['1F1E9', '1F1EA']);
  assert.deepEqual(codePoints(LANG_FLAGS.fr), ['1F1EB', '1F1F7']);
  assert.deepEqual(codePoints(LANG_FLAGS.it), ['1F1EE', '1F1F9']);
  assert.deepEqual({ ...LANG_NAMES }, {
    en: 'English', de: 'Deutsch', fr: 'Français', it: 'Italiano',
  });
});

test('getLang: German when nothing is stored, else the stored code unchecked', () => {
  assert.equal(getLang(), 'de');
  storage.setItem('vb_lang', 'fr');
  assert.equal(getLang(), 'fr');
  storage.setItem('vb_lang', 'pt');
  assert.equal(getLang(), 'pt');
  globalThis.localStorage = { getItem() { throw new Error('SecurityError'); } };
  assert.equal(getLang(), 'de');
});

test('__ looks up the language in use, then English, then gives the key', () => {
  assert.equal(__('page.settings.title'), 'Einstellungen');
  setLang('fr');
  assert.equal(__('page.settings.title'), 'Paramètres');
  assert.equal(__('page.trainer.check_btn'), 'Vérifier');
  setLang('it');
  assert.equal(__('page.trainer.wrong_btn'), 'Sbagliato (1)');
  assert.equal(__('no.such.key'), 'no.such.key');
  setLang('pt');
  assert.equal(__('page.trainer.right_btn'), 'Correct (Enter)');
  setLang('constructor');
  assert.equal(__('page.decks.title'), 'Flashcard Collections');
  assert.equal(__('toString'), 'toString');
});

test('__ falls back to English for a key the language in use lacks', () => {
  const key = 'page.trainer.check_btn';
  const italian = TRANSLATIONS.it[key];
  setLang('it');
  try {
    delete TRANSLATIONS.it[key];
    assert.equal(__(key), 'Check');
    TRANSLATIONS.it[key] = null;
    assert.equal(__(key), 'Check', 'a null text counts as missing');
  } finally {
    TRANSLATIONS.it[key] = italian;
  }
  assert.equal(__(key), 'Verifica');
});

test('setLang stores the code and shows it on the document and the flag', () => {
  const { root, flag } = installDocument();
  setLang('en');
  assert.equal(storage.getItem('vb_lang'), 'en');
  assert.equal(root.lang, 'en');
  assert.equal(flag.textContent, LANG_FLAGS.en);

  setLang('xx');
  assert.equal(storage.getItem('vb_lang'), 'xx');
  assert.equal(root.lang, 'xx');
  assert.equal(flag.textContent, LANG_FLAGS.de, 'an unknown code shows the German flag');
});

test('setLang works without the header flag and without a document', () => {
  const { root } = installDocument({ withFlag: false });
  setLang('it');
  assert.equal(root.lang, 'it');
  delete globalThis.document;
  setLang('fr');
  assert.equal(storage.getItem('vb_lang'), 'fr');
});

test('a storage that refuses the choice does not stop the switch', (t) => {
  const warn = t.mock.method(console, 'warn', () => {});
  const { root } = installDocument();
  globalThis.localStorage = { setItem() { throw new Error('QuotaExceededError'); } };
  setLang('en');
  assert.equal(root.lang, 'en');
  assert.match(warn.mock.calls[0].arguments[0], /^\[i18n\] /);
});

test('initLang on a first start applies German and stores it', () => {
  const { root, flag } = installDocument();
  root.lang = 'en';
  initLang();
  assert.equal(storage.getItem('vb_lang'), 'de');
  assert.equal(root.lang, 'de');
  assert.equal(flag.textContent, LANG_FLAGS.de);
});

test('initLang applies the stored choice', () => {
  const { root, flag } = installDocument();
  storage.setItem('vb_lang', 'it');
  initLang();
  assert.equal(root.lang, 'it');
  assert.equal(flag.textContent, LANG_FLAGS.it);
  assert.equal(storage.getItem('vb_lang'), 'it');
});
