// "Review N due": a session of the deck's answered phrases whose time has come, longest overdue
// first, up to the count chosen; new phrases and phrases not yet due stay out.

import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';

import { fillIn } from '../../interface/ui/i18n.js';
import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { startLearner } from './pages.mjs';
import { DueReview } from './pages/due-review.mjs';

const TEXTS = TRANSLATIONS.de;
const readJson = async (relative) => JSON.parse(await readFile(new URL(relative, import.meta.url), 'utf8'));
const SMALLTALK = Object.keys((await readJson('../../interface/data/flashcards/smalltalk.json')).items);
const LOVE = Object.keys((await readJson('../../interface/data/flashcards/love.json')).items);
const NOW = Math.floor(Date.now() / 1000);

// Twelve due reviews, overdue by different times in an order unlike the deck's; three answered
// phrases not due until tomorrow; the rest never answered.
const DUE = SMALLTALK.slice(5, 17);
const OVERDUE_MINUTES = [7, 3, 11, 1, 9, 12, 2, 8, 5, 10, 4, 6];
const LATER = SMALLTALK.slice(0, 3);
const PROGRESS = {
  ...Object.fromEntries(DUE.map((phrase, index) => [phrase, { lvl: 2, next: NOW - OVERDUE_MINUTES[index] * 60 }])),
  ...Object.fromEntries(LATER.map((phrase) => [phrase, { lvl: 3, next: NOW + 86_400 }])),
};
const BY_OVERDUE = DUE.map((phrase, index) => [phrase, OVERDUE_MINUTES[index]]).sort((a, b) => b[1] - a[1]).map(([phrase]) => phrase);

test('"Review 12 due" draws exactly the 10 longest overdue reviews when 10 are chosen, and keeps no session record', async (t) => {
  const { app, trainer, decks, stored } = await startLearner(t);
  const review = new DueReview(app);
  await app.startOn({ 'app_data.json': { word_progress: PROGRESS } });
  await decks.openDeck('smalltalk');
  await trainer.chooseMode('flash');
  assert.equal(await review.waitForButton(), fillIn(TEXTS['tools.review.button'], { count: DUE.length }));
  await app.screenshot('due-review-offer');
  const counts = await review.open();
  assert.equal(counts.length, 2, `the review offers ${counts}`);
  assert.equal(counts[0], '10');
  assert.match(counts[1], /\(12\)$/);
  await review.choose(0);
  assert.deepEqual(await review.sessionPhrases(), BY_OVERDUE.slice(0, 10));

  await trainer.waitForCard();
  const shown = [];
  for (let answered = 0; answered < 10; answered += 1) {
    shown.push(await trainer.backText());
    await trainer.flipAndAnswerRight();
  }
  await trainer.waitForFinished();
  assert.deepEqual(new Set(shown.map((text) => text.trim())), new Set(BY_OVERDUE.slice(0, 10)), 'the review showed other phrases');
  assert.equal(await stored.session('smalltalk', 10), null, 'the review left a session record in place of the ordinary one');
});

test('a deck with no due reviews offers none, though it has new phrases', async (t) => {
  const { app, trainer, decks } = await startLearner(t);
  const review = new DueReview(app);
  await app.startOn({ 'app_data.json': { word_progress: Object.fromEntries(LATER.map((phrase) => [phrase, PROGRESS[phrase]])) } });
  await decks.openDeck('smalltalk');
  await trainer.chooseMode('flash');
  assert.equal(await review.button(), null);
});

test('"Review N due" beside today\'s figures reviews the due phrases of every deck, longest overdue first', async (t) => {
  const { app, trainer, decks, due } = await startLearner(t);
  const review = new DueReview(app);
  // Due in two decks, interleaved by how long they are overdue; one phrase of each not due yet.
  const loveDue = LOVE.filter((phrase) => !SMALLTALK.includes(phrase)).slice(0, 3);
  const seeded = {
    [SMALLTALK[0]]: { lvl: 1, next: NOW - 300 }, [loveDue[0]]: { lvl: 1, next: NOW - 600 },
    [SMALLTALK[1]]: { lvl: 2, next: NOW - 60 }, [loveDue[1]]: { lvl: 2, next: NOW - 120 },
    [loveDue[2]]: { lvl: 1, next: NOW - 900 },
    [SMALLTALK[2]]: { lvl: 3, next: NOW + 3600 },
  };
  const expected = [loveDue[2], loveDue[0], SMALLTALK[0], loveDue[1], SMALLTALK[1]];
  await app.startOn({ 'app_data.json': { word_progress: seeded } });
  await decks.waitForCards();
  await due.waitForToday();
  assert.equal(await review.waitForReviewOfAll(), fillIn(TEXTS['tools.review.button'], { count: expected.length }));
  await app.screenshot('due-review-all-offer');
  await review.openReviewOfAll();
  await trainer.chooseMode('flash');
  const counts = await review.counts();
  assert.equal(counts.length, 1, `the review of 5 offers ${counts}`);
  await review.choose(0);
  assert.deepEqual(await review.sessionPhrases(), expected);
});
