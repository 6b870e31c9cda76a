import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchApp } from './harness.mjs';

const FRESH_ORDER = ['user_custom', 'smalltalk', 'eu_pt_check', 'a1', 'test', 'compras', 'love'];

// Waits until the deck list shows `count` cards and answers their deck ids in screen order.
async function deckIds(browser, count = FRESH_ORDER.length) {
  await browser.waitUntil(
    async () => (await browser.execute(() => document.querySelectorAll('#deck-list .deck-card').length)) === count,
    { timeout: 15000, timeoutMsg: `the deck list did not show ${count} cards` },
  );
  return browser.execute(() => [...document.querySelectorAll('#deck-list .deck-card')].map((c) => c.dataset.deckId));
}

async function readDataDocument(app) {
  const answer = await app.invoke('read_data_file', { filename: 'app_data.json' });
  return answer.ok ? JSON.parse(answer.value) : null;
}

function click(browser, selector) {
  return browser.execute((s) => document.querySelector(s).click(), selector);
}

// Redraws the deck list as a learner returning to it would.
async function redrawDeckList(browser) {
  await browser.execute(() => { location.hash = '#settings'; });
  await browser.execute(() => { location.hash = '#decks'; });
}

let app;
after(async () => app?.close());

test('fresh order; dimmed arrows save nothing; a move persists across a restart', async () => {
  app = await launchApp();
  const { browser } = app;
  assert.deepEqual(await deckIds(browser), FRESH_ORDER);

  const arrows = await browser.execute(() => [...document.querySelectorAll('.deck-card')].map((card) => [
    card.querySelector('.sort-up')?.style.opacity ?? null,
    card.querySelector('.sort-down')?.style.opacity ?? null,
  ]));
  assert.deepEqual(arrows[0], [null, null], 'My Words has no arrows');
  assert.deepEqual(arrows[1], ['0.3', '1']);
  assert.deepEqual(arrows.at(-1), ['1', '0.3']);

  // Count the program's writes: store operations run in turn, so a save by a dimmed
  // arrow would be written before the save of the real move that follows.
  await browser.execute(() => {
    window.__writes = 0;
    const realFetch = window.fetch;
    window.fetch = function countWrites(address, init) {
      if (init?.method === 'PUT' && String(address).startsWith('/data-files/')) window.__writes += 1;
      return realFetch.call(this, address, init);
    };
  });
  await click(browser, '.deck-card[data-deck-id="smalltalk"] .sort-up');
  await click(browser, '.deck-card[data-deck-id="love"] .sort-down');
  assert.deepEqual(await deckIds(browser), FRESH_ORDER);

  await click(browser, '.deck-card[data-deck-id="a1"] .sort-up');
  await browser.waitUntil(async () => (await readDataDocument(app))?.vb_deck_order !== undefined);
  assert.equal(await browser.execute(() => window.__writes), 1, 'dimmed arrows store nothing');
  const moved = ['user_custom', 'smalltalk', 'a1', 'eu_pt_check', 'test', 'compras', 'love'];
  assert.deepEqual(await deckIds(browser), moved);
  assert.deepEqual((await readDataDocument(app)).vb_deck_order,
    Object.fromEntries(moved.map((id, position) => [id, position])));
  await app.screenshot('deck-list-moved');

  app = await app.restart();
  assert.deepEqual(await deckIds(app.browser), moved);
});

test('the ring counts flash records only: 100 % while write records are low', async () => {
  const { browser } = app;
  const progress = {
    word_progress: { ser: { lvl: 5, next: 1 }, sou: { lvl: 9, next: 1 }, 'A conta, por favor.': { lvl: 5, next: 1 } },
    word_progress_write: { ser: { lvl: 0, next: 0 }, sou: { lvl: 1, next: 0 } },
  };
  const written = await app.invoke('write_data_file', { filename: 'app_data.json', contents: JSON.stringify(progress) });
  assert.ok(written.ok, written.error);
  const rings = () => browser.execute(() => Object.fromEntries([...document.querySelectorAll('.deck-card')].map((card) => [
    card.dataset.deckId,
    [card.querySelector('.progress-label').textContent, card.querySelector('.progress-fg').getAttribute('stroke-dasharray')],
  ])));
  await redrawDeckList(browser);
  await browser.waitUntil(async () => (await rings()).test?.[0] === '100%');
  const shown = await rings();
  assert.deepEqual(shown.test, ['100%', '97.4 97.4']);
  assert.deepEqual(shown.a1, ['0%', '0.0 97.4']);
  // One learned phrase shared by both decks: 1 of 50 and 1 of 51 both round to 2 %.
  assert.deepEqual([shown.smalltalk[0], shown.compras[0]], ['2%', '2%']);
  assert.deepEqual(shown.user_custom, ['0%', '0.0 97.4'], 'an empty word list shows 0 %');

  // My Words counts the records of the learner's phrases only.
  const listed = await app.invoke('write_data_file', { filename: 'user_custom.json', contents: '["ser","Olá"]' });
  assert.ok(listed.ok, listed.error);
  await redrawDeckList(browser);
  await browser.waitUntil(async () => (await rings()).user_custom?.[0] === '50%');
  assert.deepEqual((await rings()).user_custom, ['50%', '48.7 97.4']);

  const geometry = await browser.execute(() => {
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

test('titles are text, blank info has no button, a broken deck keeps its catalogue title', async () => {
  const { browser } = app;
  // Serve two extra catalogue entries: a deck with markup in its title and a blank
  // description, and one whose file does not exist.
  await browser.execute(() => {
    const realFetch = window.fetch.bind(window);
    window.fetch = async (input, init) => {
      const url = String(input);
      if (url.endsWith('data/flashcards/index.json')) {
        const catalogue = await (await realFetch(input, init)).json();
        catalogue.decks.push({ file: 'odd.json', title: 'Odd' }, { file: 'gone.json', title: 'Gone & <i>lost</i>' });
        return new Response(JSON.stringify(catalogue), { status: 200 });
      }
      if (url.endsWith('data/flashcards/odd.json')) {
        const deck = { _metadata: { titles: { de: 'Tom & <b>Jerry</b>' }, sort: 2, info: { de: '   ' } }, items: { x: {} } };
        return new Response(JSON.stringify(deck), { status: 200 });
      }
      return realFetch(input, init);
    };
  });
  await redrawDeckList(browser);
  // No saved order: "odd" ranks by its sort value 2, the missing deck by 999.
  assert.deepEqual(await deckIds(browser, FRESH_ORDER.length + 2),
    ['user_custom', 'smalltalk', 'eu_pt_check', 'odd', 'a1', 'test', 'compras', 'love', 'gone']);
  assert.equal(await browser.execute(
    () => document.querySelector('.deck-card[data-deck-id="gone"] .progress-label').textContent), '0%');
  const cards = await browser.execute(() => Object.fromEntries(['odd', 'gone', 'love'].map((id) => {
    const card = document.querySelector(`.deck-card[data-deck-id="${id}"]`);
    const title = card.querySelector('.deck-title');
    return [id, { text: title.textContent, elements: title.children.length, info: !!card.querySelector('.info-btn') }];
  })));
  assert.deepEqual(cards.odd, { text: 'Tom & <b>Jerry</b>', elements: 0, info: false });
  assert.deepEqual(cards.gone, { text: 'Gone & <i>lost</i>', elements: 0, info: false });
  assert.equal(cards.love.info, true);
});

test('the description popup shows formatted text and closes on Escape, the cross and the backdrop', async () => {
  const { browser } = app;
  const overlays = () => browser.execute(() => document.querySelectorAll('.deck-info-overlay').length);
  const escape = () => browser.execute(() => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));

  await click(browser, '.deck-card[data-deck-id="love"] .info-btn');
  assert.equal(await overlays(), 1);
  assert.ok(await browser.execute(() => document.querySelectorAll('.deck-info-content li strong').length >= 5));
  await app.screenshot('deck-info-popup');
  await click(browser, '.deck-card[data-deck-id="compras"] .info-btn');
  assert.equal(await overlays(), 1, 'a second popup replaces the first');
  await click(browser, '.deck-info-popup');
  assert.equal(await overlays(), 1, 'a click inside the box keeps it');
  await escape();
  assert.equal(await overlays(), 0);

  await click(browser, '.deck-card[data-deck-id="love"] .info-btn');
  await click(browser, '.deck-info-close');
  assert.equal(await overlays(), 0);
  await click(browser, '.deck-card[data-deck-id="love"] .info-btn');
  await click(browser, '.deck-info-overlay');
  assert.equal(await overlays(), 0);
  await click(browser, '.deck-card[data-deck-id="love"] .info-btn');
  await escape();
  assert.equal(await overlays(), 0, 'Escape still closes after other ways of closing');
});

test('the title opens the trainer on the deck, the statistics button its statistics', async () => {
  const { browser } = app;
  const hash = () => browser.execute(() => location.hash);
  await click(browser, '.deck-card[data-deck-id="a1"] .deck-title');
  await browser.waitUntil(async () => (await hash()) === '#trainer?deck=a1');
  await redrawDeckList(browser);
  await browser.waitUntil(async () => browser.execute(
    () => !document.getElementById('page-decks').classList.contains('hidden') && !!document.querySelector('.deck-card .stats-btn')));
  await click(browser, '.deck-card[data-deck-id="user_custom"] .stats-btn');
  await browser.waitUntil(async () => (await hash()) === '#stats?deck=user_custom');
  await redrawDeckList(browser);
  await deckIds(browser, FRESH_ORDER.length + 2);
});

test('the empty-folder hint is markup in every language', async () => {
  const { browser } = app;
  const hints = await browser.execute(async () => {
    const { TRANSLATIONS } = await import('./frame/ui/i18n.js');
    return Object.fromEntries(Object.entries(TRANSLATIONS).map(([lang, table]) => [lang, table['page.decks.empty_hint']]));
  });
  // Force the folder-listing fallback: the catalogue fails and the listing is not readable.
  for (const lang of ['en', 'de', 'fr', 'it']) {
    await browser.execute((code) => {
      window.fetch = async () => { throw new TypeError('offline'); };
      localStorage.setItem('vb_lang', code);
    }, lang);
    await redrawDeckList(browser);
    await browser.waitUntil(async () => browser.execute(() => !!document.querySelector('#deck-list .no-decks code')));
    const shown = await browser.execute(() => document.querySelector('#deck-list .no-decks').innerHTML);
    assert.equal(shown, hints[lang]);
    assert.match(shown, /<code>data\/flashcards\/<\/code>/);
  }
});

test('two drawings in a row append the cards once', async () => {
  app = await app.restart();
  const { browser } = app;
  await deckIds(browser);
  await browser.execute(async () => {
    const { showDecks } = await import('./content/deck-list.js');
    showDecks();
    showDecks();
  });
  await browser.pause(1500);
  assert.deepEqual(await deckIds(browser), FRESH_ORDER);
});

test('titles and heading follow the interface language, in both themes', async () => {
  const { browser } = app;
  const expected = {
    en: ['Flashcard Collections', 'My Words', 'A1 Vocabulary (Extended)'],
    de: ['Karteikarten Sammlungen', 'Meine Wörter', 'A1 Wortschatz (Erweitert)'],
    fr: ['Mes Paquets', 'Mes Mots', 'Vocabulaire A1 (Étendu)'],
    it: ['I Miei Mazzi', 'Le Mie Parole', 'Vocabolario A1 (Esteso)'],
  };
  for (const theme of ['dark', 'light']) {
    for (const [lang, [heading, custom, a1]] of Object.entries(expected)) {
      await browser.execute((code) => {
        document.querySelector('#lang-trigger').click();
        document.querySelector(`#lang-menu [data-lang="${code}"]`).click();
      }, lang);
      await browser.waitUntil(async () => (await browser.execute(
        () => document.querySelector('.deck-card[data-deck-id="a1"] .deck-title')?.textContent)) === a1);
      const shown = await browser.execute(() => [
        document.getElementById('decks-title').textContent,
        document.querySelector('.deck-card[data-deck-id="user_custom"] .deck-title').textContent,
      ]);
      assert.deepEqual(shown, [heading, custom]);
      assert.equal((await deckIds(browser)).length, FRESH_ORDER.length);
      await app.screenshot(`deck-list-${theme}-${lang}`);
    }
    await browser.execute(() => document.getElementById('theme-btn').click());
  }
});

test('tooltips: arrows keep their fixed texts, buttons take their translations as text', async () => {
  const { browser } = app;
  // A translation with quotes must reach the tooltip whole.
  const expected = await browser.execute(async () => {
    const { TRANSLATIONS, getLang } = await import('./frame/ui/i18n.js');
    TRANSLATIONS[getLang()]['page.decks.stats_btn'] = 'Stats "all" & <more>';
    return { info: TRANSLATIONS[getLang()]['page.decks.info_btn'], stats: 'Stats "all" & <more>' };
  });
  await redrawDeckList(browser);
  await browser.waitUntil(async () => (await browser.execute(
    () => document.querySelector('.deck-card .stats-btn')?.title)) === expected.stats);
  const tooltips = await browser.execute(() => {
    const card = document.querySelector('.deck-card[data-deck-id="love"]');
    return ['.sort-up', '.sort-down', '.info-btn', '.stats-btn'].map((s) => card.querySelector(s).getAttribute('title'));
  });
  assert.deepEqual(tooltips, ['Nach oben', 'Nach unten', expected.info, expected.stats]);
});

test('saving the order fails: the card stays moved for this visit, the next drawing shows the stored order', async () => {
  app = await app.restart();
  const { browser } = app;
  await deckIds(browser);
  await click(browser, '.deck-card[data-deck-id="a1"] .sort-up');
  await browser.waitUntil(async () => (await readDataDocument(app))?.vb_deck_order !== undefined);
  const stored = await deckIds(browser);
  const documentBefore = await readDataDocument(app);

  await browser.execute(() => {
    window.__errors = [];
    const logError = console.error;
    console.error = (...parts) => { window.__errors.push(parts.map(String).join(' ')); logError(...parts); };
    const realFetch = window.fetch;
    window.fetch = function refuseWrites(address, init) {
      if (init?.method === 'PUT' && String(address).startsWith('/data-files/')) {
        return Promise.resolve(new Response('write: disk full', { status: 500 }));
      }
      return realFetch.call(this, address, init);
    };
  });
  await click(browser, '.deck-card[data-deck-id="love"] .sort-up');
  await browser.waitUntil(async () => (await browser.execute(() => window.__errors.length)) > 0);
  assert.match(await browser.execute(() => window.__errors[0]), /^moveDeck failed: .*disk full/);
  const onScreen = await deckIds(browser);
  assert.deepEqual(onScreen.slice(-2), ['love', 'compras'], 'the card stays where it was moved');
  const arrows = await browser.execute(() => ['love', 'compras'].map(
    (id) => document.querySelector(`.deck-card[data-deck-id="${id}"] .sort-down`).style.opacity));
  assert.deepEqual(arrows, ['1', '0.3'], 'the arrows follow the move');
  assert.deepEqual(await readDataDocument(app), documentBefore, 'nothing is stored');

  await redrawDeckList(browser);
  await browser.waitUntil(async () => (await deckIds(browser)).at(-1) === 'love');
  assert.deepEqual(await deckIds(browser), stored);
});

test('a catalogue that is not JSON leaves the list as it was', async () => {
  const { browser } = app;
  const before = await deckIds(browser);
  const outcome = await browser.execute(async () => {
    const realFetch = window.fetch;
    window.fetch = async (input, init) => (String(input).endsWith('data/flashcards/index.json')
      ? new Response('<html>not a catalogue</html>', { status: 200 })
      : realFetch(input, init));
    try {
      const { loadDeckList } = await import('./content/deck-list.js');
      return await loadDeckList().then(() => 'drawn', () => 'refused');
    } finally {
      window.fetch = realFetch;
    }
  });
  assert.equal(outcome, 'refused');
  assert.deepEqual(await deckIds(browser), before);
});

test('without a catalogue our host answers the folder request with the start page: no decks found', async () => {
  const { browser } = app;
  const expected = await browser.execute(async () => {
    window.fetch = ((realFetch) => async (input, init) => (String(input).endsWith('data/flashcards/index.json')
      ? new Response('', { status: 404 })
      : realFetch(input, init)))(window.fetch);
    const { __ } = await import('./frame/ui/i18n.js');
    return __('page.decks.empty');
  });
  await redrawDeckList(browser);
  await browser.waitUntil(async () => (await browser.execute(
    () => document.querySelector('#deck-list .no-decks')?.textContent)) === expected);
  assert.equal(await browser.execute(() => document.querySelectorAll('#deck-list > *').length), 1);
});

test('the folder-listing fallback reads the ".json" links, gives My Words no special place and no info', async () => {
  app = await app.restart();
  const { browser } = app;
  await deckIds(browser);
  const written = await app.invoke('write_data_file', {
    filename: 'app_data.json',
    contents: JSON.stringify({ vb_deck_order: { love: 0, test: 1, user_custom: 2, a1: 5 } }),
  });
  assert.ok(written.ok, written.error);
  await browser.execute(() => {
    const listing = ['./a1.json', 'love.json', 'index.json', './user_custom.json', '.DS_Store', './test.json', 'gone.json']
      .map((href) => `<a href="${href}">${href}</a>`).join('');
    window.fetch = ((realFetch) => async (input, init) => {
      const url = String(input);
      if (url.endsWith('data/flashcards/index.json')) throw new TypeError('offline');
      if (url.endsWith('data/flashcards/')) return new Response(`<html><body>${listing}</body></html>`, { status: 200 });
      return realFetch(input, init);
    })(window.fetch);
  });
  await redrawDeckList(browser);
  // The deck that is not there sorts at 999 under its id; My Words keeps its saved place.
  await browser.waitUntil(async () => (await deckIds(browser, 5)).at(-1) === 'gone');
  assert.deepEqual(await deckIds(browser, 5), ['love', 'test', 'user_custom', 'a1', 'gone']);
  const cards = await browser.execute(() => [...document.querySelectorAll('.deck-card')].map((card) => ({
    title: card.querySelector('.deck-title').textContent,
    custom: card.classList.contains('deck-card-custom'),
    arrows: [card.querySelector('.sort-up')?.style.opacity, card.querySelector('.sort-down')?.style.opacity],
    info: !!card.querySelector('.info-btn'),
  })));
  assert.equal(cards[4].title, 'gone');
  assert.ok(cards.every((card) => !card.custom && !card.info), 'no custom look, no description');
  assert.deepEqual(cards.map((card) => card.arrows),
    [['0.3', '1'], ['1', '1'], ['1', '1'], ['1', '1'], ['1', '0.3']]);
});
