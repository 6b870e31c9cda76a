// The listening exercise in the real program, driven with the real pointer and keyboard: a whole
// session of the deck whose recordings cover only a few of its phrases, a deck without any, its
// due figures, and its statistics tab. Each test starts its own program with an empty data home.

import assert from 'node:assert/strict';
import { readdir, readFile } from 'node:fs/promises';
import { test } from 'node:test';

import { generateCleanFileName } from '../../interface/content/audio/audio-names.js';
import { fillIn } from '../../interface/ui/i18n.js';
import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { launchApp } from './harness.mjs';
import { DeckList, DueFigures, Header, KeyOverview, Stats, Stored, route, startLearner } from './pages.mjs';
import { Listening } from './pages/listening.mjs';

// The program starts in German.
const DE = { ...TRANSLATIONS.de, ...TRANSLATIONS.de };
const PAUSE = '\u23F8';
const readJson = async (relative) => JSON.parse(await readFile(new URL(relative, import.meta.url), 'utf8'));
const FLASHCARDS = '../../interface/data/flashcards/';
const RECORDINGS = new Set((await readdir(new URL('../../interface/data/audio/', import.meta.url)))
  .map((file) => file.replace(/\.mp3$/, '')));
const recorded = (phrase) => RECORDINGS.has(generateCleanFileName(phrase));
const COMPRAS = (await readJson(`${FLASHCARDS}compras.json`)).items;
const COMPRAS_RECORDED = Object.keys(COMPRAS).filter(recorded);
const NOW = Math.floor(Date.now() / 1000);

// Before the answer nothing on the page names the phrase: not the card, not an attribute (the
// player's source included), not the live region, not the window's title.
async function assertNothingGivesAway(listening, phrase) {
  const shown = await listening.exposed();
  const secrets = [phrase, generateCleanFileName(phrase), COMPRAS[phrase].de];
  for (const secret of secrets) {
    for (const [where, text] of [['card', shown.card], ['page', shown.page], ['live region', shown.announced], ['title', shown.title]]) {
      assert.ok(!text.includes(secret), `the ${where} names "${secret}" before the answer: ${text}`);
    }
    const attribute = shown.attributes.find((value) => value.includes(secret));
    assert.equal(attribute, undefined, `an attribute names "${secret}" before the answer`);
  }
  assert.equal(shown.announced, DE['tools.listen.prompt']);
}

test('compras, Hörübung, all: plays at once, replays by button and key, a wrong then right answers, the finished screen', async (t) => {
  const { app, stored } = await startLearner(t);
  const listening = new Listening(app);
  const header = new Header(app);
  assert.equal(COMPRAS_RECORDED.length, 3, 'the deck has recordings for a few of its phrases only');
  assert.ok(Object.keys(COMPRAS).length > COMPRAS_RECORDED.length);
  // Only the phrases with a recording are counted and drawn.
  assert.equal(await listening.study('compras', 'All'), `${DE['page.trainer.all']} (${COMPRAS_RECORDED.length})`);
  assert.equal(await listening.progressLine(), `0 / 3 ${DE['page.trainer.done']}`);
  assert.equal(await listening.label(), DE['tools.listen.prompt']);
  const first = await listening.phrase();
  assert.ok(COMPRAS_RECORDED.includes(first), first);
  assert.equal(await listening.revealed(), null);
  await assertNothingGivesAway(listening, first);
  await listening.waitPlaying(1, 'a new card');
  assert.equal(await listening.playSymbol(), PAUSE);

  await app.screenshot('listening-card-dark');
  // The buttons: ▶ pauses, 🐢 goes on slowly; at the end ▶ shows again.
  await listening.clickPlay();
  await listening.waitPaused('the play button');
  await listening.clickSlow();
  await listening.waitPlaying(0.75, 'the slow button');
  await listening.waitEnded('the slow replay');
  // The keys work from the answer field and type nothing into it.
  await listening.clickLabel();
  await listening.playWithKey();
  await listening.waitPlaying(1, 'Ctrl+Space after a slow replay had ended');
  await listening.playWithKey();
  await listening.waitPaused('Ctrl+Space while it played');
  await listening.slowWithKey();
  await listening.waitPlaying(0.75, 'Ctrl+Shift+Space');
  const field = await listening.field();
  assert.equal(field.value, '');
  assert.equal(field.focused, true, 'the replay keys took the focus out of the field');
  await assertNothingGivesAway(listening, first);

  // The key overview of the card lists both replay keys.
  await listening.clickBesideCard();
  const overview = new KeyOverview(app);
  await overview.openWithKey();
  const rows = (await overview.state()).rows;
  assert.deepEqual(rows.slice(0, 2), [
    [[DE['tools.keys.name_play']], DE['tools.keys.play']],
    [[DE['tools.keys.name_play_slow']], DE['tools.keys.play_slow']],
  ]);
  await overview.closeWith('Escape');

  // A wrong answer: the result marks the phrase, the card shows it with its translation.
  await listening.clickLabel();
  await listening.answerWrong('não sei');
  assert.deepEqual(await listening.result(), { kind: 'wrong', text: `${DE['page.trainer.write_wrong']} ${first}`, bold: first });
  const shown = await listening.revealed();
  assert.equal(shown.phrase, first);
  assert.equal(shown.translation, COMPRAS[first].de);
  await app.screenshot('listening-wrong-dark');
  let records = await stored.wordProgress('listen');
  assert.deepEqual(records, { [first]: { lvl: 0, next: records[first].next } });
  assert.ok(Math.abs(records[first].next - NOW) < 600, JSON.stringify(records));
  assert.deepEqual(await stored.wordProgress('flash'), {}, 'the flip-card progress is untouched');
  assert.deepEqual(await stored.wordProgress('write'), {}, 'the writing progress is untouched');
  const session = await stored.session('compras', 3, 'listen');
  assert.equal(session.cardIds.at(-1), first, 'the phrase answered wrong goes to the end of the card list');
  assert.deepEqual(session.history, []);
  assert.equal(await stored.session('compras', 3, 'write'), null, 'the session is kept under its own mode');
  await listening.nextWithEnter();

  // Right answers, the phrase answered wrong among them, to the end; the second card in the light theme.
  await header.toggleTheme();
  const answered = [];
  while (!(await listening.finished())) {
    const phrase = await listening.phrase();
    await assertNothingGivesAway(listening, phrase);
    if (answered.length === 0) {
      await app.screenshot('listening-card-light');
      // The theme button kept the focus.
      await listening.clickLabel();
    }
    await listening.answerRight();
    assert.deepEqual(await listening.result(), { kind: 'correct', text: DE['page.trainer.write_correct'], bold: null });
    assert.equal((await listening.revealed()).translation, COMPRAS[phrase].de);
    if (answered.length === 0) await app.screenshot('listening-right-light');
    answered.push(phrase);
    await listening.waitForNextCard('a right answer');
  }
  assert.deepEqual([...answered].sort(), [...COMPRAS_RECORDED].sort());
  records = await stored.wordProgress('listen');
  assert.deepEqual(Object.keys(records).sort(), [...COMPRAS_RECORDED].sort());
  for (const phrase of COMPRAS_RECORDED) assert.equal(records[phrase].lvl, 1, phrase);
  assert.equal(await stored.session('compras', 3, 'listen'), null, 'the finished session keeps no record');
});

test('a deck without recordings says so on its mode screen; its other modes are offered as before', async (t) => {
  const { app } = await startLearner(t);
  const listening = new Listening(app);
  const screen = await listening.modeScreen('love');
  assert.deepEqual(screen.buttons, [
    [DE['page.trainer.mode_flash'], false], [DE['page.trainer.mode_write'], false], [DE['tools.listen.mode'], true],
  ]);
  assert.equal(screen.note, DE['tools.listen.none']);
  await app.screenshot('listening-none-dark');
  // Flashcards still lead on.
  await listening.chooseMode('flash');
  assert.match((await listening.setupButtons(4, 'card-count choice'))[3], /\(58\)$/);

  // A deck with recordings offers the mode, with no note.
  await new Header(app).clickLogo();
  const offered = await listening.modeScreen('smalltalk');
  assert.deepEqual(offered.buttons.map(([, disabled]) => disabled), [false, false, false]);
  assert.equal(offered.note, null);
});

test('listening due badges and today\'s line count only phrases with a recording', async (t) => {
  const love = Object.keys((await readJson(`${FLASHCARDS}love.json`)).items);
  const smalltalk = Object.keys((await readJson(`${FLASHCARDS}smalltalk.json`)).items);
  const [a, b] = smalltalk;
  const data = {
    word_progress_listen: {
      [a]: { lvl: 2, next: NOW - 60 }, // due
      [b]: { lvl: 3, next: NOW + 3600 }, // later
      [love[0]]: { lvl: 1, next: NOW - 60 }, // no recording: counted nowhere
    },
  };
  const app = await launchApp();
  t.after(() => app.close());
  await app.startOn({ 'app_data.json': data, 'user_custom.json': [] });
  const due = new DueFigures(app);
  await new DeckList(app).waitForCards();
  const today = await due.waitForToday();
  assert.deepEqual(await due.badges('smalltalk'), { listen: { figure: 1, name: fillIn(DE['tools.due.listen'], { count: 1 }) } });
  assert.deepEqual(await due.badges('love'), {});
  const catalogue = await readJson(`${FLASHCARDS}index.json`);
  const phrases = new Set((await Promise.all(catalogue.decks.map(async ({ file }) => Object.keys((await readJson(`${FLASHCARDS}${file}`)).items ?? {})))).flat());
  // a and b were practised by listening; love's phrase has no recording, so it is new as before.
  assert.equal(today, fillIn(DE['tools.due.today'], { due: 1, new: phrases.size - 2 }));
  await app.screenshot('listening-due-badges-dark');
});

test('the statistics screen has the listening tab, over the phrases with a recording only', async (t) => {
  const [known] = COMPRAS_RECORDED;
  const app = await launchApp();
  t.after(() => app.close());
  await app.startOn({ 'app_data.json': { word_progress_listen: { [known]: { lvl: 5, next: NOW + 86_400 } } }, 'user_custom.json': [] });
  const stats = new Stats(app);
  const flash = await stats.openFromDeckList('compras');
  assert.equal(flash.boxes[0], String(Object.keys(COMPRAS).length));
  assert.deepEqual(flash.tabs.at(-1), [DE['tools.listen.mode'], false]);
  const listen = await stats.chooseTab('listen');
  assert.equal(await route(app.browser), 'stats?deck=compras&mode=listen');
  assert.deepEqual(listen.tabs.map(([, active]) => active), [false, false, true]);
  // Total, due, learned, in progress: three phrases, the two never practised due as new.
  assert.deepEqual(listen.boxes, ['3', '2', '1', '0']);
  assert.deepEqual(listen.counts, ['2', '0', '0', '0', '0', '1']);
  assert.deepEqual(await new Stored(app).wordProgress('flash'), {}, 'the screen changed nothing');
  await app.screenshot('listening-stats-dark');
});

test('at 800×600 a wrong answer to the longest recorded phrase keeps "Nächstes Wort" inside the window', async (t) => {
  const catalogue = await readJson(`${FLASHCARDS}index.json`);
  const items = Object.assign({}, ...(await Promise.all(catalogue.decks.map(async ({ file }) => (await readJson(`${FLASHCARDS}${file}`)).items ?? {}))));
  const size = (phrase) => phrase.length + (items[phrase].de ?? '').length;
  const [phrase] = Object.keys(items).filter(recorded).sort((a, b) => size(b) - size(a));
  const { app } = await startLearner(t);
  const written = await app.invoke('write_data_file', { filename: 'user_custom.json', contents: JSON.stringify([phrase]) });
  assert.ok(written.ok, written.error);
  await app.resizeWindow(800, 600);
  const listening = new Listening(app);
  await listening.study('user_custom', 'All');
  assert.equal(await listening.phrase(), phrase);
  await listening.answerWrong(`${phrase.slice(0, -1)}x`);
  const box = await listening.nextButtonBox();
  await app.screenshot('listening-wrong-800x600');
  assert.ok(box.bottom <= box.windowHeight, `"Nächstes Wort" ends at ${box.bottom} in a window ${box.windowHeight} high ("${phrase}")`);
});
