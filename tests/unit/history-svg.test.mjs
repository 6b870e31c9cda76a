import { test } from 'node:test';
import assert from 'node:assert/strict';
import { calendarSvg, forecastSvg, shadeKeySvg, svgNumber } from '../../interface/progress/history/history-svg.js';

const HOSTILE = '<script>alert("&")</script>\'';

const rects = (svg, className) => [...svg.matchAll(/<rect class="([^"]*)" x="([\d.]+)" y="([\d.]+)" width="([\d.]+)" height="([\d.]+)"/g)]
  .filter((match) => match[1] === className)
  .map((match) => ({ x: Number(match[2]), y: Number(match[3]), width: Number(match[4]), height: Number(match[5]) }));

function week(shades, titles = shades.map(() => 'a day')) {
  return shades.map((shade, row) => (shade === null ? null : { shade, title: titles[row] }));
}

test('numbers in the markup are finite; anything else is refused before it is drawn', () => {
  assert.equal(svgNumber(12), '12');
  assert.equal(svgNumber(1 / 3), '0.33');
  for (const bad of [Number.NaN, Infinity, -Infinity, '12', undefined]) assert.throws(() => svgNumber(bad), TypeError);
});

test('texts reach the drawings as text, never as markup', () => {
  const calendar = calendarSvg({
    weeks: [week([0, 1, 2, 3, 4, 0, 0], new Array(7).fill(HOSTILE))],
    rowLabels: [HOSTILE, '', '', '', '', '', ''],
    monthLabels: [HOSTILE],
  });
  const forecast = forecastSvg({ days: [{ count: 2, title: HOSTILE, label: HOSTILE }, { count: 0, title: HOSTILE, label: '' }] });
  for (const svg of [calendar, forecast]) {
    assert.doesNotMatch(svg, /<script/);
    assert.match(svg, /&lt;script&gt;alert\("&amp;"\)&lt;\/script&gt;'/);
    assert.match(svg, /^<svg [^>]*aria-hidden="true"/);
    assert.match(svg, /<\/svg>$/);
  }
});

test('the calendar draws a square per shown day, in its shade, week by week and Monday on top', () => {
  const weeks = [week([0, 1, 2, 3, 4, 1, 0]), week([4, 4, null, null, null, null, null])];
  const svg = calendarSvg({ weeks, rowLabels: ['Mo', '', 'Mi', '', 'Fr', '', ''], monthLabels: ['Jan', ''] });
  const squares = [0, 1, 2, 3, 4].map((shade) => rects(svg, `history-day shade-${shade}`));
  assert.deepEqual(squares.map((list) => list.length), [2, 2, 1, 1, 3]);
  const all = squares.flat().sort((a, b) => a.x - b.x || a.y - b.y);
  // Two columns: seven squares, then two, one row apart each.
  const columns = [...new Set(all.map((square) => square.x))];
  assert.equal(columns.length, 2);
  assert.deepEqual(all.filter((square) => square.x === columns[1]).map((square) => square.y), all.slice(0, 2).map((square) => square.y));
  assert.equal(new Set(all.map((square) => `${square.width}x${square.height}`)).size, 1, 'all squares alike');
  assert.deepEqual([...svg.matchAll(/<text [^>]*>([^<]*)<\/text>/g)].map((match) => match[1]), ['Mo', 'Mi', 'Fr', 'Jan']);
});

test('the shading key shows every shade once, no shade first', () => {
  const svg = shadeKeySvg(4);
  const order = [...svg.matchAll(/shade-(\d)/g)].map((match) => Number(match[1]));
  assert.deepEqual(order, [0, 1, 2, 3, 4]);
});

test('forecast bars stand on one line, as tall as their counts say; an empty day has none', () => {
  const counts = [5, 0, 1, 10, 3];
  const svg = forecastSvg({ days: counts.map((count) => ({ count, title: `${count}`, label: '' })) });
  const tracks = rects(svg, 'forecast-track');
  const bars = rects(svg, 'forecast-bar');
  assert.equal(tracks.length, counts.length);
  assert.equal(bars.length, counts.filter(Boolean).length);
  const bottom = tracks[0].y + tracks[0].height;
  for (const bar of bars) assert.equal(bar.y + bar.height, bottom);
  // Heights keep the counts' proportions; the busiest day fills its track.
  const shown = counts.filter(Boolean);
  const tallest = Math.max(...bars.map((bar) => bar.height));
  assert.equal(tallest, tracks[0].height);
  bars.forEach((bar, index) => assert.ok(Math.abs(bar.height / tallest - shown[index] / 10) < 0.01));
  // Each bar sits in its day's track.
  const barDays = bars.map((bar) => tracks.findIndex((track) => track.x === bar.x));
  assert.deepEqual(barDays, [0, 2, 3, 4]);
  assert.deepEqual([...svg.matchAll(/<text [^>]*>([^<]*)<\/text>/g)].map((match) => match[1]), shown.map(String));
});

test('a forecast of nothing due draws empty tracks and no bars', () => {
  const svg = forecastSvg({ days: new Array(30).fill(null).map(() => ({ count: 0, title: '0', label: '' })) });
  assert.equal(rects(svg, 'forecast-track').length, 30);
  assert.equal(rects(svg, 'forecast-bar').length, 0);
});
