import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SUPPORTED_LANGS, TRANSLATIONS, __, setLang } from '../../interface/frame/ui/i18n.js';
import { LEARNER_TOOL_TEXTS, fillIn } from '../../interface/frame/ui/learner-tool-texts.js';

const placeholders = (text) => [...text.matchAll(/\{(\w+)\}/g)].map((match) => match[1]).sort();

test('the learner tools\' texts: the English keys in every language, non-empty, with the same placeholders', () => {
  const keys = Object.keys(LEARNER_TOOL_TEXTS.en).sort();
  assert.deepEqual(Object.keys(LEARNER_TOOL_TEXTS).sort(), [...SUPPORTED_LANGS].sort());
  for (const lang of SUPPORTED_LANGS) {
    const table = LEARNER_TOOL_TEXTS[lang];
    assert.deepEqual(Object.keys(table).sort(), keys, lang);
    for (const key of keys) {
      assert.notEqual(table[key].trim(), '', `${lang} ${key}`);
      assert.deepEqual(placeholders(table[key]), placeholders(LEARNER_TOOL_TEXTS.en[key]), `${lang} ${key}`);
    }
  }
});

test('no learner tool text takes the key of a first-release text, so none of those changes', () => {
  for (const lang of SUPPORTED_LANGS) {
    for (const key of Object.keys(LEARNER_TOOL_TEXTS[lang])) {
      assert.equal(Object.hasOwn(TRANSLATIONS[lang], key), false, `${lang} ${key}`);
    }
  }
});

test('__ finds the learner tools\' texts in the language in use', () => {
  const stored = new Map();
  globalThis.localStorage = {
    getItem: (key) => stored.get(key) ?? null,
    setItem: (key, value) => stored.set(key, String(value)),
    removeItem: (key) => stored.delete(key),
  };
  try {
    for (const lang of SUPPORTED_LANGS) {
      setLang(lang);
      assert.equal(__('tools.data.export'), LEARNER_TOOL_TEXTS[lang]['tools.data.export']);
      assert.equal(__('common.cancel'), TRANSLATIONS[lang]['common.cancel']);
    }
  } finally {
    delete globalThis.localStorage;
  }
});

test('fillIn replaces known placeholders and leaves unknown ones', () => {
  const cases = [
    ['Insert {letter}', { letter: 'ã' }, 'Insert ã'],
    ['{due} due · {new} new', { due: 3, new: 0 }, '3 due · 0 new'],
    ['{name} and {other}', { name: 'a' }, 'a and {other}'],
    ['{x}{x}', { x: '$&' }, '$&$&'],
  ];
  for (const [text, values, expected] of cases) assert.equal(fillIn(text, values), expected);
});
