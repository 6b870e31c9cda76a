// The page frame in the real program: start-up, routes, language and account menus, theme,
// confirm dialog, legal links and the keyboard shortcuts, driven with the real pointer and
// keyboard. Each test starts its own program with an empty data home.

import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { watchConsoleErrors, withPageModule } from './harness.mjs';
import { ConfirmDialog, DeckList, Header, Settings, clickBareSpot, colours, route, shownPage, startLearner, unreadable, visit, waitFor, waitForPage, waitForStillness } from './pages.mjs';

const MOON = '\u{1F319}';
const SUN = '\u2600\uFE0F';
const FLAGS = { de: '\u{1F1E9}\u{1F1EA}', fr: '\u{1F1EB}\u{1F1F7}' };

const inPage = (app, fn, ...args) => app.browser.execute(fn, ...args);

const localKeys = (app) => inPage(app, () => ({ theme: localStorage.getItem('vb_theme'), lang: localStorage.getItem('vb_lang') }));

const vendorSite = (app) => withPageModule(app, 'site.js', (site) => site.VENDOR_SITE);

async function waitForOpenedUrl(app, url) {
  await app.browser.waitUntil(async () => (await app.openedUrls()).includes(url), {
    timeoutMsg: `the launcher never received ${url}; it saw ${await app.openedUrls()}`,
  });
}

// The heading, a deck title and the header's texts must read well in the theme on screen.
const READABLE = ['#decks-title', '.deck-card:not(.deck-card-custom) .deck-title', '#streak-badge .streak-num'];

test('starts in the dark theme and German, and writes both local keys', async (t) => {
  const { app, header, decks } = await startLearner(t);
  await decks.waitForCards();
  const state = await inPage(app, () => ({
    activeLangs: [...document.querySelectorAll('#lang-menu .dropdown-item.active')].map((i) => i.dataset.lang),
    badgeShown: getComputedStyle(document.getElementById('streak-badge')).display !== 'none',
    accountShown: getComputedStyle(document.querySelector('.account-dropdown')).display !== 'none',
    account: [...document.querySelectorAll('#account-menu .dropdown-item span')].map((s) => s.textContent),
  }));
  assert.deepEqual(state, {
    activeLangs: ['de'],
    badgeShown: true,
    accountShown: true,
    account: [TRANSLATIONS.de['account.help'], TRANSLATIONS.de['account.settings']],
  });
  assert.equal(await header.theme(), 'dark');
  assert.equal(await header.language(), 'de');
  assert.equal(await header.themeIcon(), MOON);
  assert.equal(await header.flag(), FLAGS.de);
  assert.equal(await decks.heading(), TRANSLATIONS.de['page.decks.title']);
  assert.equal(await route(app.browser), '');
  assert.equal(await shownPage(app.browser), 'page-decks');
  assert.deepEqual(await localKeys(app), { theme: 'dark', lang: 'de' });
  assert.deepEqual(unreadable(await colours(app.browser, READABLE)), []);
  await app.screenshot('frame-dark');
});

test('serves the document with its static structure, texts and settings', async (t) => {
  const { app } = await startLearner(t);
  // The document as served, before any module has touched it.
  const shape = await app.browser.executeAsync((done) => {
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

test('shows the screen of each address', async (t) => {
  const { app } = await startLearner(t);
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
  for (const [address, pageId] of routes) {
    // Hide every page first so that only the address's own handling can make one visible again.
    await inPage(app, () => {
      for (const page of document.querySelectorAll('.page')) page.classList.add('hidden');
    });
    await visit(app.browser, address);
    await app.browser.waitUntil(async () => (await shownPage(app.browser)) === pageId, {
      timeoutMsg: `address "${address}": expected only ${pageId} visible, saw ${await shownPage(app.browser)}`,
    });
  }
  await visit(app.browser, '', 'page-decks');
});

test('opens and closes the language menu by its button and clicks elsewhere', async (t) => {
  const { app, header } = await startLearner(t);
  const steps = [
    ['the button', () => header.clickLangButton(), true],
    ['the button again', () => header.clickLangButton(), false],
    ['the button', () => header.clickLangButton(), true],
    // The menu's entries cover all of it; the header's free space beside it is the nearest spot.
    ['the header\'s free space', () => clickBareSpot(app, '#main-header'), false],
    ['the button', () => header.clickLangButton(), true],
    ['the heading', () => app.click('#decks-title'), false],
  ];
  for (const [what, act, open] of steps) {
    await act();
    assert.equal(await header.langMenuOpen(), open, `after a click on ${what}`);
  }
});

// What the style sheet shows and what the menu's button tells a screen reader (aria-expanded).
async function assertMenuShown(header, menuId, shown, message) {
  assert.equal(await header.menuShown(menuId), shown, message);
  assert.equal(await header.menuSaidShown(menuId), shown, `${message}, as its button tells a screen reader`);
}

test('a menu closed by its button or a choice stays closed once the pointer leaves it', async (t) => {
  const { header } = await startLearner(t);
  await header.clickLangButton();
  await header.clickLangButton();
  await header.restPointer();
  await assertMenuShown(header, 'lang-menu', false, 'the menu stayed open after its button closed it');
  await header.chooseLanguage('fr');
  await assertMenuShown(header, 'lang-menu', false, 'the menu stayed open after the choice');
});

test('the header menus open under the keyboard focus and close with Escape or a choice', async (t) => {
  const { app, header, decks, keys } = await startLearner(t);
  await decks.waitForCards();
  await keys.tabTo('#lang-trigger');
  await assertMenuShown(header, 'lang-menu', true, 'the focused language button left its menu closed');
  await keys.pressEscape();
  await assertMenuShown(header, 'lang-menu', false, 'Escape left the menu open');
  assert.equal(await keys.focused('#lang-trigger'), true, 'Escape took the focus off the button');
  await app.pressKey('Tab');
  assert.equal(await keys.focused('#lang-menu *'), false, 'Tab went into the closed menu');

  // Back on the button the menu opens again; Enter on an entry chooses it and closes the menu.
  await keys.tabTo('#lang-trigger', { back: true });
  await keys.tabTo('#lang-menu [data-lang="fr"]', { limit: 4 });
  await keys.pressEnter();
  await waitFor(app.browser, async () => (await header.language()) === 'fr', 'Enter did not choose French');
  await assertMenuShown(header, 'lang-menu', false, 'the menu stayed open after the choice');
  assert.equal(await keys.focused('#lang-trigger'), true, 'the choice did not give the focus back to the button');

  await keys.tabTo('#account-trigger');
  await assertMenuShown(header, 'account-menu', true, 'the focused account button left its menu closed');
  await keys.tabTo('#account-menu [data-action="settings"]', { limit: 3 });
  await keys.pressEnter();
  await keys.waitForPage('page-settings');
  await assertMenuShown(header, 'account-menu', false, 'the account menu stayed open over the settings');
});

test('ignores the language in use and switches to another one', async (t) => {
  const { app, header, decks } = await startLearner(t);
  await decks.waitForCards();
  await header.openLangMenu();
  // A redraw would replace this text.
  await inPage(app, () => { document.getElementById('decks-title').textContent = 'not redrawn'; });
  await header.clickLanguage('de');
  assert.equal(await header.langMenuOpen(), true, 'choosing the current language keeps the menu open');
  assert.equal(await decks.heading(), 'not redrawn');

  await decks.markCards();
  await header.chooseLanguage('fr');
  await decks.waitForRedraw('choosing French');
  const state = await inPage(app, () => ({
    activeLangs: [...document.querySelectorAll('#lang-menu .dropdown-item.active')].map((i) => i.dataset.lang),
    account: [...document.querySelectorAll('#account-menu .dropdown-item span')].map((s) => s.textContent),
  }));
  assert.deepEqual(state, {
    activeLangs: ['fr'],
    account: [TRANSLATIONS.fr['account.help'], TRANSLATIONS.fr['account.settings']],
  });
  assert.equal(await header.flag(), FLAGS.fr);
  assert.equal(await decks.heading(), TRANSLATIONS.fr['page.decks.title']);
  assert.equal((await localKeys(app)).lang, 'fr');
  assert.equal(await header.langMenuOpen(), false, 'choosing another language closes the menu');
  assert.equal(await shownPage(app.browser), 'page-decks');

  await header.chooseLanguage('de');
  assert.equal((await localKeys(app)).lang, 'de');
});

// The dialog as the frame offers it to every screen, with a message no screen asks (markup in it).
async function openConfirm(app, message) {
  await withPageModule(app, 'confirm.js', (confirm, text) => {
    window.e2eConfirmOutcome = 'pending';
    confirm.showConfirm(text).then((answer) => { window.e2eConfirmOutcome = answer; });
  }, message);
  await new ConfirmDialog(app).waitOpen();
}

const confirmOutcome = (app) => inPage(app, () => window.e2eConfirmOutcome);

test('the confirm dialog shows the message as text with translated buttons, and stays open on clicks inside', async (t) => {
  const { app, confirm } = await startLearner(t);
  const message = 'Alles <b>löschen</b> & "neu" beginnen?';
  await openConfirm(app, message);
  assert.deepEqual(await confirm.shown(), {
    message,
    elements: 0,
    buttons: [
      ['confirm-cancel', TRANSLATIONS.de['common.cancel']],
      ['confirm-ok', TRANSLATIONS.de['common.confirm']],
    ],
  });
  for (const inside of ['.confirm-popup', '.confirm-message', '.confirm-buttons']) {
    await clickBareSpot(app, `#confirm-overlay ${inside}`);
    assert.equal(await confirm.count(), 1, `a click on ${inside} keeps the dialog`);
  }
  assert.equal(await confirmOutcome(app), 'pending');
});

test('the confirm dialog answers for each way out and leaves no overlay', async (t) => {
  const { app, confirm } = await startLearner(t);
  const endings = [
    ['the confirm button', () => confirm.confirm(), true],
    ['the cancel button', () => confirm.cancel(), false],
    ['the dimmed backdrop', () => confirm.clickBackdrop(), false],
  ];
  for (const [name, act, expected] of endings) {
    await openConfirm(app, 'Sitzung beenden?');
    await act();
    await app.browser.waitUntil(async () => (await confirmOutcome(app)) !== 'pending', { timeoutMsg: `no answer after ${name}` });
    assert.equal(await confirmOutcome(app), expected, name);
    assert.equal(await confirm.count(), 0, name);
  }
});

test('the imprint opens through the launcher and the deck list shows', async (t) => {
  const { app, header } = await startLearner(t);
  const site = await vendorSite(app);
  await header.openSettings();
  await header.clickFooterLink('imprint');
  await waitForOpenedUrl(app, `${site}/impressum.php?lang=de`);
  await waitForPage(app.browser, 'page-decks', 'the footer link');
});

test('the help page opens in the interface language and leaves the screen alone', async (t) => {
  const { app, header } = await startLearner(t);
  const site = await vendorSite(app);
  await header.chooseLanguage('en');
  await header.openHelp();
  await waitForOpenedUrl(app, `${site}/faq.php?lang=en`);
  assert.equal(await route(app.browser), '');
  assert.equal(await shownPage(app.browser), 'page-decks');
});

test('the account menu leads to the settings screen', async (t) => {
  const { app, header } = await startLearner(t);
  await header.openSettings();
  assert.equal(await route(app.browser), 'settings');
  await new Settings(app).back();
});

// Notes every keydown after the frame's own listener has seen it: the key and whether its default
// action (scrolling, typing) was suppressed.
async function watchKeys(app) {
  await inPage(app, () => {
    window.e2eKeyLog = [];
    window.addEventListener('keydown', (event) => window.e2eKeyLog.push([event.key, event.defaultPrevented]));
  });
}

const keyLog = (app) => inPage(app, () => window.e2eKeyLog.splice(0));

// A text field on the page's screen, clicked so that it has the keyboard focus.
async function focusNewField(app, containerId) {
  await inPage(app, (id) => {
    const field = document.createElement('input');
    field.id = 'e2e-field';
    document.getElementById(id).append(field);
  }, containerId);
  await app.click('#e2e-field');
  await app.browser.waitUntil(() => inPage(app, () => document.activeElement?.id === 'e2e-field'),
    { timeoutMsg: 'the field did not take the focus' });
}

test('Space and Down do not scroll the deck list; other keys and typing in text fields are left alone', async (t) => {
  const { app, decks } = await startLearner(t);
  await decks.waitForCards();
  await inPage(app, () => {
    const spacer = document.createElement('div');
    spacer.style.height = '3000px';
    document.getElementById('deck-list').append(spacer);
    window.scrollTo(0, 0);
  });
  await watchKeys(app);
  await app.pressKey('space', 'Down');
  assert.deepEqual(await keyLog(app), [[' ', true], ['ArrowDown', true]]);
  assert.equal(await inPage(app, () => window.scrollY), 0);
  assert.equal(await shownPage(app.browser), 'page-decks');
  assert.equal(await route(app.browser), '');

  await app.pressKey('1', 'Return');
  assert.deepEqual(await keyLog(app), [['1', false], ['Enter', false]]);

  await focusNewField(app, 'deck-list');
  await app.pressKey('space', 'Down');
  assert.deepEqual(await keyLog(app), [[' ', false], ['ArrowDown', false]]);
  assert.equal(await inPage(app, () => document.getElementById('e2e-field').value), ' ', 'Space typed a blank');
});

test('a key goes to the handler of the page on screen only, never from a text field', async (t) => {
  const { app, decks, header } = await startLearner(t);
  // Recording handlers on two screens without keys of their own; the trainer's keys are tested
  // with real key presses in trainer.test.mjs.
  await withPageModule(app, 'keyboard.js', (keyboard) => {
    window.e2eKeys = { 'page-stats': [], 'page-settings': [] };
    for (const pageId of Object.keys(window.e2eKeys)) {
      keyboard.registerPageKeys(pageId, (event) => window.e2eKeys[pageId].push(event.key));
    }
  });
  const seen = () => inPage(app, () => window.e2eKeys);
  await watchKeys(app);

  await decks.openStats('smalltalk');
  await app.pressKey('1', 'Return', 'Right');
  await header.openSettings();
  await app.pressKey('x');
  assert.deepEqual(await seen(), { 'page-stats': ['1', 'Enter', 'ArrowRight'], 'page-settings': ['x'] });

  await focusNewField(app, 'settings-content');
  await app.pressKey('y');
  await new Settings(app).back();
  await keyLog(app);
  await app.pressKey('Return');
  assert.deepEqual(await keyLog(app), [['Enter', false]], 'the deck list has no handler that takes Enter');
  assert.deepEqual(await seen(), { 'page-stats': ['1', 'Enter', 'ArrowRight'], 'page-settings': ['x'] },
    'no key typed into a field, and none while a page without a handler is shown');
});

test('gives the screens the page width, whatever their content', async (t) => {
  const { app } = await startLearner(t);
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
    const boxes = await inPage(app, (page, container, html, sels) => {
      for (const p of document.querySelectorAll('.page')) p.classList.toggle('hidden', p.id !== page);
      document.getElementById(container).innerHTML = html;
      const box = (element) => {
        const { left, width } = element.getBoundingClientRect();
        return { centre: Math.round(left + width / 2), width: Math.round(width) };
      };
      const measured = { page: box(document.getElementById(page)) };
      for (const s of sels) measured[s] = box(document.querySelector(`#${container} ${s}`));
      return measured;
    }, pageId, containerId, markup, selectors);
    for (const selector of selectors) {
      assert.deepEqual(boxes[selector], { centre: boxes.page.centre, width: Math.min(maxWidth, boxes.page.width) },
        `${selector} on ${pageId}`);
    }
  }
});

test('a data document that cannot be read is left as it is', async (t) => {
  const { app, decks } = await startLearner(t);
  await decks.waitForCards();
  // Progress whose file lost one byte: not UTF-8, so the host cannot read it.
  const bytes = Buffer.concat([Buffer.from('{"word_progress":{"Ol'), Buffer.from([0xe1]), Buffer.from('":{}}}')]);
  const file = path.join(app.dataDir, 'app_data.json');
  await mkdir(app.dataDir, { recursive: true });
  await writeFile(file, bytes);

  // Moving a deck saves the order into that document.
  const errors = await watchConsoleErrors(app);
  await decks.move('a1', 'up');
  const report = await errors.reported(/app_data\.json/);
  assert.ok(report.endsWith('app_data.json could not be read (read: stream did not contain valid UTF-8); it was left unchanged'),
    report);
  assert.deepEqual(await readFile(file), bytes);
});

test('the theme button switches the theme, which keeps across a restart and reads well in both', async (t) => {
  const { app, header } = await startLearner(t);
  await new DeckList(app).waitForCards();
  const themeState = async (shown, shownHeader) => ({
    theme: await shownHeader.theme(),
    icon: await shownHeader.themeIcon(),
    stored: (await localKeys(shown)).theme,
  });
  const dark = await colours(app.browser, READABLE);

  await header.toggleTheme();
  assert.deepEqual(await themeState(app, header), { theme: 'light', icon: SUN, stored: 'light' });
  const light = await colours(app.browser, READABLE);
  assert.notEqual(light.page, dark.page, 'the page colour changes with the theme');
  assert.deepEqual(unreadable(light), []);
  await app.screenshot('frame-light');

  const again = await app.restart();
  t.after(() => again.close());
  const header2 = new Header(again);
  await new DeckList(again).waitForCards();
  await waitForStillness(again.browser, 'the page after the restart');
  assert.deepEqual(await themeState(again, header2), { theme: 'light', icon: SUN, stored: 'light' });
  assert.equal((await colours(again.browser, [])).page, light.page, 'the restart shows the light colours');

  await header2.toggleTheme();
  assert.deepEqual(await themeState(again, header2), { theme: 'dark', icon: MOON, stored: 'dark' });
  assert.equal((await colours(again.browser, [])).page, dark.page);
});
