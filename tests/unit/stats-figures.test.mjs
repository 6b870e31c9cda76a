import { test } from 'node:test';
import assert from 'node:assert/strict';
import { LEVEL_COLORS, barWidth, statsFigures } from '../../interface/progress/stats-figures.js';

const NOW = 1_800_000_000;

test('an empty deck: every figure 0 and every bar 0 wide', () => {
  const figures = statsFigures({}, NOW);
  assert.deepEqual(figures, { total: 0, due: 0, learned: 0, inProgress: 0, levels: [0, 0, 0, 0, 0, 0] });
  assert.deepEqual(figures.levels.map((count) => barWidth(count, figures.total)), [0, 0, 0, 0, 0, 0]);
});

test('one phrase at a time lands in the right row and boxes', () => {
  const cases = [
    { name: 'never answered', item: { lvl: 0, next: 0 }, row: 0, due: true, learned: 0, inProgress: 0 },
    { name: 'answered wrong just now', item: { lvl: 0, next: NOW }, row: 0, due: true, learned: 0, inProgress: 0 },
    { name: 'answered right just now', item: { lvl: 1, next: NOW + 60 }, row: 1, due: false, learned: 0, inProgress: 1 },
    { name: 'level 4, fallen due', item: { lvl: 4, next: NOW - 1 }, row: 4, due: true, learned: 0, inProgress: 1 },
    { name: 'level 5 is mastered', item: { lvl: 5, next: NOW + 1 }, row: 5, due: false, learned: 1, inProgress: 0 },
    { name: 'level 7 counts as mastered', item: { lvl: 7, next: NOW + 1209600 }, row: 5, due: false, learned: 1, inProgress: 0 },
    { name: 'no fields at all', item: {}, row: 0, due: true, learned: 0, inProgress: 0 },
    { name: 'level without due time', item: { lvl: 2 }, row: 2, due: true, learned: 0, inProgress: 1 },
    { name: 'due time without level', item: { next: NOW + 5 }, row: 0, due: false, learned: 0, inProgress: 0 },
  ];
  for (const c of cases) {
    const figures = statsFigures({ phrase: c.item }, NOW);
    const levels = [0, 0, 0, 0, 0, 0];
    levels[c.row] = 1;
    assert.deepEqual(figures,
      { total: 1, due: c.due ? 1 : 0, learned: c.learned, inProgress: c.inProgress, levels }, c.name);
  }
});

test('over a mixed deck the level rows add up to Total and the boxes agree with them', () => {
  // A fixed pseudo-random table: reproducible, yet not hand-picked.
  let seed = 7;
  const random = (n) => { seed = (seed * 1103515245 + 12345) % 2 ** 31; return seed % n; };
  const items = {};
  for (let i = 0; i < 200; i += 1) {
    const item = {};
    if (random(5) > 0) item.lvl = random(10);
    if (random(5) > 0) item.next = NOW + random(2000) - 1000;
    items[`phrase ${i}`] = item;
  }
  const figures = statsFigures(items, NOW);
  const sum = figures.levels.reduce((a, b) => a + b, 0);
  assert.equal(figures.total, 200);
  assert.equal(sum, figures.total);
  assert.equal(figures.learned, figures.levels[5]);
  assert.equal(figures.inProgress, figures.levels[1] + figures.levels[2] + figures.levels[3] + figures.levels[4]);
  assert.equal(figures.due, Object.values(items).filter((item) => (item.next ?? 0) <= NOW).length);
  const widths = figures.levels.map((count) => barWidth(count, figures.total));
  assert.ok(Math.abs(widths.reduce((a, b) => a + b, 0) - 100) < 1e-9, 'the bars fill one track together');
});

test('bar widths are unrounded percentages', () => {
  assert.equal(barWidth(1, 8), 12.5);
  assert.ok(Math.abs(barWidth(1, 3) - 33.3333333) < 1e-6);
  assert.equal(barWidth(3, 3), 100);
  assert.equal(barWidth(0, 3), 0);
  assert.equal(barWidth(0, 0), 0);
});

test('six bar colours, one per level', () => {
  assert.equal(LEVEL_COLORS.length, 6);
  assert.ok(LEVEL_COLORS.every((color) => /^#[0-9a-f]{6}$/.test(color)));
  assert.equal(new Set(LEVEL_COLORS).size, 6);
  assert.ok(Object.isFrozen(LEVEL_COLORS));
});
