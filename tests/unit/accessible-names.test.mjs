// Names and announcements for assistive technology: every key the screens use
// has a text in all four languages, with the same placeholders as the English
// one, and filling a placeholder keeps the value as it is.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SPOKEN_KEYS, fillPlaceholders, spokenText } from '../../interface/ui/accessible-names.js';
import { SUPPORTED_LANGS, TRANSLATIONS, setLang } from '../../interface/ui/i18n.js';
import { clearGlobals, installLocalStorage } from './store-fakes.mjs';

const placeholdersOf = (text) => [...text.matchAll(/\{(\w+)\}/g)].map((match) => match[1]).sort();

test('every spoken key has a non-empty text in every language, with the English placeholders', () => {
  for (const [which, key] of Object.entries(SPOKEN_KEYS)) {
    const english = TRANSLATIONS.en[key];
    assert.equal(typeof english, 'string', `${which}: no English text for ${key}`);
    for (const lang of SUPPORTED_LANGS) {
      const text = TRANSLATIONS[lang][key];
      assert.equal(typeof text, 'string', `${lang} ${key}`);
      assert.notEqual(text.trim(), '', `${lang} ${key}`);
      assert.deepEqual(placeholdersOf(text), placeholdersOf(english), `${lang} ${key}`);
      // Names go into attributes and the live region as text, never as markup.
      assert.doesNotMatch(text, /[<>]/, `${lang} ${key}`);
    }
  }
});

test('the deck names and the card prompt say which deck and which card', () => {
  const withDeck = ['deckStats', 'deckInfo', 'deckUp', 'deckDown'];
  for (const which of withDeck) assert.deepEqual(placeholdersOf(TRANSLATIONS.en[SPOKEN_KEYS[which]]), ['deck'], which);
  assert.deepEqual(placeholdersOf(TRANSLATIONS.en[SPOKEN_KEYS.cardPrompt]), ['label', 'prompt']);
  // Each deck button has a name of its own in every language.
  for (const lang of SUPPORTED_LANGS) {
    const texts = withDeck.map((which) => TRANSLATIONS[lang][SPOKEN_KEYS[which]]);
    assert.equal(new Set(texts).size, texts.length, lang);
  }
});

test('no accessibility text is left without a user', () => {
  const used = new Set(Object.values(SPOKEN_KEYS));
  const unused = Object.keys(TRANSLATIONS.en).filter((key) => key.startsWith('a11y.') && !used.has(key));
  assert.deepEqual(unused, []);
});

test('placeholders take their values as plain text', () => {
  const cases = [
    ['Move {deck} up', { deck: 'Smalltalk' }, 'Move Smalltalk up'],
    ['Move {deck} up', { deck: '$& and $1' }, 'Move $& and $1 up'],
    ['Move {deck} up', { deck: '{deck}' }, 'Move {deck} up'],
    ['{label}: {prompt}', { label: 'GERMAN', prompt: 'Wie geht’s?' }, 'GERMAN: Wie geht’s?'],
    ['{label}: {prompt}', { label: 'X' }, 'X: {prompt}'],
    ['{constructor}', {}, '{constructor}'],
    ['no placeholder', { deck: 'x' }, 'no placeholder'],
  ];
  for (const [text, values, expected] of cases) assert.equal(fillPlaceholders(text, values), expected, text);
});

test('spokenText follows the interface language', (t) => {
  installLocalStorage();
  t.after(clearGlobals);
  for (const lang of SUPPORTED_LANGS) {
    setLang(lang);
    assert.equal(spokenText('deckUp', { deck: 'Smalltalk' }),
      TRANSLATIONS[lang][SPOKEN_KEYS.deckUp].replace('{deck}', 'Smalltalk'), lang);
  }
});
