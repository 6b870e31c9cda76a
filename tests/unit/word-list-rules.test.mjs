import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rowMatches, wordRows } from '../../interface/trainer/word-list/word-list-rules.js';

test('wordRows: list order, each phrase once, the translation in the language or else German', () => {
  const items = { 'Olá': { en: 'Hello', de: 'Hallo' }, 'Obrigado': { de: 'Danke' }, 'Sim': { en: '', de: 'Ja' } };
  assert.deepEqual(wordRows(['Obrigado', 'Olá', 'Obrigado', 'Sumiu', 'Sim', 7], items, 'en'), [
    { phrase: 'Obrigado', translation: 'Danke' },
    { phrase: 'Olá', translation: 'Hello' },
    { phrase: 'Sumiu', translation: '' },
    { phrase: 'Sim', translation: 'Ja' },
  ]);
  assert.deepEqual(wordRows([], items, 'en'), []);
});

test('rowMatches: case and accents ignored, every word must be found in the phrase or the translation', () => {
  const row = { phrase: 'Como está?', translation: 'Wie geht’s?' };
  const cases = [
    ['', true], ['   ', true], ['como', true], ['ESTA', true], ['está', true], ['wie', true],
    ['como wie', true], ['como nein', false], ['comoesta', false], ['ça', false],
  ];
  for (const [query, expected] of cases) assert.equal(rowMatches(row, query), expected, JSON.stringify(query));
  assert.equal(rowMatches({ phrase: 'Começa', translation: '' }, 'ca'), true);
});
