// The high-contrast variants of both themes (`prefers-contrast: more`): the style sheet is
// compiled as the build does, each variant's colours are resolved through its tokens the way
// the cascade applies them, and every text meets 4.5:1 and every control 3:1 (WCAG 2 relative
// luminance) against what it is drawn on. The pairs name the rules that draw them, so a rule
// that changes its token is checked with the new one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fileURLToPath } from 'node:url';
import * as sass from 'sass';

const MAIN_SCSS = fileURLToPath(new URL('../../interface/scss/main.scss', import.meta.url));
const css = sass.compile(MAIN_SCSS, { style: 'expanded' }).css;

const TEXT = 4.5;
const CONTROL = 3;

// ---- the compiled sheet: top-level rules, and the custom properties of each root rule ----

// Top-level blocks as [prelude, body], braces balanced.
function blocks(source) {
  const found = [];
  let depth = 0;
  let start = 0;
  let open = 0;
  for (let i = 0; i < source.length; i += 1) {
    if (source[i] === '{') {
      if (depth === 0) open = i;
      depth += 1;
    } else if (source[i] === '}') {
      depth -= 1;
      if (depth === 0) {
        found.push([source.slice(start, open).replace(/\/\*[\s\S]*?\*\//g, '').trim(), source.slice(open + 1, i)]);
        start = i + 1;
      }
    }
  }
  return found;
}

function declarationsOf(body) {
  const entries = body.split(';').map((line) => line.trim()).filter(Boolean)
    .map((line) => [line.slice(0, line.indexOf(':')).trim(), line.slice(line.indexOf(':') + 1).trim()]);
  return Object.fromEntries(entries);
}

// Selector -> declarations, later rules winning, as for one element matching that selector only.
function ruleTable(list) {
  const table = new Map();
  for (const [prelude, body] of list) {
    if (prelude.startsWith('@')) continue;
    for (const selector of prelude.split(',').map((part) => part.trim())) {
      table.set(selector, { ...table.get(selector), ...declarationsOf(body) });
    }
  }
  return table;
}

const topLevel = blocks(css);
const rules = ruleTable(topLevel);
const contrastMoreRules = ruleTable(topLevel
  .filter(([prelude]) => /^@media\b.*prefers-contrast:\s*more/.test(prelude))
  .flatMap(([, body]) => blocks(body)));

const ROOT = ':root';
const DARK_ROOT = ':root[data-theme=dark]';
const custom = (table, selector) => Object.fromEntries(
  Object.entries(table.get(selector) ?? {}).filter(([name]) => name.startsWith('--')));

// The properties on the root element, in cascade order: a dark rule outweighs any plain root
// rule, and within the same weight the later (high-contrast) rule wins.
const VARIANTS = {
  light: { ...custom(rules, ROOT) },
  dark: { ...custom(rules, ROOT), ...custom(rules, DARK_ROOT) },
  'light, more contrast': { ...custom(rules, ROOT), ...custom(contrastMoreRules, ROOT) },
  'dark, more contrast': {
    ...custom(rules, ROOT), ...custom(contrastMoreRules, ROOT),
    ...custom(rules, DARK_ROOT), ...custom(contrastMoreRules, DARK_ROOT),
  },
};

// ---- values: var() substitution, colours, luminance ----

function resolve(value, props, depth = 0) {
  assert.ok(depth < 10, `var() nested too deeply in ${value}`);
  const next = value.replace(/var\((--[\w-]+)(?:,\s*([^()]*(?:\([^()]*\))?[^()]*))?\)/g, (whole, name, fallback) => {
    if (Object.hasOwn(props, name)) return props[name];
    assert.ok(fallback !== undefined, `${name} is not set and has no fallback`);
    return fallback.trim();
  });
  return next === value ? value : resolve(next, props, depth + 1);
}

const COLOUR = /#[0-9a-f]{3,8}\b|rgba?\([^)]*\)/i;

function parseColour(text) {
  const match = text.match(COLOUR);
  if (!match) return null;
  const colour = match[0];
  if (colour.startsWith('#')) {
    const hex = colour.length <= 5 ? [...colour.slice(1)].map((c) => c + c).join('') : colour.slice(1);
    const [r, g, b] = [0, 2, 4].map((i) => Number.parseInt(hex.slice(i, i + 2), 16));
    const a = hex.length === 8 ? Number.parseInt(hex.slice(6, 8), 16) / 255 : 1;
    return { r, g, b, a };
  }
  const [r, g, b, a = 1] = colour.replace(/^rgba?\(|\)$/g, '').split(',').map((part) => Number(part.trim()));
  return { r, g, b, a };
}

// `top` drawn with its alpha over the opaque `bottom`.
function over(top, bottom) {
  const mix = (channel) => top[channel] * top.a + bottom[channel] * (1 - top.a);
  return { r: mix('r'), g: mix('g'), b: mix('b'), a: 1 };
}

function luminance({ r, g, b }) {
  const linear = (c) => {
    const s = c / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

function contrast(a, b) {
  const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (high + 0.05) / (low + 0.05);
}

test('the contrast formula', () => {
  const white = parseColour('#fff');
  const black = parseColour('#000000');
  assert.equal(contrast(white, black), 21);
  assert.equal(contrast(white, white), 1);
  assert.equal(contrast(white, black), contrast(black, white));
  // Half-transparent black on white is the middle grey.
  const grey = over(parseColour('rgba(0, 0, 0, 0.5)'), white);
  assert.deepEqual([grey.r, grey.g, grey.b], [127.5, 127.5, 127.5]);
  assert.ok(Math.abs(contrast(parseColour('#767676'), white) - 4.54) < 0.01);
});

// ---- the pairs: [what, role, foreground, background(s)] ----
// A place is [selector, property]; a background list is drawn bottom first (a translucent
// fill over the page). A foreground place may carry the rule's opacity as a third item.

const page = ['body', 'background-color'];
const card = ['.flashcard', 'background-color'];
const surface = ['.confirm-popup', 'background-color'];
const statBox = ['.stat-box', 'background-color'];
const settingsRow = ['.settings-item', 'background-color'];
const banner = ['.update-banner', 'background-color'];
const field = ['.write-input', 'background-color'];
const menu = ['.dropdown-menu', 'background-color'];

const PAIRS = [
  // Text.
  ['body text on the page', TEXT, ['body', 'color'], [page]],
  ['body text on a card', TEXT, ['body', 'color'], [card]],
  ['body text in a popup', TEXT, ['body', 'color'], [surface]],
  ['placeholder lines', TEXT, ['.no-decks', 'color'], [page]],
  ['session progress line', TEXT, ['.progress-text', 'color'], [page]],
  ['deck percent', TEXT, ['.progress-label', 'color'], [page]],
  ['My Words percent', TEXT, ['.deck-card-custom .progress-label', 'color'], [page]],
  ['My Words title', TEXT, ['.deck-card-custom .deck-title', 'color'], [page]],
  ['deck title under the pointer', TEXT, ['.deck-title:hover', 'color'], [['.deck-title:hover', 'background-color']]],
  ['order arrows', TEXT, ['.sort-btn', 'color'], [page]],
  ['order arrows under the pointer', TEXT, ['.sort-btn:hover', 'color'], [['.sort-btn:hover', 'background-color']]],
  ['icon button under the pointer', TEXT, ['.icon-btn:hover', 'color'], [['.icon-btn:hover', 'background-color']]],
  ['deck description close', TEXT, ['.deck-info-close', 'color'], [surface]],
  ['primary button text', TEXT, ['.session-btn', 'color'], [['.session-btn', 'background-color']]],
  ['primary button text under the pointer', TEXT, ['.session-btn', 'color'], [['.session-btn:hover', 'background-color']]],
  ['"Study now"', TEXT, ['.train-link', 'color'], [['.train-link', 'background-color']]],
  ['"Study now" under the pointer', TEXT, ['.train-link', 'color'], [['.train-link:hover', 'background-color']]],
  ['"Wrong" button', TEXT, ['.control-btn', 'color'], [['.control-btn.wrong', 'background-color']]],
  ['"Correct" button', TEXT, ['.control-btn', 'color'], [['.control-btn.right', 'background-color']]],
  ['play symbol', TEXT, ['.play-btn', 'color'], [['.play-btn', 'background-color']]],
  ['play symbol under the pointer', TEXT, ['.play-btn', 'color'], [['.play-btn:hover', 'background-color']]],
  ['abort button', TEXT, ['.abort-btn', 'color'], [page]],
  ['abort button under the pointer', TEXT, ['.abort-btn:hover', 'color'], [page]],
  ['card label', TEXT, ['.card-label', 'color'], [card]],
  ['card back text', TEXT, ['.card-back-text', 'color'], [card]],
  ['marked verb', TEXT, ['.verb-highlight', 'color'], [card]],
  ['answer field text', TEXT, ['.write-input', 'color'], [field]],
  ['answer field placeholder', TEXT, ['.write-input::placeholder', 'color'], [field]],
  ['right written answer', TEXT, ['.write-correct', 'color'], [card]],
  ['wrong written answer', TEXT, ['.write-wrong', 'color'], [card]],
  ['countdown', TEXT, ['.write-countdown', 'color'], [card]],
  ['verb window infinitive', TEXT, ['.vp-infin', 'color'], [surface]],
  ['verb window translation', TEXT, ['.vp-trans', 'color'], [surface]],
  ['verb window persons', TEXT, ['.vp-person', 'color'], [surface]],
  ['verb window tense captions', TEXT, ['.verb-popup h4', 'color'], [surface]],
  ['verb window close', TEXT, ['.vp-close', 'color'], [surface]],
  ['setup box lines', TEXT, ['.setup-box p', 'color'], [surface]],
  ['confirm "no"', TEXT, ['.confirm-btn', 'color'], [surface]],
  ['confirm "yes"', TEXT, ['.confirm-yes', 'color'], [['.confirm-yes', 'background-color']]],
  ['confirm "yes" under the pointer', TEXT, ['.confirm-yes', 'color'], [['.confirm-yes:hover', 'background-color']]],
  ['footer links', TEXT, ['.app-footer a', 'color', 'opacity'], [page]],
  ['footer links under the pointer', TEXT, ['.app-footer a:hover', 'color'], [page]],
  ['logo', TEXT, ['.logo', 'color'], [page]],
  ['menu items', TEXT, ['.dropdown-item', 'color'], [menu]],
  ['menu items under the pointer', TEXT, ['.dropdown-item', 'color'], [['.dropdown-item:hover', 'background-color']]],
  ['language check mark', TEXT, ['.item-check', 'color'], [menu]],
  ['statistics tab', TEXT, ['.stats-mode-tab', 'color'], [page]],
  ['active statistics tab', TEXT, ['.stats-mode-tab.active', 'color'], [page, ['.stats-mode-tab.active', 'background-color']]],
  ['statistics box labels', TEXT, ['.stat-box > :first-child', 'color'], [statBox]],
  ['due figure', TEXT, ['.stat-box.due > :nth-child(2)', 'color'], [statBox]],
  ['learned figure', TEXT, ['.stat-box.learned > :nth-child(2)', 'color'], [statBox]],
  ['in-progress figure', TEXT, ['.stat-box.learning > :nth-child(2)', 'color'], [statBox]],
  ['level labels', TEXT, ['.bar-label', 'color'], [page]],
  ['level counts', TEXT, ['.bar-count', 'color'], [page]],
  ['settings labels', TEXT, ['.settings-item-label', 'color'], [settingsRow]],
  ['settings descriptions', TEXT, ['.settings-item-desc', 'color'], [settingsRow]],
  ['streak field', TEXT, ['.settings-select', 'color'], [['.settings-select', 'background-color']]],
  ['update result lines', TEXT, ['.update-result-line', 'color'], [page]],
  ['update error line', TEXT, ['.update-result-line.is-error', 'color'], [page]],
  ['up-to-date line', TEXT, ['.update-result-line.is-current', 'color'], [page]],
  ['reset button', TEXT, ['.reset-link', 'color'], [page]],
  ['reset button under the pointer', TEXT, ['.reset-link:hover', 'color'], [page]],
  ['reset error', TEXT, ['.reset-error', 'color'], [page]],
  ['settings error', TEXT, ['.settings-error', 'color'], [page]],
  ['update banner text', TEXT, ['.update-text', 'color'], [banner]],
  ['update banner close', TEXT, ['.update-close', 'color'], [banner]],
  ['update banner button', TEXT, ['.update-btn', 'color'], [['.update-btn', 'background-color']]],
  ['answer history axis texts', TEXT, ['.history-axis', 'fill'], [page]],
  ['answer history shading key', TEXT, ['.history-shade-key', 'color'], [page]],
  ['unreadable answer history', TEXT, ['.history-unreadable', 'color'], [page]],

  // Controls: fills and borders against what surrounds them, glyph-only buttons, progress marks.
  ['primary button on the page', CONTROL, ['.session-btn', 'background-color'], [page]],
  ['primary button in a box', CONTROL, ['.session-btn', 'background-color'], [surface]],
  ['"Study now" on the page', CONTROL, ['.train-link', 'background-color'], [page]],
  ['"Wrong" on the page', CONTROL, ['.control-btn.wrong', 'background-color'], [page]],
  ['"Correct" on the page', CONTROL, ['.control-btn.right', 'background-color'], [page]],
  ['play button on the card', CONTROL, ['.play-btn', 'background-color'], [card]],
  ['slow button on the card', CONTROL, ['.slow-btn', 'background-color'], [card]],
  ['update button in the banner', CONTROL, ['.update-btn', 'background-color'], [banner]],
  ['update banner border', CONTROL, ['.update-banner', 'border'], [page]],
  ['confirm "yes" in the dialog', CONTROL, ['.confirm-yes', 'background-color'], [surface]],
  ['confirm "no" border', CONTROL, ['.confirm-btn', 'border'], [surface]],
  ['abort button border', CONTROL, ['.abort-btn', 'border'], [page]],
  ['reset button border', CONTROL, ['.reset-link', 'border'], [page]],
  ['statistics tab border', CONTROL, ['.stats-mode-tab', 'border'], [page]],
  ['active statistics tab border', CONTROL, ['.stats-mode-tab.active', 'border-color'], [page]],
  ['answer field border', CONTROL, ['.write-input', 'border'], [card]],
  ['answer field focus border', CONTROL, ['.write-input:focus', 'border-color'], [card]],
  ['streak field border', CONTROL, ['.settings-select', 'border'], [settingsRow]],
  ['switch track', CONTROL, ['.toggle-slider', 'background-color'], [settingsRow]],
  ['switch knob', CONTROL, ['.toggle-slider::before', 'background-color'], [['.toggle-slider', 'background-color']]],
  ['switch track, on', CONTROL, ['input:checked + .toggle-slider', 'background-color'], [settingsRow]],
  ['switch knob, on', CONTROL, ['.toggle-slider::before', 'background-color'], [['input:checked + .toggle-slider', 'background-color']]],
  ['back arrow', CONTROL, ['.back-btn', 'color'], [page]],
  ['deck icon buttons outline', CONTROL, ['.icon-btn', 'border'], [page]],
  ['theme button outline', CONTROL, ['.theme-toggle', 'border'], [page]],
  ['menu triggers outline', CONTROL, ['.dropdown-trigger', 'border'], [page]],
  ['My Words button outline', CONTROL, ['.bookmark-btn', 'border', 'opacity'], [card]],
  ['My Words remove button outline', CONTROL, ['.bookmark-btn', 'border', ['.remove-btn', 'opacity']], [card]],
  ['session progress in its track', CONTROL, ['.progress-fill', 'background-color'], [['.progress-bar', 'background-color']]],
  ['mastery ring in its track', CONTROL, ['.progress-fg', 'stroke'], [['.progress-bg', 'stroke']]],
  ['My Words ring in its track', CONTROL, ['.deck-card-custom .progress-fg', 'stroke'], [['.progress-bg', 'stroke']]],
  ['calendar day without answers, outline', CONTROL, ['.history-day.shade-0', 'stroke'], [page]],
  ...[1, 2, 3, 4].map((shade) => [`calendar day, shade ${shade}`, CONTROL, [`.history-day.shade-${shade}`, 'fill'], [page]]),
  ['due forecast bars', CONTROL, ['.forecast-bar', 'fill'], [page]],
];

function declared(selector, property) {
  const value = rules.get(selector)?.[property];
  assert.ok(value !== undefined, `no ${property} in the rule ${selector}`);
  return value;
}

// The colour a place draws with in `props`; null when it draws none (a border of "none").
function colourAt([selector, property], props) {
  return parseColour(resolve(declared(selector, property), props));
}

function opacityAt(place, props) {
  if (place === undefined) return 1;
  const [selector, property] = Array.isArray(place) ? place : [null, place];
  return Number(resolve(declared(selector, property), props));
}

function measure([, , [selector, property, opacityPlace], backgrounds], props) {
  const fromOwnRule = typeof opacityPlace === 'string' ? [selector, opacityPlace] : opacityPlace;
  const opacity = opacityAt(fromOwnRule, props);
  const ground = backgrounds.map((place) => colourAt(place, props))
    .reduce((below, top) => (top === null ? below : over(top, below)), { r: 255, g: 255, b: 255, a: 1 });
  const drawn = colourAt([selector, property], props);
  if (drawn === null) return 1;
  return contrast(over({ ...drawn, a: drawn.a * opacity }, ground), ground);
}

test('every pair names rules of the style sheet that draw a colour', () => {
  for (const pair of PAIRS) {
    const [what, , fg, backgrounds] = pair;
    for (const place of [fg, ...backgrounds]) declared(place[0], place[1]);
    assert.ok(Number.isFinite(measure(pair, VARIANTS.light)), what);
  }
});

test('more contrast, both themes: text 4.5:1 and controls 3:1 against what they sit on', () => {
  for (const variant of ['light, more contrast', 'dark, more contrast']) {
    const failures = PAIRS
      .map((pair) => [pair[0], pair[1], measure(pair, VARIANTS[variant])])
      .filter(([, needed, ratio]) => ratio < needed)
      .map(([what, needed, ratio]) => `${what}: ${ratio.toFixed(2)} < ${needed}`);
    assert.deepEqual(failures, [], variant);
  }
});

test('the variants change colours only: every name they set exists at normal contrast or is a switch with a fallback', () => {
  const normal = new Set([...Object.keys(VARIANTS.light), ...Object.keys(VARIANTS.dark)]);
  for (const selector of [ROOT, DARK_ROOT]) {
    const set = custom(contrastMoreRules, selector);
    assert.ok(Object.keys(set).length > 0, `no high-contrast rule ${selector}`);
    for (const name of Object.keys(set).filter((key) => !normal.has(key))) {
      // A name only the variant sets must be read with a fallback, so normal contrast keeps its look.
      assert.match(css, new RegExp(`var\\(${name},`), `${name} is read without a fallback`);
    }
  }
  // The dark variant sets each colour the light one sets: no light value reaches the dark theme.
  const colours = (selector) => Object.keys(custom(contrastMoreRules, selector)).filter((name) => name.startsWith('--color-')).sort();
  assert.deepEqual(colours(DARK_ROOT), colours(ROOT));
});

test('the checker tells the themes apart: normal contrast has pairs below the bar, the variants none', () => {
  const belowBar = (variant) => PAIRS.filter((pair) => measure(pair, VARIANTS[variant]) < pair[1]).length;
  assert.ok(belowBar('light') > 0);
  assert.ok(belowBar('dark') > 0);
  assert.equal(belowBar('light, more contrast') + belowBar('dark, more contrast'), 0);
});

test('the answer calendar: more answers never look fainter, in every variant', () => {
  for (const [variant, props] of Object.entries(VARIANTS)) {
    const ground = colourAt(page, props);
    const ratios = [1, 2, 3, 4].map((shade) => contrast(colourAt([`.history-day.shade-${shade}`, 'fill'], props), ground));
    ratios.slice(1).forEach((ratio, index) => assert.ok(ratio > ratios[index], `${variant}: shade ${index + 2} ${ratio.toFixed(2)} after ${ratios[index].toFixed(2)}`));
    // A day with answers stands out from the page, at normal contrast too.
    assert.ok(ratios[0] >= CONTROL, `${variant}: shade 1 ${ratios[0].toFixed(2)}`);
  }
});
