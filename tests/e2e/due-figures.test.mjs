// Due reviews on the deck list: badges per study mode beside each ring, the line of today's
// figures, and the card-count screen of a deck with nothing due, against seeded progress.

import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';

import { fillIn } from '../../interface/ui/i18n.js';
import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { launchApp } from './harness.mjs';
import { DeckList, DueFigures, Header, Trainer } from './pages.mjs';

const TEXTS = TRANSLATIONS.de;
const readJson = async (relative) => JSON.parse(await readFile(new URL(relative, import.meta.url), 'utf8'));
const FLASHCARDS = '../../interface/data/flashcards/';
const CATALOGUE = await readJson(`${FLASHCARDS}index.json`);
const DECKS = Object.fromEntries(await Promise.all(CATALOGUE.decks.map(async ({ file }) => [
  file.replace('.json', ''), Object.keys((await readJson(`${FLASHCARDS}${file}`)).items ?? {})])));
const SMALLTALK = DECKS.smalltalk;
const NOW = Math.floor(Date.now() / 1000);
const HOUR = 3600;

async function seeded(t, data, customList = []) {
  const app = await launchApp();
  t.after(() => app.close());
  await app.startOn({ 'app_data.json': data, 'user_custom.json': customList });
  return { app, decks: new DeckList(app), due: new DueFigures(app), header: new Header(app), trainer: new Trainer(app) };
}

test('due badges: reviews due now per mode beside the ring, none at 0; today\'s line counts due reviews and untouched phrases', async (t) => {
  const [a, b, c, d, e, f] = SMALLTALK;
  const data = {
    word_progress: {
      [a]: { lvl: 2, next: NOW - HOUR }, // due
      [b]: { lvl: 4, next: NOW - 1 }, // due
      [c]: { lvl: 0, next: NOW - 5 }, // answered wrong: due at once
      [d]: { lvl: 3, next: NOW + HOUR }, // later
    },
    word_progress_write: {
      [a]: { lvl: 1, next: NOW - 60 }, // due
      [e]: { lvl: 5, next: NOW + 14 * 24 * HOUR }, // later
      [f]: { lvl: 1, next: NOW - 60 }, // due
    },
  };
  const { app, decks, due, header } = await seeded(t, data, [a, d]);
  await decks.waitForCards();
  const today = await due.waitForToday();

  assert.deepEqual(await due.badges('smalltalk'), {
    flash: { figure: 3, name: fillIn(TEXTS['tools.due.flash'], { count: 3 }) },
    write: { figure: 2, name: fillIn(TEXTS['tools.due.write'], { count: 2 }) },
  });
  // My Words holds a (due in both modes) and d (due in neither).
  assert.deepEqual(Object.fromEntries(Object.entries(await due.badges('user_custom')).map(([mode, { figure }]) => [mode, figure])), { flash: 1, write: 1 });
  for (const deckId of Object.keys(DECKS).filter((id) => id !== 'smalltalk' && id !== 'user_custom')) {
    const shared = DECKS[deckId].filter((phrase) => [a, b, c, f].includes(phrase));
    if (shared.length === 0) assert.deepEqual(await due.badges(deckId), {}, `${deckId} shows a badge at 0`);
  }
  const touched = new Set([...Object.keys(data.word_progress), ...Object.keys(data.word_progress_write)]);
  const phrases = new Set(Object.values(DECKS).flat());
  assert.equal(today, fillIn(TEXTS['tools.due.today'], { due: 3 + 2, new: phrases.size - touched.size }));

  await app.screenshot('due-badges-dark');
  await header.toggleTheme();
  await app.screenshot('due-badges-light');
});

test('due badges: a fresh start shows none, and today\'s line counts every phrase as new', async (t) => {
  const { decks, due } = await seeded(t, {});
  await decks.waitForCards();
  const phrases = new Set(Object.values(DECKS).flat());
  assert.equal(await due.waitForToday(), fillIn(TEXTS['tools.due.today'], { due: 0, new: phrases.size }));
  for (const deckId of Object.keys(DECKS)) assert.deepEqual(await due.badges(deckId), {}, deckId);
});

test('the card-count screen says when nothing is due in the chosen mode, and only then', async (t) => {
  const later = Object.fromEntries(DECKS.test.map((phrase) => [phrase, { lvl: 3, next: NOW + HOUR }]));
  const { app, decks, due, trainer, header } = await seeded(t, { word_progress: later });
  await decks.openDeck('test');
  await trainer.chooseMode('flash');
  await trainer.setupButtons(4, 'card-count choice');
  assert.equal(await due.countScreenNote(), TEXTS['tools.due.nothing']);
  await app.screenshot('due-note-dark');
  await header.toggleTheme();
  await app.screenshot('due-note-light');

  // In writing mode the same phrases are new: due by the model's rule, so no note.
  await header.clickLogo();
  await decks.openDeck('test');
  await trainer.chooseMode('write');
  await trainer.setupButtons(4, 'card-count choice');
  assert.equal(await due.countScreenNote(), null);
});
