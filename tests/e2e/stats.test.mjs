// The statistics screen in the real program, driven with the real pointer: figures per study mode
// from the stored records, the tabs, the study and back buttons, My Words, a missing deck, and
// quick tab switches. Each test starts its own program and writes the data files it needs.

import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';

import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { fetchConsumed, fetchHeld, releaseFetch, standInFetch } from './harness.mjs';
import { Stored, colours, route, startLearner, unreadable, visit, waitForStillness } from './pages.mjs';

// A fresh program shows German.
const TEXT = TRANSLATIONS.de;
const TOOL_TEXT = TRANSLATIONS.de;
const nowSeconds = () => Math.floor(Date.now() / 1000);

// Records for a few smalltalk phrases, plus one for a phrase of another deck that the smalltalk
// figures must not count. Made afresh for each test: one record falls due a minute on.
function records(now = nowSeconds()) {
  return {
    word_progress: {
      'Como está?': { lvl: 7, next: now + 1209600 },
      'Como estás?': { lvl: 1, next: now + 60 },
      'Estou bem, obrigado. E tu?': { lvl: 0, next: now },
      'Vai-se andando.': { lvl: 3, next: 1 },
      ser: { lvl: 5, next: now + 1209600 },
    },
    word_progress_write: {
      'Como está?': { lvl: 2, next: now + 600 },
      'Há quanto tempo!': { lvl: 5, next: now + 1209600 },
    },
  };
}

// smalltalk has 50 phrases, all new in the deck file.
const SMALLTALK_FLASH = { boxes: ['50', '48', '1', '2'], counts: ['47', '1', '0', '1', '0', '1'] };
const SMALLTALK_WRITE = { boxes: ['50', '48', '1', '1'], counts: ['48', '0', '1', '0', '0', '1'] };

// A fresh program with the data files `data` and `customList`; closed when the test ends.
async function start(t, data = records(), customList = []) {
  const learner = await startLearner(t);
  await writeFiles(learner.app, data, customList);
  return learner;
}

async function writeFiles(app, data, customList) {
  for (const [filename, value] of [['app_data.json', data], ['user_custom.json', customList]]) {
    const written = await app.invoke('write_data_file', { filename, contents: JSON.stringify(value) });
    assert.ok(written.ok, written.error);
  }
}

test('shows the figures of each mode, tab by tab, and changes nothing', async (t) => {
  const data = records();
  const { app, stats } = await start(t, data);
  const flash = await stats.openFromDeckList('smalltalk');
  assert.equal(await route(app.browser), 'stats?deck=smalltalk');
  assert.equal(flash.title, 'Smalltalk Phrasen');
  assert.deepEqual(flash.tabs, [[TEXT['page.trainer.mode_flash'], true], [TEXT['page.trainer.mode_write'], false],
    [TOOL_TEXT['tools.listen.mode'], false]]);
  assert.deepEqual(flash.labels, ['total', 'due', 'learned', 'in_progress'].map((key) => TEXT[`page.stats.${key}`]));
  assert.deepEqual(flash.boxClasses, ['stat-box', 'stat-box due', 'stat-box learned', 'stat-box learning']);
  assert.deepEqual(flash.barLabels, ['new', '1min', '10min', '1day', '4days', 'mastered']
    .map((key) => TEXT[`page.stats.level_${key}`]));
  assert.deepEqual({ boxes: flash.boxes, counts: flash.counts }, SMALLTALK_FLASH);
  assert.deepEqual(flash.widths, [94, 2, 0, 2, 0, 2]);
  assert.equal(new Set(flash.fills).size, 6, 'each level has its own colour');

  const write = await stats.chooseTab('write');
  assert.equal(await route(app.browser), 'stats?deck=smalltalk&mode=write');
  assert.deepEqual(write.tabs.map(([, active]) => active), [false, true, false]);
  assert.deepEqual({ boxes: write.boxes, counts: write.counts }, SMALLTALK_WRITE);

  const again = await stats.chooseTab('flash');
  assert.equal(await route(app.browser), 'stats?deck=smalltalk&mode=flash');
  assert.deepEqual(again.tabs.map(([, active]) => active), [true, false, false]);
  assert.deepEqual(again.boxes, SMALLTALK_FLASH.boxes);

  const stored = await app.invoke('read_data_file', { filename: 'app_data.json' });
  assert.deepEqual(JSON.parse(stored.value), data, 'the screen only reads');
});

test('a deck never studied in writing shows its file values on the write tab', async (t) => {
  const now = nowSeconds();
  const { stats } = await start(t, { word_progress: { 'Vou apanhar o comboio na Gare do Oriente.': { lvl: 6, next: now + 999 } } });
  await stats.openFromDeckList('eu_pt_check');
  const write = await stats.chooseTab('write');
  // The deck file gives one phrase a due time of its own.
  const deckFile = JSON.parse(await readFile(new URL('../../interface/data/flashcards/eu_pt_check.json', import.meta.url), 'utf8'));
  const items = Object.values(deckFile.items);
  const due = items.filter((item) => (item.next ?? 0) <= now).length;
  assert.deepEqual(write.boxes, [String(items.length), String(due), '0', '0']);
  assert.equal(write.counts[0], String(items.length));
});

test('another mode value shows flash figures, lights no tab and is passed on to the trainer', async (t) => {
  const { app, stats } = await start(t);
  const other = await stats.openAddress('stats?deck=smalltalk&mode=other');
  assert.deepEqual(other.tabs.map(([, active]) => active), [false, false, false]);
  assert.deepEqual({ boxes: other.boxes, counts: other.counts }, SMALLTALK_FLASH);
  assert.equal(other.study, TEXT['page.stats.learn_now']);
  await stats.study();
  assert.equal(await route(app.browser), 'trainer?deck=smalltalk&mode=other');
});

test('the study button opens the trainer in the shown mode; the back button the deck list', async (t) => {
  const { app, stats, header } = await start(t);
  await stats.openFromDeckList('smalltalk');
  await stats.chooseTab('write');
  await stats.study();
  assert.equal(await route(app.browser), 'trainer?deck=smalltalk&mode=write');

  await header.clickLogo();
  const shown = await stats.openFromDeckList('smalltalk');
  assert.equal(shown.back, '\u2039');
  await stats.back();
  assert.equal(await route(app.browser), '');
  assert.equal(await stats.isShown(), false);
});

test('My Words counts only the listed phrases that some deck holds', async (t) => {
  const { app, stats, header } = await start(t, records(), ['Como está?', 'ser', 'Isto não está em baralho nenhum', 'Há quanto tempo!']);
  const flash = await stats.openFromDeckList('user_custom');
  assert.equal(flash.title, 'Meine Wörter');
  assert.deepEqual(flash.boxes, ['3', '1', '2', '0']);
  assert.deepEqual(flash.counts, ['1', '0', '0', '0', '0', '2']);
  // Unrounded: a third of the track is not 33 %.
  assert.ok(Math.abs(flash.widths[0] - 100 / 3) < 0.01 && flash.widths[0] !== 33, `width ${flash.widths[0]}`);

  await writeFiles(app, records(), []);
  await header.clickLogo();
  await stats.openFromDeckList('user_custom');
  const empty = await stats.chooseTab('write');
  assert.deepEqual(empty.boxes, ['0', '0', '0', '0']);
  assert.deepEqual(empty.widths, [0, 0, 0, 0, 0, 0]);
});

test('a missing deck shows the error line and a way back; no deck shows the deck list', async (t) => {
  const { app, stats, decks } = await start(t);
  await stats.openAddress('stats?deck=gibt_es_nicht');
  assert.deepEqual(await stats.line(), [TEXT['page.stats.error'], TEXT['common.back']]);
  await stats.backFromError();
  assert.equal(await route(app.browser), '');

  // Without a deck the screen hands over to the deck list, which is drawn anew.
  await decks.deckIds();
  await decks.markCards();
  await visit(app.browser, 'stats');
  await decks.waitForRedraw('the statistics without a deck');
  assert.equal(await route(app.browser), '');
});

test('after quick tab switches the latest route stays drawn; titles are text', async (t) => {
  const { app, stats } = await start(t);
  await stats.openFromDeckList('smalltalk');
  await stats.chooseTab('write');
  // The flash load is held back, and a deck with markup in its title is served.
  await standInFetch(app, {
    'data/flashcards/smalltalk.json': { hold: true, once: true },
    'data/flashcards/odd.json': { json: { _metadata: { titles: { de: 'Tom & <b>Jerry</b>' } }, items: { 'Como está?': {} } } },
  });
  await stats.clickTab('flash');
  await app.browser.waitUntil(() => fetchHeld(app, 'data/flashcards/smalltalk.json'), { timeoutMsg: 'the flash load did not start' });
  assert.deepEqual(await stats.line(), [TEXT['page.stats.loading'], null]);

  // Back to the write figures while the flash load is still out; then it comes in late.
  await stats.mark();
  await visit(app.browser, 'stats?deck=smalltalk&mode=write');
  await stats.waitForDrawing('the write address');
  await stats.mark();
  await releaseFetch(app, 'data/flashcards/smalltalk.json');
  await app.browser.waitUntil(() => fetchConsumed(app, 'data/flashcards/smalltalk.json'), { timeoutMsg: 'the late deck was not read' });
  // The late load reads the progress next; store operations answer in turn, so once a later read
  // has its answer, the late load has had its own and has drawn, or not.
  await new Stored(app).wordProgress('flash');
  await app.browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
  assert.equal(await app.browser.execute(() => document.querySelector('#stats-content .stats-container')?.__e2eSeen), true,
    'the late flash load drew over the write figures');
  const settled = await stats.shown();
  assert.deepEqual(settled.tabs.map(([, active]) => active), [false, true, false]);
  assert.deepEqual(settled.boxes, SMALLTALK_WRITE.boxes);

  const odd = await stats.openAddress('stats?deck=odd');
  assert.equal(odd.title, 'Tom & <b>Jerry</b>');
  assert.equal(odd.titleElements, 0);
  assert.deepEqual(odd.boxes, ['1', '0', '1', '0'], 'the flash record of its one phrase counts');
});

test('reads well in both themes, whose page colours differ', async (t) => {
  const { app, stats, header } = await start(t);
  await stats.openFromDeckList('smalltalk');
  await stats.chooseTab('write');
  const backgrounds = {};
  for (const theme of ['dark', 'light']) {
    if ((await header.theme()) !== theme) await header.toggleTheme();
    // The bars grow and the colours fade for a moment; a picture taken meanwhile would mix both.
    await waitForStillness(app.browser, 'the statistics');
    await app.screenshot(`stats-${theme}`);
    const seen = await colours(app.browser, ['.stats-header h1', '.stat-box .stat-value']);
    backgrounds[theme] = seen.page;
    assert.deepEqual(unreadable(seen), [], `the ${theme} theme`);
    const secondary = await colours(app.browser, ['.stat-box .stat-label', '.stats-mode-tab:not(.active)',
      '.stats-mode-tab.active', '.bar-label', '.bar-count', '.train-link']);
    await t.test(`the labels, tabs and study button read well in the ${theme} theme`, {
      todo: 'muted texts (4.1:1), the active tab in the light theme (2.6:1) and white on the light blue study button (2:1) fall short of 4.5:1',
    }, () => assert.deepEqual(unreadable(secondary), []));
  }
  assert.notEqual(backgrounds.dark, backgrounds.light);
});
