// The deck list in the real program, driven with the real pointer and keyboard: order arrows and
// their saving, mastery rings, titles and descriptions, the buttons to the trainer and the
// statistics, the interface language, and catalogues that fail. Each test starts its own program
// with an empty data home.

import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';

import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { dataFileWrites, standInFetch, watchConsoleErrors, watchDataFileWrites, withPageModule } from './harness.mjs';
import { DeckList, colours, route, startLearner, unreadable, waitForStillness } from './pages.mjs';

const FRESH_ORDER = ['user_custom', 'smalltalk', 'eu_pt_check', 'a1', 'test', 'compras', 'love'];
const CATALOGUE = JSON.parse(await readFile(new URL('../../interface/data/flashcards/index.json', import.meta.url), 'utf8'));

async function start(t) {
  const learner = await startLearner(t);
  assert.deepEqual(await learner.decks.deckIds(FRESH_ORDER.length), FRESH_ORDER);
  return learner;
}

async function writeDataFile(app, filename, value) {
  const written = await app.invoke('write_data_file', { filename, contents: JSON.stringify(value) });
  assert.ok(written.ok, written.error);
}

async function storedOrder(app) {
  const answer = await app.invoke('read_data_file', { filename: 'app_data.json' });
  return answer.ok ? JSON.parse(answer.value).vb_deck_order ?? null : null;
}

const orderRecord = (ids) => Object.fromEntries(ids.map((id, position) => [id, position]));

test('fresh order; dimmed arrows save nothing; a move persists across a restart', async (t) => {
  const { app, decks } = await start(t);
  const arrows = await decks.arrows();
  assert.deepEqual(arrows.user_custom, [null, null], 'My Words has no arrows');
  assert.deepEqual(arrows.smalltalk, ['0.3', '1']);
  assert.deepEqual(arrows.love, ['1', '0.3']);

  // Store operations run in turn, so a save by a dimmed arrow would be posted before the save of
  // the real move that follows.
  await watchDataFileWrites(app);
  await decks.clickArrow('smalltalk', 'up');
  await decks.clickArrow('love', 'down');
  assert.deepEqual(await decks.deckIds(), FRESH_ORDER);
  const moved = await decks.move('a1', 'up');
  assert.deepEqual(moved, ['user_custom', 'smalltalk', 'a1', 'eu_pt_check', 'test', 'compras', 'love']);
  await app.browser.waitUntil(async () => (await storedOrder(app)) !== null, { timeoutMsg: 'the move was not stored' });
  assert.equal((await dataFileWrites(app)).length, 1, 'dimmed arrows store nothing');
  assert.deepEqual(await storedOrder(app), orderRecord(moved));
  await app.screenshot('deck-list-moved');

  const again = await app.restart();
  t.after(() => again.close());
  assert.deepEqual(await new DeckList(again).deckIds(FRESH_ORDER.length), moved);
});

test('the ring counts flash records only: 100 % while write records are low; My Words its own phrases', async (t) => {
  const { app, decks } = await start(t);
  await writeDataFile(app, 'app_data.json', {
    word_progress: { ser: { lvl: 5, next: 1 }, sou: { lvl: 9, next: 1 }, 'A conta, por favor.': { lvl: 5, next: 1 } },
    word_progress_write: { ser: { lvl: 0, next: 0 }, sou: { lvl: 1, next: 0 } },
  });
  await decks.revisit();
  await decks.waitForRedraw('coming back to the list');
  const shown = await decks.rings();
  assert.deepEqual(shown.test, ['100%', '97.4 97.4']);
  assert.deepEqual(shown.a1, ['0%', '0.0 97.4']);
  // One learned phrase shared by both decks: 1 of 50 and 1 of 51 both round to 2 %.
  assert.deepEqual([shown.smalltalk[0], shown.compras[0]], ['2%', '2%']);
  assert.deepEqual(shown.user_custom, ['0%', '0.0 97.4'], 'an empty word list shows 0 %');

  // My Words counts the records of the learner's phrases only.
  await writeDataFile(app, 'user_custom.json', ['ser', 'Olá']);
  await decks.revisit();
  await decks.waitForRedraw('coming back to the list');
  assert.deepEqual((await decks.rings()).user_custom, ['50%', '48.7 97.4']);

  const geometry = await app.browser.execute(() => {
    const ring = document.querySelector('.deck-card[data-deck-id="test"] .progress-ring');
    const circle = (c) => ['cx', 'cy', 'r', 'stroke-width', 'fill', 'stroke-linecap', 'transform']
      .map((name) => c.getAttribute(name));
    return [ring.getAttribute('width'), ring.getAttribute('height'), ...[...ring.querySelectorAll('circle')].map(
      (c) => [c.getAttribute('class'), ...circle(c)])];
  });
  assert.deepEqual(geometry, ['36', '36',
    ['progress-bg', '18', '18', '15.5', '3', 'none', null, null],
    ['progress-fg', '18', '18', '15.5', '3', 'none', 'round', 'rotate(-90 18 18)']]);
});

test('titles are text, blank info has no button, a broken deck keeps its catalogue title', async (t) => {
  const { app, decks } = await start(t);
  // Two extra catalogue entries: a deck with markup in its title and a blank description, and
  // one whose file does not exist.
  await standInFetch(app, {
    'data/flashcards/index.json': { json: { ...CATALOGUE, decks: [...CATALOGUE.decks,
      { file: 'odd.json', title: 'Odd' }, { file: 'gone.json', title: 'Gone & <i>lost</i>' }] } },
    'data/flashcards/odd.json': { json: { _metadata: { titles: { de: 'Tom & <b>Jerry</b>' }, sort: 2, info: { de: '   ' } }, items: { x: {} } } },
  });
  await decks.revisit();
  // No saved order: "odd" ranks by its sort value 2, the missing deck by 999.
  assert.deepEqual(await decks.deckIds(FRESH_ORDER.length + 2),
    ['user_custom', 'smalltalk', 'eu_pt_check', 'odd', 'a1', 'test', 'compras', 'love', 'gone']);
  assert.equal((await decks.rings()).gone[0], '0%');
  const cards = await decks.cards();
  assert.deepEqual(cards.odd, { title: 'Tom & <b>Jerry</b>', elements: 0, info: false, custom: false });
  assert.deepEqual(cards.gone, { title: 'Gone & <i>lost</i>', elements: 0, info: false, custom: false });
  assert.equal(cards.love.info, true);
});

test('the description shows formatted text and closes on Escape, the cross and the backdrop', async (t) => {
  const { app, decks } = await start(t);
  await decks.openInfo('love');
  assert.equal(await decks.infoCount(), 1);
  assert.ok(await app.browser.execute(() => document.querySelectorAll('.deck-info-content li strong').length >= 5));
  await app.screenshot('deck-info-popup');

  // The backdrop keeps the pointer from the list; a learner moving with Tab can still reach
  // another description button and press Enter on it.
  await app.browser.execute(() => {
    document.querySelector('.deck-info-popup').__e2eSeen = true;
    document.querySelector('.deck-card[data-deck-id="compras"] .info-btn').focus();
  });
  await app.pressKey('Return');
  await app.browser.waitUntil(() => app.browser.execute(() => {
    const popup = document.querySelector('.deck-info-popup');
    return Boolean(popup) && !popup.__e2eSeen;
  }), { timeoutMsg: 'Enter on a second description button did not open its description' });
  assert.equal(await decks.infoCount(), 1, 'a second description replaces the first');

  await decks.clickInsideInfo();
  assert.equal(await decks.infoCount(), 1, 'a click inside the box keeps it');
  await decks.closeInfoWithEscape();

  await decks.openInfo('love');
  await decks.closeInfoByCross();
  await decks.openInfo('love');
  await decks.closeInfoByBackdrop();
  await decks.openInfo('love');
  await decks.closeInfoWithEscape();
  assert.equal(await decks.infoCount(), 0, 'Escape still closes after other ways of closing');
});

test('the title opens the trainer on the deck, the statistics button its statistics', async (t) => {
  const { app, decks, header } = await start(t);
  await decks.openDeck('a1');
  assert.equal(await route(app.browser), 'trainer?deck=a1');
  await header.clickLogo();
  await decks.openStats('user_custom');
  assert.equal(await route(app.browser), 'stats?deck=user_custom');
});

test('the empty-folder hint is markup in every language', async (t) => {
  const { app, decks, header } = await start(t);
  // The catalogue out of reach.
  await standInFetch(app, { 'data/flashcards/index.json': { offline: true } });
  for (const lang of ['en', 'fr', 'it', 'de']) {
    await header.chooseLanguage(lang);
    const hint = TRANSLATIONS[lang]['page.decks.empty_hint'];
    await app.browser.waitUntil(async () => (await decks.lineMarkup()) === hint,
      { timeoutMsg: `no ${lang} hint; the list shows ${await decks.lineMarkup()}` });
    assert.match(hint, /<code>data\/flashcards\/<\/code>/);
    assert.equal(await app.browser.execute(() => document.querySelectorAll('#deck-list .no-decks code').length), 1, lang);
  }
});

test('two drawings in a row append the cards once', async (t) => {
  const { app, decks } = await start(t);
  await withPageModule(app, 'deck-list.js', (deckList) => Promise.all([deckList.loadDeckList(), deckList.loadDeckList()]));
  assert.deepEqual(await decks.deckIds(), FRESH_ORDER);
});

test('titles and heading follow the interface language, and read well in both themes', async (t) => {
  const { app, decks, header } = await start(t);
  const expected = {
    en: ['Flashcard Collections', 'My Words', 'A1 Vocabulary (Extended)'],
    de: ['Karteikarten Sammlungen', 'Meine Wörter', 'A1 Wortschatz (Erweitert)'],
    fr: ['Mes Paquets', 'Mes Mots', 'Vocabulaire A1 (Étendu)'],
    it: ['I Miei Mazzi', 'Le Mie Parole', 'Vocabolario A1 (Esteso)'],
  };
  const backgrounds = {};
  for (const theme of ['dark', 'light']) {
    assert.equal(await header.theme(), theme);
    for (const [lang, [heading, custom, a1]] of Object.entries(expected)) {
      if ((await header.language()) !== lang) {
        await decks.markCards();
        await header.chooseLanguage(lang);
        await decks.waitForRedraw(`choosing ${lang}`);
      }
      const cards = await decks.cards();
      assert.deepEqual([await decks.heading(), cards.user_custom.title, cards.a1.title], [heading, custom, a1], lang);
      assert.equal((await decks.deckIds()).length, FRESH_ORDER.length);
      await app.screenshot(`deck-list-${theme}-${lang}`);
    }
    const seen = await colours(app.browser, ['#decks-title', '.deck-card:not(.deck-card-custom) .deck-title']);
    backgrounds[theme] = seen.page;
    assert.deepEqual(unreadable(seen), [], `the ${theme} theme`);
    const accents = await colours(app.browser, ['.deck-card-custom .deck-title', '.deck-card .progress-label']);
    await t.test(`the accent texts of the list read well in the ${theme} theme`, {
      todo: theme === 'light' && 'My Words\' orange title and the ring labels fall short of 4.5:1 in the light theme',
    }, () => assert.deepEqual(unreadable(accents), []));
    if (theme === 'dark') {
      await header.toggleTheme();
      await waitForStillness(app.browser, 'the theme change');
    }
  }
  assert.notEqual(backgrounds.dark, backgrounds.light, 'the themes differ in their page colour');
});

test('tooltips: arrows keep their fixed texts, buttons take their translations as text', async (t) => {
  const { app, decks } = await start(t);
  // A translation with quotes must reach the tooltip whole.
  const expected = await withPageModule(app, 'i18n.js', ({ TRANSLATIONS: tables, getLang }) => {
    tables[getLang()]['page.decks.stats_btn'] = 'Stats "all" & <more>';
    return { info: tables[getLang()]['page.decks.info_btn'], stats: 'Stats "all" & <more>' };
  });
  await decks.revisit();
  await decks.waitForRedraw('coming back to the list');
  const tooltips = await app.browser.execute(() => {
    const card = document.querySelector('.deck-card[data-deck-id="love"]');
    return ['.sort-up', '.sort-down', '.info-btn', '.stats-btn'].map((s) => card.querySelector(s).getAttribute('title'));
  });
  assert.deepEqual(tooltips, ['Nach oben', 'Nach unten', expected.info, expected.stats]);
});

test('saving the order fails: the card stays moved for this visit, the next drawing shows the stored order', async (t) => {
  const { app, decks } = await start(t);
  const stored = await decks.move('a1', 'up');
  await app.browser.waitUntil(async () => (await storedOrder(app)) !== null, { timeoutMsg: 'the move was not stored' });
  const documentBefore = await app.invoke('read_data_file', { filename: 'app_data.json' });

  const errors = await watchConsoleErrors(app);
  await watchDataFileWrites(app, { error: 'write: disk full' });
  const onScreen = await decks.move('love', 'up');
  assert.match(await errors.reported(/^moveDeck failed/), /^moveDeck failed: .*disk full/);
  assert.deepEqual(onScreen.slice(-2), ['love', 'compras'], 'the card stays where it was moved');
  assert.deepEqual(await decks.deckIds(), onScreen);
  const arrows = await decks.arrows();
  assert.deepEqual([arrows.love[1], arrows.compras[1]], ['1', '0.3'], 'the arrows follow the move');
  assert.deepEqual(await app.invoke('read_data_file', { filename: 'app_data.json' }), documentBefore, 'nothing is stored');

  await decks.revisit();
  await decks.waitForRedraw('coming back to the list');
  assert.deepEqual(await decks.deckIds(), stored);
});

test('a catalogue that is not JSON leaves the list as it was', async (t) => {
  const { app, decks } = await start(t);
  await decks.markCards();
  await standInFetch(app, { 'data/flashcards/index.json': { text: '<html>not a catalogue</html>' } });
  const outcome = await withPageModule(app, 'deck-list.js',
    (deckList) => deckList.loadDeckList().then(() => 'drawn', () => 'refused'));
  assert.equal(outcome, 'refused');
  assert.deepEqual(await decks.deckIds(), FRESH_ORDER);
  assert.ok(await app.browser.execute(() => [...document.querySelectorAll('#deck-list .deck-card')].every((card) => card.__e2eSeen)),
    'the cards on screen are those drawn before');
});

test('a catalogue the host does not have: no decks found', async (t) => {
  const { app, decks } = await start(t);
  await standInFetch(app, { 'data/flashcards/index.json': { text: '', status: 404 } });
  await decks.revisit();
  const expected = TRANSLATIONS.de['page.decks.empty'];
  await app.browser.waitUntil(async () => (await decks.lineMarkup()) === expected,
    { timeoutMsg: `the list shows ${await decks.lineMarkup()}` });
  assert.equal(await app.browser.execute(() => document.querySelectorAll('#deck-list > *').length), 1);
});
