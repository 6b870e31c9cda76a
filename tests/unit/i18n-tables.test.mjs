import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { SUPPORTED_LANGS, TRANSLATIONS } from '../../interface/ui/i18n.js';

const INTERFACE = path.resolve(import.meta.dirname, '../../interface');

const NBSP = '\u00A0';
const english = TRANSLATIONS.en;
// The first release's texts on screen; the group 'a11y.' (read by assistive technology only) and
// the later tools' texts (their own test) are left to theirs.
const FIRST_RELEASE = /^(?:app|card|page|common|update|account)\./;
const keys = Object.keys(english).filter((key) => FIRST_RELEASE.test(key)).sort();

test('every language has exactly the English keys, each with a non-empty text', () => {
  assert.deepEqual(Object.keys(TRANSLATIONS).sort(), [...SUPPORTED_LANGS].sort());
  for (const lang of SUPPORTED_LANGS) {
    const table = TRANSLATIONS[lang];
    assert.deepEqual(Object.keys(table).sort(), Object.keys(english).sort(), lang);
    for (const key of Object.keys(english)) {
      assert.equal(typeof table[key], 'string', `${lang} ${key}`);
      assert.notEqual(table[key].trim(), '', `${lang} ${key}`);
    }
  }
});

// Every key-shaped text in the interface's modules, e.g. 'page.trainer.abort'.
function keysNamedByTheModules(dir = INTERFACE) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return keysNamedByTheModules(full);
    if (!entry.name.endsWith('.js') || entry.name === 'translations.js') return [];
    const source = readFileSync(full, 'utf8');
    return [...source.matchAll(/['"`]((?:app|card|page|common|update|account)\.[a-z0-9_.]+)['"`]/g)]
      .map((match) => ({ key: match[1], module: path.relative(INTERFACE, full) }));
  });
}

test('every key the modules name has a text in every language', () => {
  const named = keysNamedByTheModules();
  assert.ok(named.length > 40, 'the scan found the keys in use');
  for (const { key, module } of named) {
    for (const lang of SUPPORTED_LANGS) assert.ok(Object.hasOwn(TRANSLATIONS[lang], key), `${module}: ${key} missing in ${lang}`);
  }
  // The card's label is looked up as `card.label.${lang}`, one per interface language.
  for (const lang of SUPPORTED_LANGS) {
    for (const other of SUPPORTED_LANGS) assert.ok(Object.hasOwn(TRANSLATIONS[lang], `card.label.${other}`), `${lang} card.label.${other}`);
  }
});

test('a text differs between languages unless it is a name or a number', () => {
  // Texts the four languages share by nature: the program's and the language's names, minutes.
  const shared = new Set(['app.title', 'card.label.pt', 'page.stats.level_1min', 'page.stats.level_10min']);
  for (const key of keys) {
    if (shared.has(key)) continue;
    const texts = new Set(SUPPORTED_LANGS.map((lang) => TRANSLATIONS[lang][key]));
    assert.ok(texts.size > 1, `${key} is the same text in every language`);
  }
});

test('French: a no-break space before the mark in exactly three texts', () => {
  const withNoBreakSpace = keys.filter((key) => TRANSLATIONS.fr[key].includes(NBSP));
  assert.deepEqual(withNoBreakSpace.sort(), [
    'page.streak.tooltip', 'page.trainer.session_done_msg', 'page.trainer.session_finished',
  ]);
  assert.match(TRANSLATIONS.fr['page.trainer.session_done_msg'], new RegExp(`${NBSP}!`));
  for (const lang of ['en', 'de', 'it']) {
    assert.equal(Object.values(TRANSLATIONS[lang]).some((text) => text.includes(NBSP)), false, lang);
  }
});

test('placeholders and markup only where the callers expect them', () => {
  const withVersion = ['page.settings.update_available', 'page.settings.version_current', 'update.available'];
  for (const lang of SUPPORTED_LANGS) {
    const table = TRANSLATIONS[lang];
    const placeholders = keys.filter((key) => table[key].includes('{'));
    assert.deepEqual(placeholders, withVersion, lang);
    for (const key of withVersion) assert.equal(table[key].split('{version}').length, 2, `${lang} ${key}`);
    const markup = keys.filter((key) => table[key].includes('<'));
    assert.deepEqual(markup, ['page.decks.empty_hint'], lang);
    assert.match(table['page.decks.empty_hint'], /<code>data\/flashcards\/<\/code>/, lang);
  }
});
