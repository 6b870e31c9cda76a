// The page frame in the real program: start-up, routes, language and account
// menus, theme, confirm dialog, legal links and the keyboard shortcuts.
// Clicks go through element.click() in the page, which raises the same click
// events the frame's listeners serve.

import assert from 'node:assert/strict';
import { mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { TRANSLATIONS } from '../../interface/frame/ui/translations.js';
import { launchApp } from './harness.mjs';

const MOON = '\u{1F319}';
const SUN = '\u2600\uFE0F';
const FLAGS = { de: '\u{1F1E9}\u{1F1EA}', fr: '\u{1F1EB}\u{1F1F7}' };

describe('the page frame', () => {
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

  async function click(selector) {
    await inPage((s) => {
      const element = document.querySelector(s);
      if (!element) throw new Error(`nothing matches ${s}`);
      element.click();
    }, selector);
  }

  const visiblePages = () =>
    inPage(() =>
      [...document.querySelectorAll('.page')]
        .filter((page) => !page.classList.contains('hidden'))
        .map((page) => page.id),
    );

  async function waitForPage(pageId, what) {
    await browser.waitUntil(async () => (await visiblePages()).join() === pageId, {
      timeoutMsg: `${what}: expected only ${pageId} visible, saw ${await visiblePages()}`,
    });
  }

  const langMenuOpen = () =>
    inPage(() => document.querySelector('.lang-dropdown').classList.contains('active'));

  const localKeys = () =>
    inPage(() => ({ theme: localStorage.getItem('vb_theme'), lang: localStorage.getItem('vb_lang') }));

  async function vendorSite() {
    return browser.executeAsync((done) => {
      import(new URL('frame/site.js', document.baseURI).href).then((m) => done(m.VENDOR_SITE));
    });
  }

  async function waitForOpenedUrl(url) {
    await browser.waitUntil(async () => (await app.openedUrls()).includes(url), {
      timeoutMsg: `the launcher never received ${url}; it saw ${await app.openedUrls()}`,
    });
  }

  it('starts in the dark theme and German, and writes both local keys', async () => {
    const state = await inPage(() => ({
      theme: document.documentElement.getAttribute('data-theme'),
      lang: document.documentElement.lang,
      icon: document.getElementById('theme-btn').textContent,
      flag: document.getElementById('current-flag').textContent,
      activeLangs: [...document.querySelectorAll('#lang-menu .dropdown-item.active')].map((i) => i.dataset.lang),
      badgeShown: getComputedStyle(document.getElementById('streak-badge')).display !== 'none',
      accountShown: getComputedStyle(document.querySelector('.account-dropdown')).display !== 'none',
      account: [...document.querySelectorAll('#account-menu .dropdown-item span')].map((s) => s.textContent),
      heading: document.getElementById('decks-title').textContent,
      hash: location.hash,
    }));
    assert.deepEqual(state, {
      theme: 'dark',
      lang: 'de',
      icon: MOON,
      flag: FLAGS.de,
      activeLangs: ['de'],
      badgeShown: true,
      accountShown: true,
      account: [TRANSLATIONS.de['account.help'], TRANSLATIONS.de['account.settings']],
      heading: TRANSLATIONS.de['page.decks.title'],
      hash: '',
    });
    assert.deepEqual(await visiblePages(), ['page-decks']);
    assert.deepEqual(await localKeys(), { theme: 'dark', lang: 'de' });
    await app.screenshot('frame-dark');
  });

  it('serves the document with its static structure, texts and settings', async () => {
    // The document as served, before any module has touched it.
    const shape = await browser.executeAsync((done) => {
      fetch('index.html')
        .then((response) => response.text())
        .then((html) => {
          const doc = new DOMParser().parseFromString(html, 'text/html');
          const $ = (selector) => doc.querySelector(selector);
          const describe = (element) =>
            [
              element.tagName.toLowerCase(),
              element.id,
              element.className,
              ['aria-label', 'title', 'style', 'data-lang', 'href', 'src', 'alt']
                .filter((name) => element.hasAttribute(name))
                .map((name) => `${name}=${element.getAttribute(name)}`)
                .join(' '),
            ].join('|');
          const texts = (selector) => [...doc.querySelectorAll(selector)].map((e) => e.textContent);
          done({
            root: ['lang', 'data-theme', 'translate'].map((name) => doc.documentElement.getAttribute(name)),
            title: doc.title,
            viewport: $('meta[name="viewport"]').content,
            stylesheet: $('link[rel="stylesheet"]').getAttribute('href'),
            app: [...$('#app').children].map(describe),
            header: [...$('#main-header').children].map(describe),
            logo: [describe($('.logo img')), $('.logo').textContent],
            nav: [...$('.header-nav').children].map(describe),
            langTrigger: [describe($('.lang-dropdown > button')), describe($('#lang-trigger > span')), $('#current-flag').textContent],
            langMenu: [describe($('.lang-dropdown > div')), ...[...$('#lang-menu').children].map(describe)],
            langItems: [...doc.querySelectorAll('#lang-menu .dropdown-item')].map((item) =>
              [...item.children].map((span) => `${span.className}:${span.textContent}`)),
            accountTrigger: [describe($('.account-dropdown > button')), $('#account-trigger').textContent],
            accountMenu: [describe($('.account-dropdown > div')), ...[...$('#account-menu').children].map(describe)],
            accountItems: texts('#account-menu .dropdown-item'),
            accountSpans: texts('#account-menu .dropdown-item > span'),
            themeButton: $('#theme-btn').textContent,
            decksPage: [...$('#page-decks').children].map(describe),
            decksTexts: [$('#decks-title').textContent, ...[...$('#deck-list').children].map((e) => `${describe(e)}:${e.textContent}`)],
            containers: ['page-trainer', 'page-stats', 'page-settings'].map((id) =>
              [...$(`#${id}`).children].map((e) => `${describe(e)}:${e.innerHTML}`)),
            footer: [...$('#app-footer').children].map((link) => `${describe(link)}:${link.textContent}`),
          });
        });
    });
    assert.deepEqual(shape, {
      root: ['de', 'dark', 'no'],
      title: 'Verbolt',
      viewport: 'width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no',
      stylesheet: 'scss/main.css',
      app: [
        'header|main-header|main-header|',
        'div|page-decks|page|',
        'div|page-trainer|page hidden|',
        'div|page-stats|page hidden|',
        'div|page-settings|page hidden|',
        'footer|app-footer|app-footer|',
      ],
      header: ['a||logo|href=#', 'nav||header-nav|'],
      logo: ['img||logo-icon|src=favicon.svg alt=', 'Verbolt'],
      nav: [
        'button|theme-btn|theme-toggle|aria-label=Theme',
        'div||dropdown-wrapper lang-dropdown|',
        'div|streak-badge|streak-badge|title=Daily Streak style=display: none',
        'div||dropdown-wrapper account-dropdown|style=display: none',
      ],
      langTrigger: ['button|lang-trigger|dropdown-trigger|aria-label=Sprache', 'span|current-flag||', '\u{1F1E9}\u{1F1EA}'],
      langMenu: [
        'div|lang-menu|dropdown-menu|',
        ...['en', 'de', 'fr', 'it'].map((lang) => `button||dropdown-item|data-lang=${lang}`),
      ],
      langItems: [
        ['\u{1F1EC}\u{1F1E7}', 'English'],
        ['\u{1F1E9}\u{1F1EA}', 'Deutsch'],
        ['\u{1F1EB}\u{1F1F7}', 'Français'],
        ['\u{1F1EE}\u{1F1F9}', 'Italiano'],
      ].map(([flag, name]) => [`item-flag:${flag}`, `item-label:${name}`, 'item-check:\u2713']),
      accountTrigger: ['button|account-trigger|dropdown-trigger|aria-label=Account', '\u2699\uFE0F'],
      accountMenu: ['div|account-menu|dropdown-menu|', 'a||dropdown-item|href=#', 'a||dropdown-item|href=#'],
      accountItems: ['\u2753 Hilfe', '\u2699\uFE0F Einstellungen'],
      accountSpans: ['Hilfe', 'Einstellungen'],
      themeButton: MOON,
      decksPage: ['div||page-header|', 'div|deck-list|deck-list|'],
      decksTexts: ['Meine Decks', 'div||no-decks|:Lade Decks\u2026'],
      containers: [
        ['div|trainer-content||:'],
        ['div|stats-content||:'],
        ['div|settings-content||:'],
      ],
      footer: ['a|||href=#:Impressum', 'a|||href=#:AGB', 'a|||href=#:Datenschutz'],
    });
  });

  it('shows the screen of each route', async () => {
    const routes = [
      ['settings', 'page-settings'],
      ['', 'page-decks'],
      ['trainer?deck=a1', 'page-trainer'],
      ['decks', 'page-decks'],
      ['stats?deck=a1', 'page-stats'],
      ['decks?x=1', 'page-decks'],
      ['settings?x', 'page-settings'],
      ['nope', 'page-decks'],
      ['stats?deck=a1&mode=write', 'page-stats'],
      ['trainers', 'page-decks'],
    ];
    for (const [route, pageId] of routes) {
      // Hide every page first so that only the route's own handling can
      // make one visible again.
      await inPage((r) => {
        for (const page of document.querySelectorAll('.page')) page.classList.add('hidden');
        location.hash = `#${r}`;
      }, route);
      await waitForPage(pageId, `route "${route}"`);
    }
    await inPage(() => {
      location.hash = '';
    });
    await waitForPage('page-decks', 'back to the empty route');
  });

  it('opens and closes the language menu by trigger and outside clicks', async () => {
    const steps = [
      ['#lang-trigger', true],
      ['#lang-trigger', false],
      ['#lang-trigger', true],
      ['#lang-menu', false], // the open menu's own background
      ['#lang-trigger', true],
      ['#decks-title', false],
    ];
    for (const [selector, open] of steps) {
      await click(selector);
      assert.equal(await langMenuOpen(), open, `after a click on ${selector}`);
    }
  });

  it('ignores the language in use and switches to another one', async () => {
    await click('#lang-trigger');
    await inPage(() => {
      document.getElementById('decks-title').textContent = 'not redrawn';
    });
    await click('#lang-menu [data-lang="de"]');
    assert.equal(await langMenuOpen(), true, 'choosing the current language keeps the menu open');
    assert.equal(await inPage(() => document.getElementById('decks-title').textContent), 'not redrawn');

    await click('#lang-menu [data-lang="fr"]');
    const state = await inPage(() => ({
      lang: document.documentElement.lang,
      flag: document.getElementById('current-flag').textContent,
      activeLangs: [...document.querySelectorAll('#lang-menu .dropdown-item.active')].map((i) => i.dataset.lang),
      account: [...document.querySelectorAll('#account-menu .dropdown-item span')].map((s) => s.textContent),
      heading: document.getElementById('decks-title').textContent,
      stored: localStorage.getItem('vb_lang'),
    }));
    assert.deepEqual(state, {
      lang: 'fr',
      flag: FLAGS.fr,
      activeLangs: ['fr'],
      account: [TRANSLATIONS.fr['account.help'], TRANSLATIONS.fr['account.settings']],
      heading: TRANSLATIONS.fr['page.decks.title'],
      stored: 'fr',
    });
    assert.equal(await langMenuOpen(), false, 'choosing another language closes the menu');
    assert.deepEqual(await visiblePages(), ['page-decks']);

    await click('#lang-trigger');
    await click('#lang-menu [data-lang="de"]');
    assert.equal(await inPage(() => document.documentElement.lang), 'de');
  });

  describe('the confirm dialog', () => {
    async function openConfirm(message) {
      await browser.executeAsync((text, done) => {
        import(new URL('frame/ui/confirm.js', document.baseURI).href).then(({ showConfirm }) => {
          window.confirmOutcome = 'pending';
          showConfirm(text).then((answer) => {
            window.confirmOutcome = answer;
          });
          done();
        });
      }, message);
    }

    const outcome = () => inPage(() => window.confirmOutcome);
    const overlays = () => inPage(() => document.querySelectorAll('.confirm-overlay').length);

    it('shows the message as text with translated buttons, and stays open on the popup', async () => {
      const message = 'Alles <b>löschen</b> & "neu" beginnen?';
      await openConfirm(message);
      const dialog = await inPage(() => ({
        message: document.querySelector('#confirm-overlay .confirm-message').textContent,
        markup: document.querySelectorAll('.confirm-message b').length,
        buttons: [...document.querySelectorAll('.confirm-buttons button')].map((b) => [b.id, b.textContent]),
      }));
      assert.deepEqual(dialog, {
        message,
        markup: 0,
        buttons: [
          ['confirm-cancel', TRANSLATIONS.de['common.cancel']],
          ['confirm-ok', TRANSLATIONS.de['common.confirm']],
        ],
      });
      for (const inside of ['.confirm-popup', '.confirm-message', '.confirm-buttons']) {
        await click(inside);
        assert.equal(await overlays(), 1, `a click on ${inside} keeps the dialog`);
      }
      assert.equal(await outcome(), 'pending');
      await click('#confirm-cancel');
      await browser.waitUntil(async () => (await outcome()) !== 'pending');
    });

    const endings = [
      ['the confirm button', '#confirm-ok', true],
      ['the cancel button', '#confirm-cancel', false],
      ['the dimmed backdrop', '#confirm-overlay', false],
    ];
    for (const [name, selector, expected] of endings) {
      it(`answers ${expected} for ${name} and leaves no overlay`, async () => {
        await openConfirm('Sitzung beenden?');
        await click(selector);
        await browser.waitUntil(async () => (await outcome()) !== 'pending', {
          timeoutMsg: `no answer after a click on ${name}`,
        });
        assert.equal(await outcome(), expected);
        assert.equal(await overlays(), 0);
      });
    }
  });

  describe('links to the vendor pages', () => {
    it('opens the imprint through the launcher and shows the deck list', async () => {
      const site = await vendorSite();
      await inPage(() => {
        location.hash = '#settings';
      });
      await waitForPage('page-settings', 'settings before the footer link');
      await click('#app-footer a[data-legal="imprint"]');
      await waitForOpenedUrl(`${site}/impressum.php?lang=de`);
      await waitForPage('page-decks', 'after the footer link');
    });

    it('opens the help page in the interface language and leaves the screen alone', async () => {
      const site = await vendorSite();
      await inPage(() => {
        localStorage.setItem('vb_lang', 'en');
      });
      await click('#account-menu [data-action="help"]');
      await waitForOpenedUrl(`${site}/faq.php?lang=en`);
      assert.equal(await inPage(() => location.hash), '');
      await inPage(() => {
        localStorage.setItem('vb_lang', 'de');
      });
    });

    it('goes to the settings screen from the account menu', async () => {
      await click('#account-menu [data-action="settings"]');
      await waitForPage('page-settings', 'account menu settings item');
      assert.equal(await inPage(() => location.hash), '#settings');
      await inPage(() => {
        location.hash = '';
      });
      await waitForPage('page-decks', 'back to the deck list');
    });
  });

  describe('keyboard shortcuts', () => {
    // Returns whether the frame suppressed the key's default action.
    const press = (key, focusSelector = null) =>
      inPage(
        (k, selector) => {
          document.activeElement?.blur();
          const target = selector ? document.querySelector(selector) : document.body;
          target.focus();
          const event = new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true });
          target.dispatchEvent(event);
          return event.defaultPrevented;
        },
        key,
        focusSelector,
      );

    it('keeps Space and ArrowDown from scrolling the deck list, and does nothing else', async () => {
      await inPage(() => {
        const spacer = document.createElement('div');
        spacer.id = 'e2e-spacer';
        spacer.style.height = '3000px';
        document.getElementById('deck-list').append(spacer);
        window.scrollTo(0, 0);
      });
      for (const key of [' ', 'ArrowDown']) {
        assert.equal(await press(key), true, `"${key}" keeps its default action`);
      }
      assert.deepEqual(await visiblePages(), ['page-decks']);
      assert.equal(await inPage(() => window.scrollY), 0);
      assert.equal(await inPage(() => location.hash), '');
    });

    it('leaves other keys and typing in text fields alone', async () => {
      await inPage(() => {
        const field = document.createElement('input');
        field.id = 'e2e-field';
        document.getElementById('deck-list').append(field);
      });
      assert.equal(await press(' ', '#e2e-field'), false);
      assert.equal(await press('1'), false);
      assert.equal(await press('Enter'), false);
      await inPage(() => {
        document.getElementById('e2e-field').remove();
        document.getElementById('e2e-spacer').remove();
      });
    });

    it('hands a key to the handler of the page on screen only', async () => {
      // Recording handlers on two pages that have no keys of their own; the trainer's keys are
      // tested with real key presses in trainer.test.mjs.
      await browser.executeAsync((done) => {
        Promise.all([
          import(new URL('frame/ui/keyboard.js', document.baseURI).href),
          import(new URL('frame/ui/pages.js', document.baseURI).href),
        ]).then(([keyboard, pages]) => {
          window.e2eKeys = { 'page-stats': [], 'page-settings': [] };
          for (const pageId of Object.keys(window.e2eKeys)) {
            keyboard.registerPageKeys(pageId, (event) => window.e2eKeys[pageId].push(event.key));
          }
          window.e2eShowPage = pages.showPage;
          done();
        });
      });
      const seen = () => inPage(() => window.e2eKeys);
      const show = (pageId) => inPage((id) => window.e2eShowPage(id), pageId);

      await show('page-stats');
      for (const key of ['1', 'Enter', 'ArrowRight']) await press(key);
      await show('page-settings');
      await press('x');
      assert.deepEqual(await seen(), { 'page-stats': ['1', 'Enter', 'ArrowRight'], 'page-settings': ['x'] });

      await inPage(() => {
        const field = document.createElement('input');
        field.id = 'e2e-field';
        document.getElementById('settings-content').append(field);
      });
      await press('y', '#e2e-field');
      await inPage(() => document.getElementById('e2e-field').remove());
      await show('page-decks');
      assert.equal(await press('Enter'), false, 'the deck list has no handler that takes Enter');
      assert.deepEqual(await seen(), { 'page-stats': ['1', 'Enter', 'ArrowRight'], 'page-settings': ['x'] },
        'no key typed into a field, and none while a page without a handler is shown');
    });
  });

  it('gives the screens the page width, whatever their content', async () => {
    // Components as the screens draw them, with the shortest of contents.
    const drawings = {
      'page-trainer': [
        'trainer-content',
        '<div class="flashcard"><div class="card-front">Sim</div></div><div class="controls"></div>',
        ['.flashcard', '.controls'],
        500,
      ],
      'page-stats': ['stats-content', '<div class="stats-container">x</div>', ['.stats-container'], Infinity],
      'page-settings': ['settings-content', '<div class="settings-container">x</div>', ['.settings-container'], 500],
    };
    for (const [pageId, [containerId, markup, selectors, maxWidth]] of Object.entries(drawings)) {
      const boxes = await inPage(
        (page, container, html, sels) => {
          for (const p of document.querySelectorAll('.page')) p.classList.toggle('hidden', p.id !== page);
          document.getElementById(container).innerHTML = html;
          const box = (element) => {
            const { left, width } = element.getBoundingClientRect();
            return { centre: Math.round(left + width / 2), width: Math.round(width) };
          };
          const measured = { page: box(document.getElementById(page)) };
          for (const s of sels) measured[s] = box(document.querySelector(`#${container} ${s}`));
          document.getElementById(container).innerHTML = '';
          return measured;
        },
        pageId,
        containerId,
        markup,
        selectors,
      );
      for (const selector of selectors) {
        assert.deepEqual(
          boxes[selector],
          { centre: boxes.page.centre, width: Math.min(maxWidth, boxes.page.width) },
          `${selector} on ${pageId}`,
        );
      }
    }
    await inPage(() => {
      for (const p of document.querySelectorAll('.page')) p.classList.toggle('hidden', p.id !== 'page-decks');
    });
  });

  it('leaves a data document that cannot be read as it is', async () => {
    // Progress whose file lost one byte: not UTF-8, so the host cannot read it.
    const bytes = Buffer.concat([Buffer.from('{"word_progress":{"Ol'), Buffer.from([0xe1]), Buffer.from('":{}}}')]);
    const file = path.join(app.dataDir, 'app_data.json');
    await mkdir(app.dataDir, { recursive: true });
    await writeFile(file, bytes);

    const outcome = await browser.executeAsync((done) => {
      import(new URL('store/store.js', document.baseURI).href)
        .then(({ saveDeckOrder }) => saveDeckOrder({ a1: 0 }))
        .then(() => done('saved'), (error) => done(error.message));
    });
    assert.equal(
      outcome,
      'app_data.json could not be read (read: stream did not contain valid UTF-8); it was left unchanged',
    );
    assert.deepEqual(await readFile(file), bytes);
    await rm(file);
  });

  it('toggles the theme and keeps it across a restart', async () => {
    const themeState = () =>
      inPage(() => ({
        theme: document.documentElement.getAttribute('data-theme'),
        icon: document.getElementById('theme-btn').textContent,
        stored: localStorage.getItem('vb_theme'),
      }));

    await click('#theme-btn');
    assert.deepEqual(await themeState(), { theme: 'light', icon: SUN, stored: 'light' });
    // Let the 0.3 s colour fade finish before the picture.
    await browser.waitUntil(
      async () => (await inPage(() => getComputedStyle(document.body).backgroundColor)) === 'rgb(244, 247, 246)',
    );
    await app.screenshot('frame-light');

    app = await app.restart();
    browser = app.browser;
    assert.deepEqual(await themeState(), { theme: 'light', icon: SUN, stored: 'light' });

    await click('#theme-btn');
    assert.deepEqual(await themeState(), { theme: 'dark', icon: MOON, stored: 'dark' });
  });
});
