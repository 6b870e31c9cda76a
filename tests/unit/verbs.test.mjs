import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import {
  buildVerbLookup, splitPhrase, highlightVerbs, verbPopupMarkup,
} from '../../interface/content/verbs/verbs.js';

const shipped = JSON.parse(readFileSync(new URL('../../interface/data/verbs.json', import.meta.url), 'utf8'));
const { verbData, verbLookup } = buildVerbLookup(shipped);

const mark = (index, text) =>
  `<button type="button" class="verb-highlight" data-verb-idx="${index}">${text}</button>`;

test('the shipped table gives 102 forms, shared ones listing every verb in file order', () => {
  assert.equal(verbData, shipped.irregular_verbs);
  assert.equal(verbLookup.size, 102);
  assert.deepEqual(verbLookup.get('fui'), [0, 4]);
  assert.deepEqual(verbLookup.get('ser'), [0]);
  assert.deepEqual(verbLookup.get('disse'), [6, 6], 'two persons, the index twice');
  assert.deepEqual(verbLookup.get('pode'), [5]);
  assert.deepEqual(verbLookup.get('pôde'), [5]);
  for (const [key, indexes] of verbLookup) {
    assert.equal(key, key.toLowerCase().normalize('NFC'));
    assert.deepEqual(indexes, [...indexes].sort((a, b) => a - b), key);
  }
});

test('keys are lower case NFC; a table that is not well formed throws', () => {
  const decomposed = 'Po\u0302de';
  const { verbLookup: lookup } = buildVerbLookup({
    irregular_verbs: [{ infinitiv: 'X', present: { eu: decomposed } }],
  });
  assert.deepEqual([...lookup.keys()], ['x', 'pôde']);
  const malformed = [
    null, {}, { irregular_verbs: {} }, { irregular_verbs: [null] },
    { irregular_verbs: [{ present: {} }] },
    { irregular_verbs: [{ infinitiv: 'ser', present: ['sou'] }] },
    { irregular_verbs: [{ infinitiv: 'ser', preterito: { eu: 1 } }] },
    { irregular_verbs: [{ infinitiv: 'ser', translations: 'to be' }] },
  ];
  for (const table of malformed) assert.throws(() => buildVerbLookup(table), TypeError, JSON.stringify(table));
});

test('pieces: white space runs alone, a new piece before each of . , ! ? ; :', () => {
  const cases = [
    ['Sou da Suíça.', ['Sou', ' ', 'da', ' ', 'Suíça', '.']],
    ['Estou à procura de...', ['Estou', ' ', 'à', ' ', 'procura', ' ', 'de', '.', '.', '.']],
    ['Olá,  tudo bem?!', ['Olá', ',', '  ', 'tudo', ' ', 'bem', '?', '!']],
    ['Chamo-me "Ana" (sim);a:b', ['Chamo-me', ' ', '"Ana"', ' ', '(sim)', ';a', ':b']],
    ['', []],
  ];
  for (const [phrase, pieces] of cases) {
    assert.deepEqual(splitPhrase(phrase), pieces, phrase);
    assert.equal(pieces.join(''), phrase);
  }
});

test('highlightVerbs marks whole pieces by their first verb, keeping their spelling', () => {
  const cases = [
    ['Sou da Suíça.', `${mark(0, 'Sou')} da Suíça.`],
    ['Ele foi embora', `Ele ${mark(0, 'foi')} embora`],
    ['É verdade!', `${mark(0, 'É')} verdade!`],
    ['Estou à procura de...', `${mark(1, 'Estou')} à procura de...`],
    ['diz-me', 'diz-me'],
    ['"sou" (tem) \u00abvai\u00bb', '"sou" (tem) \u00abvai\u00bb'],
    ['Ele pode. Ele pôde.', `Ele ${mark(5, 'pode')}. Ele ${mark(5, 'pôde')}.`],
    ['Ele po\u0302de', `Ele ${mark(5, 'po\u0302de')}`],
    ['a < b & c', 'a &lt; b &amp; c'],
    ['<b>é</b> & é', `&lt;b&gt;é&lt;/b&gt; &amp; ${mark(0, 'é')}`],
  ];
  for (const [phrase, markup] of cases) assert.equal(highlightVerbs(phrase, verbLookup), markup, phrase);
  assert.equal(highlightVerbs('pôde', new Map([['pode', [5]]])), 'pôde', 'accents count');
  assert.equal(highlightVerbs('Sou <eu>', new Map()), 'Sou &lt;eu&gt;', 'an empty lookup marks nothing');
});

test('popup: infinitive, translation with an English fallback, one table per tense', () => {
  const ser = verbData[0];
  const italian = verbPopupMarkup(ser, 'it', 'Chiudi');
  assert.match(italian, /^<div class="vp-header"><span class="vp-infin" lang="pt-PT">ser<\/span><span class="vp-trans" lang="it">essere \(permanente\)<\/span><\/div><div class="vp-tables" lang="pt-PT"><h4>/);
  assert.match(italian, /<h4>Presente<\/h4><table class="vp-table"><tr><td class="vp-person">eu<\/td><td class="vp-form">sou<\/td><\/tr>/);
  assert.match(italian, /<h4>Pretérito Perfeito<\/h4><table class="vp-table">/);
  assert.match(italian, /<button type="button" class="vp-close" aria-label="Chiudi">×<\/button>$/);
  assert.match(verbPopupMarkup(ser, 'it', 'say "x" & <y>'), /aria-label="say &quot;x&quot; &amp; &lt;y&gt;">×</,
    'the close name cannot end its attribute');
  const persons = [...italian.matchAll(/class="vp-person">([^<]*)</g)].map((m) => m[1]);
  assert.deepEqual(persons, ['eu', 'tu', 'ele/ela/você', 'nós', 'vocês/eles/elas', 'eu', 'tu', 'ele/ela/você', 'nós', 'vocês/eles/elas']);

  for (const lang of ['pt', 'constructor']) {
    assert.match(verbPopupMarkup(ser, lang), /class="vp-trans" lang="en">to be \(permanent\)</, lang);
  }
  const bare = { infinitiv: 'a<b', translations: { de: 'x' }, present: { nos: 'r&s', eu: 'e' } };
  const markup = verbPopupMarkup(bare, 'fr');
  assert.doesNotMatch(markup, /vp-trans/, 'no translation in the language nor in English');
  assert.equal((markup.match(/<table/g) ?? []).length, 1);
  assert.match(markup, /vp-infin" lang="pt-PT">a&lt;b</);
  assert.match(markup, /vp-person">eu<\/td><td class="vp-form">e<\/td><\/tr><tr><td class="vp-person">nós<\/td><td class="vp-form">r&amp;s</);
});
