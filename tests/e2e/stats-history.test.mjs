// The answer history under the statistics in the real program: a data home holding an answer
// history and the progress it led to, the statistics opened from the deck list with the real
// pointer, and the calendar and the forecast read through their tables, per study mode; pictures
// in both themes; the tables as a screen reader finds them; a history the host cannot read.

import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { findAll, readAccessibilityTree, startAccessibilityBus } from './atspi.mjs';
import { preferMoreContrast, startLearner, waitFor } from './pages.mjs';
import { StatsHistory } from './pages/stats-history.mjs';

// A fresh program shows German.
const TEXT = TRANSLATIONS.de;
const DAY = 86_400_000;
const COMPUTER = 'laptop-e2e-0001';

const utcDay = (ms) => new Date(ms).toISOString().slice(0, 10);
const seconds = (ms) => Math.floor(ms / 1000);

// The history of a learner on one computer, and the progress it left, graded as the trainer
// grades (right: one level up, due after that level's wait; wrong: level 0, due at once). A
// snapshot from five weeks ago stands for what came before it; the last line is still being
// written when the program reads the file.
function learner(now = Date.now()) {
  const ns = seconds(now);
  const snapshotFlash = {
    'Como está?': { lvl: 2, next: ns - 3 * 86400 },
    'Vai-se andando.': { lvl: 3, next: ns - 2 * 86400 },
    'Há quanto tempo!': { lvl: 4, next: ns + 5 * 86400 },
    'Muito prazer, sou a Ana.': { lvl: 5, next: ns + 29 * 86400 },
    'Chamo-me Pedro.': { lvl: 5, next: ns + 40 * 86400 },
    // Not a smalltalk phrase.
    ser: { lvl: 1, next: ns },
  };
  const snapshotWrite = { 'Como está?': { lvl: 1, next: 0 } };
  const t = {
    snapshot: now - 35 * DAY,
    daily: now - 40 * DAY,
    twoDaysAgo: now - 2 * DAY,
    yesterday: now - DAY,
    today1: now - 4000,
    today2: now - 3000,
    undo: now - 2000,
    otherDeck: now - 1000,
  };
  let s = 0;
  const line = (at, fields) => ({ c: COMPUTER, s: ++s, t: at, ...fields });
  const answer = (at, k, m, ok, lvl, next) => line(at, { e: 'answer', k, m, ok, lvl, next });
  const events = [
    line(t.snapshot, {
      e: 'snapshot',
      progress: { word_progress: snapshotFlash, word_progress_write: snapshotWrite, word_progress_listen: {} },
      words: [],
      order: [],
      daily: { [utcDay(t.daily)]: { flash: { 'Como está?': 5, ser: 2 }, write: { 'Como está?': 1 } } },
    }),
    answer(t.twoDaysAgo, 'Como está?', 'flash', true, 3, seconds(t.twoDaysAgo) + 86400),
    answer(t.yesterday, 'Como estás?', 'flash', false, 0, seconds(t.yesterday)),
    answer(t.yesterday, 'Como está?', 'write', true, 2, seconds(t.yesterday) + 600),
    answer(t.today1, 'Como estás?', 'flash', true, 1, seconds(t.today1) + 60),
    answer(t.today2, 'Estou bem, obrigado. E tu?', 'flash', true, 1, seconds(t.today2) + 60),
    line(t.undo, { e: 'undo', k: 'Estou bem, obrigado. E tu?', m: 'flash', lvl: -1, next: 0 }),
    answer(t.otherDeck, 'ser', 'flash', true, 2, seconds(t.otherDeck) + 600),
  ];
  const unfinished = answer(now, 'Como está?', 'flash', true, 4, ns + 345600);
  const history = `${events.map((event) => JSON.stringify(event)).join('\n')}\n${JSON.stringify(unfinished)}`;
  const data = {
    word_progress: {
      ...snapshotFlash,
      'Como está?': { lvl: 3, next: seconds(t.twoDaysAgo) + 86400 },
      'Como estás?': { lvl: 1, next: seconds(t.today1) + 60 },
      ser: { lvl: 2, next: seconds(t.otherDeck) + 600 },
    },
    word_progress_write: { 'Como está?': { lvl: 2, next: seconds(t.yesterday) + 600 } },
  };
  // Answers per day of the smalltalk phrases, per mode: the undo took one back.
  const answers = {
    flash: [[t.daily, 5], [t.twoDaysAgo, 1], [t.yesterday, 1], [t.today1, 1]],
    write: [[t.daily, 1], [t.yesterday, 1]],
  };
  return { history, data, answers, now };
}

// The calendar's table as the program should fill it: twelve weeks from a Monday, the last
// holding today, no count after today.
function expectedCalendar(answers, now) {
  const perDay = new Map();
  for (const [at, count] of answers) perDay.set(utcDay(at), (perDay.get(utcDay(at)) ?? 0) + count);
  const today = Date.parse(utcDay(now));
  const monday = today - ((new Date(today).getUTCDay() + 6) % 7) * DAY - 11 * 7 * DAY;
  return Array.from({ length: 12 }, (_, week) => Array.from({ length: 7 }, (_, weekday) => {
    const day = monday + (week * 7 + weekday) * DAY;
    return day > today ? '' : String(perDay.get(utcDay(day)) ?? 0);
  }));
}

// Phrases of the deck due per day, today (with the overdue) first, from their records.
function expectedForecast(records, deckPhrases, now) {
  const counts = new Array(30).fill(0);
  const today = Date.parse(utcDay(now));
  for (const [phrase, { next }] of Object.entries(records)) {
    if (!deckPhrases.has(phrase)) continue;
    const index = Math.max(0, (Date.parse(utcDay(next * 1000)) - today) / DAY);
    if (index < 30) counts[index] += 1;
  }
  return counts.map(String);
}

// The smalltalk deck's phrases, as the deck file lists them.
async function smalltalkPhrases() {
  const deck = JSON.parse(await readFile(new URL('../../interface/data/flashcards/smalltalk.json', import.meta.url), 'utf8'));
  return new Set(Object.keys(deck.items ?? deck));
}

// A fresh program started on the data files given as text or bytes, as after an earlier session.
async function startOn(t, files) {
  const learnerApp = await startLearner(t);
  // The first start makes this computer's id and history; the seed replaces them once they are
  // on disk, and is the seed computer's own: the program reads its id from the data directory.
  await learnerApp.browser.waitUntil(
    () => readFile(path.join(learnerApp.app.dataDir, 'history.jsonl'), 'utf8').then((text) => text.endsWith('\n'), () => false),
    { timeout: 15_000, timeoutMsg: 'the first start made no history' },
  );
  const seeded = { 'computer-id': `${COMPUTER}\n`, ...files };
  for (const [name, content] of Object.entries(seeded)) await writeFile(path.join(learnerApp.app.dataDir, name), content);
  await learnerApp.browser.refresh();
  return { ...learnerApp, history: new StatsHistory(learnerApp.app) };
}

function checkShown(shown, { answers, records, deckPhrases, now }) {
  const calendar = expectedCalendar(answers, now);
  assert.equal(shown.calendar.length, 13, 'a header row and twelve weeks');
  assert.equal(shown.calendar[0][0], TEXT['tools.history.week_of']);
  assert.equal(new Set(shown.calendar[0].slice(1)).size, 7, 'seven weekday names');
  assert.deepEqual(shown.calendar.slice(1).map((row) => row.slice(1)), calendar);
  const days = calendar.flat().filter((cell) => cell !== '');
  assert.equal(shown.shades.length, days.length, 'a square per day up to today');
  assert.deepEqual(shown.shades.map((shade) => shade > 0), days.map((cell) => cell !== '0'), 'days with answers are shaded');

  const forecast = expectedForecast(records, deckPhrases, now);
  assert.equal(shown.forecast.length, 31);
  assert.deepEqual(shown.forecast[0], [TEXT['tools.history.day'], TEXT['tools.history.due']]);
  assert.equal(shown.forecast[1][0], TEXT['tools.history.today_overdue']);
  assert.deepEqual(shown.forecast.slice(1).map((row) => row[1]), forecast);
  assert.equal(shown.bars, forecast.filter((count) => count !== '0').length, 'a bar per day with phrases due');
}

test('the calendar and the forecast show the history and the records of the deck and mode on view', async (t) => {
  const seed = learner();
  const { stats, history, header, app } = await startOn(t, { 'history.jsonl': seed.history, 'app_data.json': JSON.stringify(seed.data) });
  const deckPhrases = await smalltalkPhrases();

  await stats.openFromDeckList('smalltalk');
  const flash = await history.shown();
  assert.equal(flash.name, TEXT['tools.history.section']);
  assert.deepEqual(flash.headings, [TEXT['tools.history.calendar_title'], TEXT['tools.history.forecast_title']]);
  assert.deepEqual([flash.calendarName, flash.forecastName], flash.headings, 'each table is named by its heading');
  assert.ok(flash.picturesHidden && flash.tablesHidden, 'the pictures are for the eyes, the tables for assistive technology');
  assert.equal(flash.unreadable, null);
  checkShown(flash, { answers: seed.answers.flash, records: seed.data.word_progress, deckPhrases, now: seed.now });

  await history.scrollToIt();
  const firstTheme = await header.theme();
  await app.screenshot(`stats-history-${firstTheme}`);
  await header.toggleTheme();
  await history.scrollToIt();
  await app.screenshot(`stats-history-${await header.theme()}`);
  await preferMoreContrast(app);
  await app.screenshot(`stats-history-${await header.theme()}-more-contrast`);
  await header.toggleTheme();
  await history.scrollToIt();
  await app.screenshot(`stats-history-${await header.theme()}-more-contrast`);

  await stats.chooseTab('write');
  const write = await history.shown();
  checkShown(write, { answers: seed.answers.write, records: seed.data.word_progress_write, deckPhrases, now: seed.now });
});

test('a screen reader finds both tables, named by their headings, and nothing of the pictures', async (t) => {
  const bus = await startAccessibilityBus();
  t.after(() => bus.stop());
  const seed = learner();
  const { stats, history, browser } = await startOn(t, { 'history.jsonl': seed.history, 'app_data.json': JSON.stringify(seed.data) });
  await stats.openFromDeckList('smalltalk');
  const shown = await history.shown();
  const cellTexts = (table) => findAll(table, (node) => node.role === 'table row')
    .map((row) => (row.children ?? []).map((cell) => cell.text ?? ''));
  let tree;
  await waitFor(browser, async () => {
    tree = await readAccessibilityTree();
    return findAll(tree, (node) => node.role === 'table').length === 2;
  }, 'the history\'s tables did not reach the accessibility tree');
  const tables = findAll(tree, (node) => node.role === 'table');
  assert.deepEqual(tables.map((table) => table.name), shown.headings);
  assert.deepEqual(tables.map(cellTexts), [shown.calendar, shown.forecast], 'the tree holds what the tables hold');
  // The pictures' texts (a square's or a bar's title, an axis label) are not read a second time.
  const dayTitle = TEXT['tools.history.day_answers'].split('{')[0];
  assert.deepEqual(findAll(tree, (node) => `${node.name ?? ''} ${node.text ?? ''}`.includes(dayTitle)), []);
  assert.deepEqual(findAll(tree, (node) => node.role === 'image' && node.name === ''), []);
});

test('a history the host cannot read: the figures and the forecast still show, and a line says so', async (t) => {
  const seed = learner();
  // A byte that is not UTF-8: the host refuses the whole file.
  const broken = Buffer.concat([Buffer.from(seed.history.split('\n')[0]), Buffer.from([0x0a, 0xff, 0x0a])]);
  const { stats, history } = await startOn(t, { 'history.jsonl': broken, 'app_data.json': JSON.stringify(seed.data) });
  const figures = await stats.openFromDeckList('smalltalk');
  assert.equal(figures.boxes[0], '50');
  const shown = await history.shown();
  assert.equal(shown.unreadable, TEXT['tools.history.unreadable']);
  assert.equal(shown.calendar, null);
  assert.deepEqual(shown.forecast.slice(1).map((row) => row[1]), expectedForecast(seed.data.word_progress, await smalltalkPhrases(), seed.now));
});
