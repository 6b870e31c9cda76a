// The header as a learner sees and uses it.

import { pageShown, waitFor, waitForStillness } from './common.mjs';

export class Header {
  constructor(app) {
    this.app = app;
    this.browser = app.browser;
  }

  async clickLogo() {
    await this.app.click('#main-header .logo');
    await waitFor(this.browser, () => pageShown(this.browser, 'page-decks'), 'the logo did not lead to the deck list');
  }

  /** The number on the streak badge, or null while it shows none. */
  streakCount() {
    return this.browser.execute(() => {
      const number = document.querySelector('#streak-badge .streak-num');
      return number ? Number(number.textContent) : null;
    });
  }

  /** Whether the streak badge's icon is animating now. */
  streakIconMoving() {
    return this.browser.execute(() => (document.querySelector('#streak-badge .streak-icon')?.getAnimations() ?? [])
      .some((animation) => animation.playState === 'running'));
  }

  /** Waits until the streak badge's icon moves (true) or rests (false). */
  async waitStreakIconMoving(moving, why) {
    await waitFor(this.browser, async () => (await this.streakIconMoving()) === moving,
      `${why}: the streak badge ${moving ? 'rests' : 'still moves'}`);
  }

  theme() {
    return this.browser.execute(() => document.documentElement.getAttribute('data-theme'));
  }

  /** Switches the theme with the header button and waits for the page's colours to settle. */
  async toggleTheme() {
    const before = await this.theme();
    await this.app.click('#theme-btn');
    await waitFor(this.browser, async () => (await this.theme()) !== before, 'the theme button did not switch the theme');
    // The colours fade for a moment; a picture taken meanwhile would mix both themes.
    await waitForStillness(this.browser, 'the theme change');
  }

  /** Whether the menu `menuId` ('lang-menu', 'account-menu') shows, once its fade is over. */
  async menuShown(menuId) {
    await waitForStillness(this.browser, `the ${menuId}`);
    return this.browser.execute((id) => getComputedStyle(document.getElementById(id)).visibility === 'visible', menuId);
  }

  /** Whether the button of the menu `menuId` says, through aria-expanded, that the menu is open. */
  menuSaidShown(menuId) {
    return this.browser.execute((id) => document.querySelector(`[aria-controls="${id}"]`)?.getAttribute('aria-expanded') === 'true', menuId);
  }

  langMenuOpen() {
    return this.browser.execute(() => document.querySelector('.lang-dropdown')?.classList.contains('active') ?? false);
  }

  language() {
    return this.browser.execute(() => document.documentElement.lang);
  }

  /** The flag on the language button. */
  flag() {
    return this.browser.execute(() => document.getElementById('current-flag')?.textContent ?? null);
  }

  /** The theme button's symbol. */
  themeIcon() {
    return this.browser.execute(() => document.getElementById('theme-btn')?.textContent ?? null);
  }

  /** Clicks the language button; answers whether the menu is open afterwards. */
  async clickLangButton() {
    await this.app.click('#lang-trigger');
    return this.langMenuOpen();
  }

  async openLangMenu() {
    if (!(await this.langMenuOpen())) await this.app.click('#lang-trigger');
    await waitFor(this.browser, () => this.langMenuOpen(), 'the language menu did not open');
  }

  /** Clicks the entry of `lang` in the open menu, without waiting for any outcome. */
  clickLanguage(lang) {
    return this.app.click(`#lang-menu [data-lang="${lang}"]`);
  }

  /** Chooses `lang` ('en', 'de', 'fr', 'it') from the language menu and waits for the page to take it. */
  async chooseLanguage(lang) {
    await this.openLangMenu();
    await this.clickLanguage(lang);
    await waitFor(this.browser, async () => (await this.language()) === lang, `the page did not switch to ${lang}`);
    // The menu shows while the pointer rests on it; the learner moves on to the page.
    await this.restPointer();
  }

  /** Moves the pointer off the header (to the quiet strip at the view's left edge), so no menu shows by hover. */
  async restPointer() {
    const height = await this.browser.execute(() => window.innerHeight);
    await this.app.moveTo(2, Math.floor(height / 2));
    await waitFor(this.browser, () => this.browser.execute(() => !document.querySelector('.dropdown-wrapper:hover')),
      'the pointer stayed on a header menu');
  }

  /** The account menu opens while the pointer rests on its button; the entry is clicked from there. */
  async accountMenuItem(action) {
    await this.app.click('#account-trigger');
    await waitFor(this.browser, () => this.browser.execute((a) => {
      const item = document.querySelector(`#account-menu [data-action="${a}"]`);
      return Boolean(item) && getComputedStyle(item.closest('.dropdown-menu')).visibility === 'visible';
    }, action), 'the account menu did not open');
    await this.app.click(`#account-menu [data-action="${action}"]`);
  }

  async openSettings() {
    await this.accountMenuItem('settings');
    await waitFor(this.browser, () => this.browser.execute(() => !document.getElementById('page-settings').classList.contains('hidden')
      && Boolean(document.querySelector('#settings-content .settings-container'))), 'the settings screen did not show');
  }

  openHelp() {
    return this.accountMenuItem('help');
  }

  /** Clicks a footer link: 'imprint', 'terms' or 'privacy'. */
  clickFooterLink(name) {
    return this.app.click(`#app-footer a[data-legal="${name}"]`);
  }
}
