// The compiled style sheet: the colour tokens of both themes against their roles, the shape and
// family tokens, the font faces, and the order of the partials.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';

const www = process.env.VERBOLT_WWW;
const sheet = (name) => readFile(path.join(www, 'scss', name), 'utf8');

// WCAG relative luminance and contrast ratio of '#rrggbb' colours.
function channels(hex) {
  assert.match(hex, /^#[0-9a-f]{6}$/i, `${hex} is not a #rrggbb colour`);
  return [1, 3, 5].map((at) => parseInt(hex.slice(at, at + 2), 16));
}
function luminance(hex) {
  const [r, g, b] = channels(hex).map((value) => value / 255)
    .map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
function contrast(a, b) {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

// The declarations of the first rule whose selector is exactly `selector`.
function declarations(css, selector) {
  const start = css.indexOf(`\n${selector} {`);
  assert.notEqual(start, -1, `no rule ${selector}`);
  const body = css.slice(css.indexOf('{', start) + 1, css.indexOf('}', start));
  return Object.fromEntries(
    body
      .split(';')
      .map((line) => line.trim())
      .filter(Boolean)
      .map((line) => [line.slice(0, line.indexOf(':')).trim(), line.slice(line.indexOf(':') + 1).trim()]),
  );
}

test('both themes define the same colour tokens, and each colour meets its role', async () => {
  const css = await sheet('main.css');
  const themes = { light: declarations(css, ':root'), dark: declarations(css, ':root[data-theme=dark]') };
  const colourNames = (set) => Object.keys(set).filter((name) => name.startsWith('--color-')).sort();
  assert.ok(colourNames(themes.light).length > 20, 'the light theme has its colour tokens');
  assert.deepEqual(colourNames(themes.dark), colourNames(themes.light));
  // [foreground, background, least contrast]: body text at AAA level, secondary text,
  // marked verbs and the answer colours at least at the large-text level.
  const pairs = [
    ['text', 'bg', 7], ['text', 'surface', 7], ['text', 'card-bg', 7], ['text', 'input-bg', 7],
    ['text-secondary', 'bg', 3], ['text-secondary', 'card-bg', 3],
    ['verb-highlight', 'card-bg', 3], ['wrong', 'card-bg', 3],
  ];
  for (const [name, set] of Object.entries(themes)) {
    const colour = (token) => set[`--color-${token}`];
    for (const [fg, bg, least] of pairs) {
      const ratio = contrast(colour(fg), colour(bg));
      assert.ok(ratio >= least, `${name}: ${fg} on ${bg} has contrast ${ratio.toFixed(2)}, below ${least}`);
    }
    const [r, g, b] = channels(colour('correct'));
    assert.ok(g > r && g > b, `${name}: the right-answer colour is green`);
    const [wr, wg, wb] = channels(colour('wrong'));
    assert.ok(wr > wg && wr > wb, `${name}: the wrong-answer colour is red`);
  }
  assert.ok(luminance(themes.dark['--color-bg']) < luminance(themes.light['--color-bg']), 'the dark theme is darker');
  assert.ok(luminance(themes.dark['--color-text']) > luminance(themes.dark['--color-bg']), 'dark: light text on dark ground');
});

test('shape and family tokens', async () => {
  const root = declarations(await sheet('main.css'), ':root');
  assert.deepEqual(
    ['card', 'btn', 'box', 'sm'].map((name) => root[`--radius-${name}`]),
    ['30px', '18px', '25px', '12px'],
  );
  assert.equal(root['--font-family'], "'Inter', sans-serif");
});

test('four upright Inter faces, each from its WOFF2 file, with swap display', async () => {
  const css = await sheet('main.css');
  const faces = [...css.matchAll(/@font-face \{([^}]*)\}/g)].map(([, body]) => body.replace(/\s+/g, ' ').trim());
  assert.deepEqual(
    faces,
    [
      [400, 'Regular'],
      [500, 'Medium'],
      [600, 'SemiBold'],
      [700, 'Bold'],
    ].map(
      ([weight, style]) =>
        `font-family: "Inter"; font-style: normal; font-weight: ${weight}; font-display: swap; ` +
        `src: url("../fonts/Inter18pt-${style}.woff2") format("woff2");`,
    ),
  );
});

test('the partials in their order, and a minified copy with source maps', async () => {
  const main = await readFile(new URL('../../interface/scss/main.scss', import.meta.url), 'utf8');
  assert.deepEqual(
    [...main.matchAll(/^@use '([^']+)';/gm)].map(([, name]) => name),
    ['fonts', 'tokens', 'reset', 'base', 'header', 'deck-list', 'trainer', 'statistics', 'settings', 'update-banner', 'learner-tools'],
  );
  const minified = await sheet('main.min.css');
  assert.ok(/:root\[data-theme=dark\]\{--color-bg: ?#121212;/.test(minified), 'minified dark tokens');
  assert.ok(!minified.includes('\n  '), 'minified has no indented lines');
  for (const map of ['main.css.map', 'main.min.css.map']) {
    assert.ok(JSON.parse(await sheet(map)).sources.length >= 10, map);
  }
});
