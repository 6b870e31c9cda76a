// The statistics screen in the real program: figures per study mode from the
// stored records, the tabs, the study and back buttons, My Words, a missing
// deck, and quick tab switches. Every test writes the data files it needs
// and opens its route afresh, so none depends on another's state.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { TRANSLATIONS } from '../../interface/frame/ui/translations.js';
import { launchApp } from './harness.mjs';

// A fresh program shows German.
const TEXT = TRANSLATIONS.de;
const NOW = Math.floor(Date.now() / 1000);

// Records for a few smalltalk phrases, plus one for a phrase of another deck
// that the smalltalk figures must not count.
const DATA = {
  word_progress: {
    'Como está?': { lvl: 7, next: NOW + 1209600 },
    'Como estás?': { lvl: 1, next: NOW + 60 },
    'Estou bem, obrigado. E tu?': { lvl: 0, next: NOW },
    'Vai-se andando.': { lvl: 3, next: 1 },
    ser: { lvl: 5, next: NOW + 1209600 },
  },
  word_progress_write: {
    'Como está?': { lvl: 2, next: NOW + 600 },
    'Há quanto tempo!': { lvl: 5, next: NOW + 1209600 },
  },
};

// smalltalk has 50 phrases, all new in the deck file.
const SMALLTALK_FLASH = { boxes: ['50', '48', '1', '2'], counts: ['47', '1', '0', '1', '0', '1'] };
const SMALLTALK_WRITE = { boxes: ['50', '48', '1', '1'], counts: ['48', '0', '1', '0', '0', '1'] };

describe('the statistics screen', () => {
  let app;
  let browser;

  before(async () => {
    app = await launchApp();
    browser = app.browser;
  });
  after(async () => {
    await app?.close();
  });

  const inPage = (fn, ...args) => browser.execute(fn, ...args);
  const hash = () => inPage(() => location.hash);

  async function writeFiles(data, customList = []) {
    for (const [filename, value] of [['app_data.json', data], ['user_custom.json', customList]]) {
      const written = await app.invoke('write_data_file', { filename, contents: JSON.stringify(value) });
      assert.ok(written.ok, written.error);
    }
  }

  async function click(selector) {
    await inPage((s) => {
      const element = document.querySelector(s);
      if (!element) throw new Error(`nothing matches ${s}`);
      element.click();
    }, selector);
  }

  // What the screen shows; null while it shows no drawing.
  const shown = () => inPage(() => {
    const stats = document.querySelector('#stats-content .stats-container');
    if (!stats) return null;
    const all = (selector, read) => [...stats.querySelectorAll(selector)].map(read);
    return {
      title: stats.querySelector('.stats-header h1').textContent,
      titleElements: stats.querySelector('.stats-header h1').children.length,
      tabs: all('.stats-mode-tab', (tab) => [tab.textContent, tab.classList.contains('active')]),
      boxClasses: all('.stat-box', (box) => box.className),
      labels: all('.stat-box', (box) => box.children[0].textContent),
      boxes: all('.stat-box', (box) => box.children[1].textContent),
      barLabels: all('.bar-label', (label) => label.textContent),
      counts: all('.bar-count', (count) => count.textContent),
      widths: all('.bar-fill', (bar) => Number.parseFloat(bar.style.width)),
      fills: all('.bar-fill', (bar) => getComputedStyle(bar).backgroundColor),
    };
  });

  // Opens a route on an emptied container and waits for the drawing or the error line.
  async function open(route) {
    await inPage(() => { location.hash = '#decks'; });
    await inPage(() => { document.getElementById('stats-content').innerHTML = ''; });
    await inPage((r) => { location.hash = `#${r}`; }, route);
    await browser.waitUntil(() => inPage(() => !!document.querySelector(
      '#stats-content .stats-container, #stats-content .session-btn')), { timeoutMsg: `${route} drew nothing` });
    return shown();
  }

  const pageVisible = (id) => inPage((pageId) => !document.getElementById(pageId).classList.contains('hidden'), id);

  it('shows the figures of each mode, tab by tab, and changes nothing', async () => {
    await writeFiles(DATA);
    const flash = await open('stats?deck=smalltalk');
    assert.equal(await pageVisible('page-stats'), true);
    assert.equal(flash.title, 'Smalltalk Phrasen');
    assert.deepEqual(flash.tabs, [[TEXT['page.trainer.mode_flash'], true], [TEXT['page.trainer.mode_write'], false]]);
    assert.deepEqual(flash.labels, ['total', 'due', 'learned', 'in_progress'].map((key) => TEXT[`page.stats.${key}`]));
    assert.deepEqual(flash.boxClasses, ['stat-box', 'stat-box due', 'stat-box learned', 'stat-box learning']);
    assert.deepEqual(flash.barLabels, ['new', '1min', '10min', '1day', '4days', 'mastered']
      .map((key) => TEXT[`page.stats.level_${key}`]));
    assert.deepEqual({ boxes: flash.boxes, counts: flash.counts }, SMALLTALK_FLASH);
    assert.deepEqual(flash.widths, [94, 2, 0, 2, 0, 2]);
    assert.equal(new Set(flash.fills).size, 6, 'each level has its own colour');

    await click('.stats-mode-tab:nth-child(2)');
    await browser.waitUntil(async () => (await shown())?.tabs[1][1] === true);
    assert.equal(await hash(), '#stats?deck=smalltalk&mode=write');
    const write = await shown();
    assert.deepEqual(write.tabs.map(([, active]) => active), [false, true]);
    assert.deepEqual({ boxes: write.boxes, counts: write.counts }, SMALLTALK_WRITE);

    await click('.stats-mode-tab:nth-child(1)');
    await browser.waitUntil(async () => (await shown())?.tabs[0][1] === true);
    assert.equal(await hash(), '#stats?deck=smalltalk&mode=flash');
    assert.deepEqual((await shown()).boxes, SMALLTALK_FLASH.boxes);

    const stored = await app.invoke('read_data_file', { filename: 'app_data.json' });
    assert.deepEqual(JSON.parse(stored.value), DATA, 'the screen only reads');
  });

  it('a deck never studied in writing shows its file values on the write tab', async () => {
    await writeFiles({ word_progress: { 'Vou apanhar o comboio na Gare do Oriente.': { lvl: 6, next: NOW + 999 } } });
    const write = await open('stats?deck=eu_pt_check&mode=write');
    // The deck file gives one phrase a due time of its own.
    const deckFile = await inPage(async () => (await fetch('data/flashcards/eu_pt_check.json')).json());
    const items = Object.values(deckFile.items);
    const due = items.filter((item) => (item.next ?? 0) <= NOW).length;
    assert.deepEqual(write.boxes, [String(items.length), String(due), '0', '0']);
    assert.equal(write.counts[0], String(items.length));
  });

  it('another mode value shows flash figures, lights no tab and is passed on to the trainer', async () => {
    await writeFiles(DATA);
    const other = await open('stats?deck=smalltalk&mode=other');
    assert.deepEqual(other.tabs.map(([, active]) => active), [false, false]);
    assert.deepEqual({ boxes: other.boxes, counts: other.counts }, SMALLTALK_FLASH);
    assert.equal(await inPage(() => document.querySelector('.train-link').textContent), TEXT['page.stats.learn_now']);
    await click('.train-link');
    await browser.waitUntil(async () => (await hash()) === '#trainer?deck=smalltalk&mode=other');
    await browser.waitUntil(() => pageVisible('page-trainer'));
  });

  it('the study button opens the trainer in the shown mode; the back button the deck list', async () => {
    await writeFiles(DATA);
    await open('stats?deck=smalltalk&mode=write');
    await click('.train-link');
    await browser.waitUntil(async () => (await hash()) === '#trainer?deck=smalltalk&mode=write');
    await browser.waitUntil(() => pageVisible('page-trainer'));

    await open('stats?deck=smalltalk');
    assert.equal(await inPage(() => document.querySelector('.stats-header .back-btn').textContent), '\u2039');
    await click('.stats-header .back-btn');
    await browser.waitUntil(async () => (await hash()) === '');
    await browser.waitUntil(() => pageVisible('page-decks'));
    assert.equal(await pageVisible('page-stats'), false);
  });

  it('My Words counts only the listed phrases that some deck holds', async () => {
    await writeFiles(DATA, ['Como está?', 'ser', 'Isto não está em baralho nenhum', 'Há quanto tempo!']);
    const flash = await open('stats?deck=user_custom');
    assert.equal(flash.title, 'Meine Wörter');
    assert.deepEqual(flash.boxes, ['3', '1', '2', '0']);
    assert.deepEqual(flash.counts, ['1', '0', '0', '0', '0', '2']);
    // Unrounded: a third of the track is not 33 %.
    assert.ok(Math.abs(flash.widths[0] - 100 / 3) < 0.01 && flash.widths[0] !== 33, `width ${flash.widths[0]}`);

    await writeFiles(DATA, []);
    const empty = await open('stats?deck=user_custom&mode=write');
    assert.deepEqual(empty.boxes, ['0', '0', '0', '0']);
    assert.deepEqual(empty.widths, [0, 0, 0, 0, 0, 0]);
  });

  it('a missing deck shows the error line and a way back; no deck shows the deck list', async () => {
    await open('stats?deck=gibt_es_nicht');
    const error = await inPage(() => [
      document.querySelector('#stats-content .no-decks')?.textContent,
      document.querySelector('#stats-content .session-btn')?.textContent,
    ]);
    assert.deepEqual(error, [TEXT['page.stats.error'], TEXT['common.back']]);
    await click('#stats-content .session-btn');
    await browser.waitUntil(async () => (await hash()) === '');
    await browser.waitUntil(() => pageVisible('page-decks'));

    await inPage(() => { location.hash = '#stats'; });
    await browser.waitUntil(async () => (await hash()) === '');
    await browser.waitUntil(() => pageVisible('page-decks'));
  });

  it('after quick tab switches the latest route stays drawn; titles are text', async () => {
    await writeFiles(DATA);
    await open('stats?deck=smalltalk&mode=write');
    // The flash load answers late and a deck with markup in its title is served.
    await inPage(() => {
      const realFetch = window.fetch;
      window.__realFetch = realFetch;
      let slowed = false;
      window.fetch = async (input, init) => {
        const url = String(input);
        if (url.endsWith('data/flashcards/smalltalk.json') && !slowed) {
          slowed = true;
          await new Promise((resolve) => setTimeout(resolve, 1500));
        }
        if (url.endsWith('data/flashcards/odd.json')) {
          const deck = { _metadata: { titles: { de: 'Tom & <b>Jerry</b>' } }, items: { 'Como está?': {} } };
          return new Response(JSON.stringify(deck), { status: 200 });
        }
        return realFetch(input, init);
      };
    });
    try {
      await click('.stats-mode-tab:nth-child(1)');
      await browser.waitUntil(() => inPage(() => document.querySelector('#stats-content .no-decks')?.textContent));
      assert.equal(await inPage(() => document.querySelector('#stats-content .no-decks').textContent),
        TEXT['page.stats.loading']);
      await inPage(() => { location.hash = '#stats?deck=smalltalk&mode=write'; });
      await browser.waitUntil(async () => (await shown())?.tabs[1][1] === true);
      await browser.pause(2500);
      const settled = await shown();
      assert.deepEqual(settled.tabs.map(([, active]) => active), [false, true], 'the slow flash drawing stayed away');
      assert.deepEqual(settled.boxes, SMALLTALK_WRITE.boxes);

      const odd = await open('stats?deck=odd');
      assert.equal(odd.title, 'Tom & <b>Jerry</b>');
      assert.equal(odd.titleElements, 0);
      assert.deepEqual(odd.boxes, ['1', '0', '1', '0'], 'the flash record of its one phrase counts');
    } finally {
      await inPage(() => { window.fetch = window.__realFetch; });
    }
  });

  it('looks right in both themes', async () => {
    await writeFiles(DATA);
    for (const theme of ['dark', 'light']) {
      await inPage((name) => localStorage.setItem('vb_theme', name), theme);
      await browser.refresh();
      await browser.waitUntil(() => inPage(() => document.readyState === 'complete'));
      await open('stats?deck=smalltalk&mode=write');
      assert.equal(await inPage(() => document.documentElement.dataset.theme), theme);
      // Let the bars finish growing before the picture is taken.
      await browser.pause(700);
      await app.screenshot(`stats-${theme}`);
    }
  });
});
