import { test, mock } from 'node:test';
import assert from 'node:assert/strict';
import { answerReveal, itemsAsked, listenKeyAction } from '../../interface/trainer/listening/listen-rules.js';
import { phrasesWithRecording, recordingNames, RECORDING_LIST_PATH } from '../../interface/content/audio/recordings.js';
import { generateCleanFileName } from '../../interface/content/audio/audio-names.js';

test('listening asks only the phrases with a recording, in deck order, items untouched', () => {
  const items = { 'Olá': { en: 'Hello', lvl: 2 }, 'Bom dia': { en: 'Good morning' }, 'Até já': { en: 'See you' } };
  const cases = [
    [[], []],
    [['Bom dia'], ['Bom dia']],
    [['Até já', 'Olá'], ['Olá', 'Até já']],
    [['Olá', 'Bom dia', 'Até já', 'not in the deck'], ['Olá', 'Bom dia', 'Até já']],
  ];
  for (const [recorded, asked] of cases) {
    const chosen = itemsAsked(items, new Set(recorded));
    assert.deepEqual(Object.keys(chosen), asked, String(recorded));
    for (const phrase of asked) assert.equal(chosen[phrase], items[phrase]);
  }
});

test('a phrase has a recording when its derived file name is listed; case and punctuation count', () => {
  const names = new Set([generateCleanFileName('Como está?'), generateCleanFileName('A conta, por favor.')]);
  const cases = [
    ['Como está?', true],
    ['A conta, por favor.', true],
    ['Como está', false], // same readable part, other digest
    ['como está?', false],
    ['Como esta?', false],
  ];
  const found = phrasesWithRecording(cases.map(([phrase]) => phrase), names);
  for (const [phrase, expected] of cases) assert.equal(found.has(phrase), expected, phrase);
});

test('the list of recordings is read once; a failed read is asked again and means none meanwhile', async () => {
  mock.method(console, 'error', () => {});
  const asked = [];
  let answer = () => ({ ok: false, status: 500, json: async () => [] });
  const fetchImpl = async (path) => {
    asked.push(path);
    return answer();
  };
  assert.deepEqual([...await recordingNames(fetchImpl)], []);
  answer = () => ({ ok: true, status: 200, json: async () => ['bom_dia_a30cbd54e2', 7, null] });
  assert.deepEqual([...await recordingNames(fetchImpl)], ['bom_dia_a30cbd54e2']);
  assert.deepEqual([...await recordingNames(fetchImpl)], ['bom_dia_a30cbd54e2']);
  assert.deepEqual(asked, [RECORDING_LIST_PATH, RECORDING_LIST_PATH]);
  mock.restoreAll();
});

test('the replay keys: Ctrl+Space plays, Ctrl+Shift+Space plays slowly, nothing else does', () => {
  const cases = [
    [{ key: ' ', ctrlKey: true }, 'play'],
    [{ key: ' ', ctrlKey: true, shiftKey: true }, 'slow'],
    [{ key: ' ' }, null], // a space typed in the answer
    [{ key: ' ', shiftKey: true }, null],
    [{ key: ' ', ctrlKey: true, altKey: true }, null],
    [{ key: ' ', ctrlKey: true, metaKey: true }, null],
    [{ key: 'p', ctrlKey: true }, null],
    [{ key: 'Enter', ctrlKey: true }, null],
    [{ key: 'Unidentified', ctrlKey: true, shiftKey: true }, null],
  ];
  for (const [event, expected] of cases) assert.equal(listenKeyAction(event), expected, JSON.stringify(event));
});

test('once answered: the phrase and the translation in the interface language, else German, else none', () => {
  const cases = [
    [{ de: 'Hallo', en: 'Hello' }, 'en', 'Hello'],
    [{ de: 'Hallo', en: '' }, 'en', 'Hallo'],
    [{ de: 'Hallo' }, 'it', 'Hallo'],
    [{}, 'fr', ''],
    [undefined, 'fr', ''],
  ];
  for (const [item, lang, translation] of cases) {
    assert.deepEqual(answerReveal('Olá', item, lang), { phrase: 'Olá', translation }, JSON.stringify({ item, lang }));
  }
});
