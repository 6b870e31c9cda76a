// Page objects shared by the screens: waiting for what the page shows.

import { launchApp } from '../harness.mjs';
import { ConfirmDialog } from './confirm-dialog.mjs';
import { DataSettings } from './data-settings.mjs';
import { DeckList } from './deck-list.mjs';
import { DueFigures } from './due-figures.mjs';
import { Header } from './header.mjs';
import { KeyOverview } from './key-overview.mjs';
import { Keyboard } from './keyboard.mjs';
import { Settings } from './settings.mjs';
import { Stats } from './stats.mjs';
import { Stored } from './stored.mjs';
import { Trainer } from './trainer.mjs';
import { UndoAnswer } from './undo-answer.mjs';
import { UpdateBanner } from './update-banner.mjs';
import { WordListScreen } from './word-list-screen.mjs';
import { Writing } from './writing.mjs';

const WAIT_MS = 15_000;

export function waitFor(browser, condition, message) {
  return browser.waitUntil(condition, { timeout: WAIT_MS, timeoutMsg: message });
}

export function pageShown(browser, pageId) {
  return browser.execute((id) => {
    const page = document.getElementById(id);
    return Boolean(page) && !page.classList.contains('hidden');
  }, pageId);
}

// The accessible name of the first element matching `selector` (null without one): the
// browser's own computation where the driver offers it, else the name the markup gives
// (aria-label, aria-labelledby, then the text), which is what that computation starts from.
export async function accessibleName(browser, selector) {
  const element = await browser.$(selector);
  if (!(await element.isExisting())) return null;
  try {
    return await element.getComputedLabel();
  } catch {
    return browser.execute((target) => {
      const labelledBy = target.getAttribute('aria-labelledby');
      if (target.hasAttribute('aria-label')) return target.getAttribute('aria-label');
      if (labelledBy) return labelledBy.split(/\s+/).map((id) => document.getElementById(id)?.textContent ?? '').join(' ');
      return target.textContent.trim();
    }, element);
  }
}

// The trainer ignores a second answer within this time of the last one (a double press).
// A learner reading the next card is slower; the page object waits it out before answering.
export const ANSWER_GUARD_MS = 500;

export const COUNT_BUTTONS = ['10', '20', '30', 'All'];

export const MODE_BUTTONS = ['flash', 'write', 'listen'];

export async function preferMoreContrast(app) {
  const switched = await app.browser.execute(() => {
    let count = 0;
    const visit = (rules) => {
      for (const rule of rules) {
        if (rule instanceof CSSMediaRule && /prefers-contrast:\s*more/.test(rule.conditionText)) {
          rule.media.appendMedium('all');
          count += 1;
        }
        if (rule.cssRules) visit(rule.cssRules);
      }
    };
    for (const sheet of document.styleSheets) visit(sheet.cssRules);
    return count;
  });
  if (switched === 0) throw new Error('the style sheet has no rule for more contrast');
  // Let the colour transitions finish before anything is measured or photographed.
  await waitFor(app.browser, () => app.browser.executeAsync((done) => {
    const running = document.getAnimations().some((animation) => animation.playState === 'running'
      && animation.effect?.getComputedTiming().iterations !== Infinity);
    done(!running);
  }), 'the page did not settle after switching to more contrast');
}

/**
 * The contrast ratio (WCAG 2) the engine draws between the colour `fg` ([selector, property]),
 * taken with its element's opacity, and the opaque colour `bg`, from computed styles.
 */

export function drawnContrast(app, fg, bg) {
  return app.browser.execute(([fgSelector, fgProperty], [bgSelector, bgProperty]) => {
    const rgba = (text) => {
      const [r, g, b, a = 1] = text.match(/[\d.]+/g).map(Number);
      return { r, g, b, a };
    };
    const style = (selector) => getComputedStyle(document.querySelector(selector));
    const ground = rgba(style(bgSelector)[bgProperty]);
    const top = rgba(style(fgSelector)[fgProperty]);
    const alpha = top.a * Number(style(fgSelector).opacity);
    const drawn = ['r', 'g', 'b'].map((c) => top[c] * alpha + ground[c] * (1 - alpha));
    const luminance = (channels) => {
      const [r, g, b] = channels.map((c) => {
        const s = c / 255;
        return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const [high, low] = [luminance(drawn), luminance([ground.r, ground.g, ground.b])].sort((x, y) => y - x);
    return (high + 0.05) / (low + 0.05);
  }, fg, bg);
}

/** The accent keys under the writing exercise's answer field. */

export function shownPage(browser) {
  return browser.execute(() => [...document.querySelectorAll('.page')]
    .filter((page) => !page.classList.contains('hidden')).map((page) => page.id).join() || null);
}

export function waitForPage(browser, pageId, what) {
  return waitFor(browser, () => pageShown(browser, pageId), `${what} did not show ${pageId}`);
}

/** The address of the page after its '#', e.g. 'stats?deck=a1'. */

export function route(browser) {
  return browser.execute(() => location.hash.replace(/^#/, ''));
}

/**
 * Goes to `address` as a link inside the program would (only for addresses no control leads to,
 * such as a mode the tabs do not offer); waits for the page of the address.
 */

export async function visit(browser, address, pageId) {
  await browser.execute((hash) => { location.hash = `#${hash}`; }, address);
  if (pageId) await waitForPage(browser, pageId, `the address #${address}`);
}

// WCAG's contrast ratio of two 'rgb(...)' colours.
function contrastRatio(a, b) {
  const luminance = (colour) => {
    const [r, g, b2] = colour.match(/[\d.]+/g).slice(0, 3).map((v) => {
      const c = Number(v) / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b2;
  };
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

/**
 * The colours the learner sees: the page's background, and for each selector's first match its
 * text colour, the colour behind it (the nearest opaque background up its ancestors, the page's
 * at the top), their contrast ratio and the ratio its text size requires. A match that is not
 * displayed answers null.
 */

export async function colours(browser, selectors) {
  const seen = await browser.execute((list) => {
    const parse = (colour) => {
      const [r, g, b, a = 1] = (colour.match(/[\d.]+/g) ?? [0, 0, 0, 0]).map(Number);
      return colour === 'transparent' ? [0, 0, 0, 0] : [r, g, b, a];
    };
    // Translucent backgrounds (a tint over a card) are laid over what lies under them, up to the
    // first opaque one; the root's colour (or white) lies under all.
    const behind = (element) => {
      const layers = [];
      for (let node = element; node; node = node.parentElement) {
        const colour = parse(getComputedStyle(node).backgroundColor);
        if (colour[3] > 0) layers.push(colour);
        if (colour[3] >= 1) break;
      }
      let [r, g, b] = layers.at(-1)?.[3] >= 1 ? layers.pop() : [255, 255, 255];
      for (const [lr, lg, lb, la] of layers.reverse()) {
        [r, g, b] = [lr * la + r * (1 - la), lg * la + g * (1 - la), lb * la + b * (1 - la)];
      }
      return `rgb(${Math.round(r)}, ${Math.round(g)}, ${Math.round(b)})`;
    };
    const page = behind(document.body);
    const texts = {};
    for (const selector of list) {
      const element = document.querySelector(selector);
      texts[selector] = element && element.getBoundingClientRect().width > 0
        ? {
          text: getComputedStyle(element).color,
          background: behind(element),
          fontSize: Number.parseFloat(getComputedStyle(element).fontSize),
          fontWeight: Number(getComputedStyle(element).fontWeight),
        } : null;
    }
    return { page, texts };
  }, selectors);
  for (const entry of Object.values(seen.texts)) {
    if (!entry) continue;
    entry.contrast = contrastRatio(entry.text, entry.background);
    // WCAG AA: 4.5:1, or 3:1 for large text (24 px, or 18.66 px bold).
    const large = entry.fontSize >= 24 || (entry.fontSize >= 18.66 && entry.fontWeight >= 700);
    entry.required = large ? 3 : 4.5;
  }
  return seen;
}

/** The entries of colours() whose contrast is below what their text size requires, as readable lines. */

export function unreadable(seen) {
  return Object.entries(seen.texts).filter(([, entry]) => entry && entry.contrast < entry.required)
    .map(([selector, entry]) => `${selector}: ${entry.text} on ${entry.background}, ${entry.contrast.toFixed(2)}:1 (needs ${entry.required}:1)`);
}

/**
 * Clicks the first match of `selector` on a spot of its own, where none of its children lies
 * (e.g. a menu's background between its entries); fails when its children cover it all.
 */

export async function clickBareSpot(app, selector) {
  const point = await app.browser.execute((s) => {
    const element = document.querySelector(s);
    const box = element.getBoundingClientRect();
    for (let y = Math.ceil(box.top) + 1; y < box.bottom - 1; y += 1) {
      for (let x = Math.ceil(box.left) + 1; x < box.right - 1; x += 4) {
        if (document.elementFromPoint(x, y) === element) return { x, y };
      }
    }
    return null;
  }, selector);
  if (!point) throw new Error(`${selector} has no spot of its own to click`);
  await app.clickAt(point.x, point.y);
}

/** Waits until no finite animation or transition runs (colour fades, growing bars). */

export function waitForStillness(browser, what) {
  return waitFor(browser, () => browser.execute(() => !document.getAnimations().some((animation) =>
    animation.playState === 'running' && animation.effect?.getComputedTiming().iterations !== Infinity)),
  `${what} kept moving`);
}


/** The confirm dialog in front of any screen. */

export async function startLearner(t, options) {
  const app = await launchApp(options);
  t.after(() => app.close());
  return {
    app,
    browser: app.browser,
    decks: new DeckList(app),
    header: new Header(app),
    trainer: new Trainer(app),
    writing: new Writing(app),
    keys: new Keyboard(app),
    stored: new Stored(app),
    overview: new KeyOverview(app),
    due: new DueFigures(app),
    words: new WordListScreen(app),
    data: new DataSettings(app),
    undo: new UndoAnswer(app),
    confirm: new ConfirmDialog(app),
    stats: new Stats(app),
    settings: new Settings(app),
    banner: new UpdateBanner(app),
  };
}
