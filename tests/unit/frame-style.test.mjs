// The compiled style sheet: the token values of both themes, the shape and
// family tokens, the font faces, and the order of the partials.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';

const www = process.env.VERBOLT_WWW;
const sheet = (name) => readFile(path.join(www, 'scss', name), 'utf8');

// token: [light, dark]
const COLOR_TOKENS = {
  bg: ['#f4f7f6', '#121212'],
  surface: ['#ffffff', '#1e1e1e'],
  text: ['#263238', '#e0e0e0'],
  'text-secondary': ['#607d8b', '#b0bec5'],
  'text-muted': ['#90a4ae', '#78909c'],
  'card-bg': ['#ffffff', '#2d2d2d'],
  'card-shadow': ['rgba(0, 0, 0, 0.1)', 'rgba(0, 0, 0, 0.4)'],
  primary: ['#3498db', '#4fc3f7'],
  'primary-hover': ['#2980b9', '#29b6f6'],
  'primary-shadow': ['rgba(52, 152, 219, 0.3)', 'rgba(79, 195, 247, 0.3)'],
  correct: ['#66bb6a', '#81c784'],
  wrong: ['#ef5350', '#e57373'],
  'bar-bg': ['#cfd8dc', '#37474f'],
  'bar-fill': ['#4caf50', '#66bb6a'],
  'stats-bg': ['#f8f9fa', '#2d2d2d'],
  divider: ['#e0e0e0', '#424242'],
  'back-btn': ['#455a64', '#90a4ae'],
  'mode-bg': ['#cfd8dc', '#37474f'],
  'mode-text': ['#455a64', '#b0bec5'],
  'progress-text': ['#90a4ae', '#78909c'],
  'slow-btn': ['#8e24aa', '#ce93d8'],
  'slow-btn-hover': ['#7b1fa2', '#ba68c8'],
  'verb-highlight': ['#e65100', '#ff8a65'],
  'input-bg': ['#ffffff', '#2d2d2d'],
  'primary-alpha': ['rgba(52, 152, 219, 0.12)', 'rgba(79, 195, 247, 0.15)'],
  'custom-card-bg': ['#fff8e1', '#3e2723'],
  'custom-card-title': ['#e65100', '#ffcc80'],
  'custom-card-accent': ['#ff8f00', '#ffb74d'],
};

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

test('both themes set every colour token to its value', async () => {
  const css = await sheet('main.css');
  const light = declarations(css, ':root');
  const dark = declarations(css, ':root[data-theme=dark]');
  for (const [token, [lightValue, darkValue]] of Object.entries(COLOR_TOKENS)) {
    assert.equal(light[`--color-${token}`], lightValue, `light --color-${token}`);
    assert.equal(dark[`--color-${token}`], darkValue, `dark --color-${token}`);
  }
  // Beyond the table: the update banner's accent, defined in both themes, and the colours fixed
  // in both themes, held in tokens so that the high-contrast variants can change them.
  const FIXED = { 'on-fill': '#fff', danger: '#e53935', 'danger-hover': '#c62828', 'in-progress': '#ffa726', logo: '#0f3b99' };
  const extra = (set) => Object.keys(set).filter((name) => name.startsWith('--color-') && !(name.slice(8) in COLOR_TOKENS));
  const expectedExtra = ['--color-accent', ...Object.keys(FIXED).map((name) => `--color-${name}`)];
  assert.deepEqual(extra(light), expectedExtra);
  assert.deepEqual(extra(dark), expectedExtra);
  for (const [token, value] of Object.entries(FIXED)) {
    assert.equal(light[`--color-${token}`], value, `light --color-${token}`);
    assert.equal(dark[`--color-${token}`], value, `dark --color-${token}`);
  }
});

test('shape and family tokens', async () => {
  const root = declarations(await sheet('main.css'), ':root');
  assert.deepEqual(
    ['card', 'btn', 'box', 'sm'].map((name) => root[`--radius-${name}`]),
    ['30px', '18px', '25px', '12px'],
  );
  assert.equal(root['--font-family'], "'Inter', -apple-system, BlinkMacSystemFont, sans-serif");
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
