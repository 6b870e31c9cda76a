import { test } from 'node:test';
import assert from 'node:assert/strict';
import { __, fillIn, setLang, SUPPORTED_LANGS, TRANSLATIONS } from '../../interface/ui/i18n.js';

// The texts of the tools added after the first release: every group but the first release's.
const FIRST_RELEASE = /^(?:app|card|page|common|update|account|a11y)\./;
const TOOL_TEXTS = Object.fromEntries(Object.entries(TRANSLATIONS).map(([lang, table]) => [
  lang, Object.fromEntries(Object.entries(table).filter(([key]) => !FIRST_RELEASE.test(key))),
]));

const placeholders = (text) => [...text.matchAll(/\{(\w+)\}/g)].map((match) => match[1]).sort();

test('the learner tools\' texts: the English keys in every language, non-empty, with the same placeholders', () => {
  const keys = Object.keys(TOOL_TEXTS.en).sort();
  assert.deepEqual(Object.keys(TOOL_TEXTS).sort(), [...SUPPORTED_LANGS].sort());
  for (const lang of SUPPORTED_LANGS) {
    const table = TOOL_TEXTS[lang];
    assert.deepEqual(Object.keys(table).sort(), keys, lang);
    for (const key of keys) {
      assert.notEqual(table[key].trim(), '', `${lang} ${key}`);
      assert.deepEqual(placeholders(table[key]), placeholders(TOOL_TEXTS.en[key]), `${lang} ${key}`);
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
      assert.equal(__('tools.data.export'), TOOL_TEXTS[lang]['tools.data.export']);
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
