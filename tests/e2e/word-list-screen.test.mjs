// The My Words list screen: reached from the My Words card, it lists the saved phrases with
// their translation, finds them with its search field and takes them off the list.

import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';

import { fillIn } from '../../interface/ui/i18n.js';
import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { launchApp } from './harness.mjs';
import { DeckList, Header, Stored, Trainer, WordListScreen } from './pages.mjs';

const TEXTS = TRANSLATIONS.de;
const readJson = async (relative) => JSON.parse(await readFile(new URL(relative, import.meta.url), 'utf8'));
const SMALLTALK = (await readJson('../../interface/data/flashcards/smalltalk.json')).items;
const PHRASES = Object.keys(SMALLTALK);
const NOW = Math.floor(Date.now() / 1000);

async function seeded(t, customList, data = {}) {
  const app = await launchApp();
  t.after(() => app.close());
  await app.startOn({ 'app_data.json': data, 'user_custom.json': customList });
  const screens = { app, decks: new DeckList(app), words: new WordListScreen(app), stored: new Stored(app), header: new Header(app), trainer: new Trainer(app) };
  await screens.decks.waitForCards();
  await screens.words.openFromDeckList();
  return screens;
}

test('My Words list: the saved phrases in list order with their German translation; the search narrows them', async (t) => {
  const saved = [PHRASES[3], PHRASES[0], PHRASES[7]];
  const { app, words, header } = await seeded(t, saved);
  let shown = await words.shown();
  assert.equal(shown.title, TEXTS['tools.words.title']);
  assert.equal(shown.searchName, TEXTS['tools.words.search']);
  assert.equal(shown.count, fillIn(TEXTS['tools.words.count'], { count: 3 }));
  assert.deepEqual(shown.rows, saved.map((phrase) => [phrase, SMALLTALK[phrase].de, fillIn(TEXTS['tools.words.remove'], { phrase })]));
  await app.screenshot('word-list-dark');
  await header.toggleTheme();
  await app.screenshot('word-list-light');

  // A word of the second phrase, typed without its accents and in capitals, finds it.
  const word = PHRASES[0].split(/\s+/).find((part) => part.replace(/[^\p{L}]/gu, '').length >= 3).replace(/[^\p{L}]/gu, '');
  const plain = word.normalize('NFD').replace(/\p{Mn}/gu, '').toUpperCase();
  await words.search(plain);
  shown = await words.shown();
  assert.ok(shown.rows.some(([phrase]) => phrase === PHRASES[0]), `"${plain}" did not find "${PHRASES[0]}"`);
  for (const [phrase] of shown.rows) assert.ok(phrase.normalize('NFD').replace(/\p{Mn}/gu, '').toUpperCase().includes(plain) || SMALLTALK[phrase].de.toUpperCase().includes(plain));
  await words.search('qqqq');
  assert.deepEqual((await words.shown()).rows, []);
  assert.equal((await words.shown()).count, TEXTS['tools.words.no_match']);
});

test('My Words list: removing by click and by keyboard takes the phrase off the stored list and keeps its progress; the deck then has fewer cards', async (t) => {
  const saved = [PHRASES[1], PHRASES[2], PHRASES[5]];
  const progress = { [PHRASES[2]]: { lvl: 3, next: NOW + 3600 } };
  const { app, words, stored, header, decks, trainer } = await seeded(t, saved, { word_progress: progress });
  await words.removeByClick(PHRASES[2]);
  assert.deepEqual(await stored.customList(), [PHRASES[1], PHRASES[5]]);
  assert.deepEqual(await stored.wordProgress('flash'), progress, 'removing changed a level');
  // The focus went to the next row's button: Enter removes that phrase too.
  assert.equal((await words.shown()).focused, PHRASES[5]);
  assert.equal(await words.removeFocusedWithEnter(), PHRASES[5]);
  assert.deepEqual(await stored.customList(), [PHRASES[1]]);
  assert.deepEqual((await words.shown()).rows.map(([phrase]) => phrase), [PHRASES[1]]);

  await app.click('#words-content .words-back');
  await decks.waitForCards();
  await decks.openDeck('user_custom');
  await trainer.chooseMode('flash');
  assert.equal((await trainer.setupButtons(4, 'card-count choice'))[3].endsWith('(1)'), true);

  await header.clickLogo();
  await words.openFromDeckList();
  await words.removeByClick(PHRASES[1]);
  assert.equal((await words.shown()).count, TEXTS['tools.words.empty']);
  assert.deepEqual(await stored.customList(), []);
});
