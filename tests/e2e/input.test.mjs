// Self-check of the harness's real input (xdotool under Xvfb): real clicks and keys reach the
// page where the tests aim them, and real keys do what a learner's keys do, default actions
// included, which events dispatched from a script never do.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchApp } from './harness.mjs';

describe('real input', () => {
  let app;
  let browser;

  before(async () => {
    app = await launchApp();
    browser = app.browser;
    await browser.waitUntil(async () => browser.execute(() => document.querySelectorAll('#deck-list .deck-card').length > 0), {
      timeoutMsg: 'the deck list did not show its cards',
    });
  });
  after(async () => {
    await app?.close();
  });

  const theme = () => browser.execute(() => document.documentElement.getAttribute('data-theme'));

  it('finds the web view on the X screen', async () => {
    const origin = await app.viewOrigin();
    assert.ok(Number.isFinite(origin.x) && Number.isFinite(origin.y), JSON.stringify(origin));
    assert.ok(origin.dpr > 0);
  });

  it('a real Space does not scroll the deck list', async () => {
    await browser.execute(() => {
      const spacer = document.createElement('div');
      spacer.id = 'e2e-spacer';
      spacer.style.height = '3000px';
      document.getElementById('deck-list').append(spacer);
      document.activeElement?.blur();
      window.scrollTo(0, 0);
    });
    // Shows that the page could scroll at all, and that a real key does so when the frame
    // leaves it alone: Page Down is no shortcut.
    await app.pressKey('Next');
    await browser.waitUntil(async () => (await browser.execute(() => window.scrollY)) > 0, {
      timeoutMsg: 'a real Page Down did not scroll the lengthened deck list',
    });
    await browser.execute(() => window.scrollTo(0, 0));
    await browser.waitUntil(async () => (await browser.execute(() => window.scrollY)) === 0);

    await app.pressKey('space');
    await app.pressKey('Down');
    assert.equal(await browser.execute(() => window.scrollY), 0);
    await browser.execute(() => document.getElementById('e2e-spacer').remove());
  });

  it('a real click on the theme button toggles the theme', async () => {
    const before = await theme();
    await app.click('#theme-btn');
    await browser.waitUntil(async () => (await theme()) !== before, { timeoutMsg: 'the theme did not change' });
    await app.click('#theme-btn');
    await browser.waitUntil(async () => (await theme()) === before, { timeoutMsg: 'the theme did not change back' });
  });

  it('a real Return presses the focused button, a dispatched one does not', async () => {
    const before = await theme();
    await browser.execute(() => {
      const button = document.getElementById('theme-btn');
      button.focus();
      button.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
      button.dispatchEvent(new KeyboardEvent('keyup', { key: 'Enter', bubbles: true, cancelable: true }));
    });
    assert.equal(await theme(), before, 'a dispatched Enter has no default action');

    await app.pressKey('Return');
    await browser.waitUntil(async () => (await theme()) !== before, {
      timeoutMsg: 'a real Return on the focused theme button did not press it',
    });
    await browser.execute(() => document.getElementById('theme-btn').blur());
  });
});
