import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  FORECAST_DAYS, HISTORY_WEEKS, SHADES, answersPerDay, busiestCount, calendarWeeks, dueForecast, shadeOf, utcDay,
} from '../../interface/progress/history/history-figures.js';

const DAY = 86_400_000;
// 2027-01-05, a Tuesday, 10:00 UTC.
const NOW = Date.UTC(2027, 0, 5, 10);
const at = (day, hour = 12) => Date.parse(`${day}T${String(hour).padStart(2, '0')}:00:00Z`);

const A = 'laptop-0001';
const B = 'desktop-0002';
let sequence = 0;
const answer = (c, k, t, m = 'flash') => ({ c, s: ++sequence, t, e: 'answer', k, m, ok: true, lvl: 1, next: 60 });
const undo = (c, k, t, m = 'flash') => ({ c, s: ++sequence, t, e: 'undo', k, m, lvl: 0, next: 0 });
const snapshot = (c, t, daily) => ({ c, s: ++sequence, t, e: 'snapshot', progress: {}, words: [], order: [], daily });

const KEYS = new Set(['olá', 'obrigado']);
const counts = (events, mode = 'flash', keys = KEYS) => Object.fromEntries([...answersPerDay(events, keys, mode)].sort());

test('utcDay names the UTC day, midnight belonging to the day it starts', () => {
  const cases = [
    [Date.UTC(2027, 0, 5), '2027-01-05'],
    [Date.UTC(2027, 0, 5) - 1, '2027-01-04'],
    [Date.UTC(2024, 1, 29, 23, 59, 59, 999), '2024-02-29'],
    [0, '1970-01-01'],
  ];
  for (const [ms, day] of cases) assert.equal(utcDay(ms), day, String(ms));
});

test('answers per day: which answers count, and what undoes, replaces and resets them', () => {
  const cases = [
    {
      name: 'answers of the phrases and mode on view, per UTC day, from every computer',
      events: [
        answer(A, 'olá', at('2027-01-03', 23)), answer(B, 'olá', at('2027-01-04', 0)),
        answer(A, 'obrigado', at('2027-01-04', 9)), answer(A, 'olá', at('2027-01-04', 10), 'write'),
        answer(A, 'outra', at('2027-01-04', 11)),
      ],
      expected: { '2027-01-03': 1, '2027-01-04': 2 },
    },
    {
      name: 'an undo takes back the latest earlier answer of its computer, phrase and mode only',
      events: [
        answer(A, 'olá', at('2027-01-02')), answer(A, 'olá', at('2027-01-03')), answer(B, 'olá', at('2027-01-04', 1)),
        answer(A, 'olá', at('2027-01-04', 2), 'write'), answer(A, 'obrigado', at('2027-01-04', 3)),
        undo(A, 'olá', at('2027-01-04', 4)),
      ],
      expected: { '2027-01-02': 1, '2027-01-04': 2 },
    },
    {
      name: 'two undos take back two answers; one with nothing before it takes back nothing',
      events: [
        undo(A, 'olá', at('2027-01-01')),
        answer(A, 'olá', at('2027-01-02')), answer(A, 'olá', at('2027-01-03')),
        undo(A, 'olá', at('2027-01-03', 13)), undo(A, 'olá', at('2027-01-03', 14)), undo(A, 'olá', at('2027-01-03', 15)),
        answer(A, 'olá', at('2027-01-04')),
      ],
      expected: { '2027-01-04': 1 },
    },
    {
      name: 'an undo in another mode or of another computer leaves the answer',
      events: [answer(A, 'olá', at('2027-01-02')), undo(A, 'olá', at('2027-01-02', 13), 'write'), undo(B, 'olá', at('2027-01-02', 14))],
      expected: { '2027-01-02': 1 },
    },
    {
      name: 'a snapshot stands for its computer\'s earlier lines: its daily counts, not theirs',
      events: [
        answer(A, 'olá', at('2027-01-01')), answer(B, 'olá', at('2027-01-01')),
        snapshot(A, at('2027-01-02'), {
          '2026-12-30': { flash: { olá: 3, obrigado: 2, outra: 9 }, write: { olá: 4 } },
          '2027-01-01': { flash: { olá: 1 } },
        }),
        answer(A, 'olá', at('2027-01-03')),
      ],
      expected: { '2026-12-30': 5, '2027-01-01': 2, '2027-01-03': 1 },
    },
    {
      name: 'a later snapshot replaces an earlier one of the same computer',
      events: [
        snapshot(A, at('2027-01-01'), { '2026-12-30': { flash: { olá: 3 } } }),
        snapshot(A, at('2027-01-02'), { '2026-12-30': { flash: { olá: 3 } }, '2027-01-01': { flash: { olá: 1 } } }),
      ],
      expected: { '2026-12-30': 3, '2027-01-01': 1 },
    },
    {
      name: 'an undo right after a snapshot takes back from its latest day with answers',
      events: [
        snapshot(A, at('2027-01-03'), { '2027-01-02': { flash: { olá: 2 } }, '2027-01-03': { flash: { olá: 1, obrigado: 1 } } }),
        undo(A, 'olá', at('2027-01-03', 13)), undo(A, 'olá', at('2027-01-03', 14)),
      ],
      expected: { '2027-01-02': 1, '2027-01-03': 1 },
    },
    {
      name: 'unusable daily entries are left out',
      events: [snapshot(A, at('2027-01-03'), {
        'not a day': { flash: { olá: 5 } },
        '2027-01-01': { flash: { olá: -1, obrigado: 1.5 } },
        '2027-01-02': { flash: { olá: '2', obrigado: 2 } },
        '2027-01-03': null,
      })],
      expected: { '2027-01-02': 2 },
    },
    {
      name: 'the total reset drops every answer before it, on every computer',
      events: [
        answer(A, 'olá', at('2027-01-01')), snapshot(B, at('2027-01-02'), { '2027-01-02': { flash: { olá: 2 } } }),
        { c: B, s: ++sequence, t: at('2027-01-03'), e: 'reset' },
        answer(A, 'olá', at('2027-01-04')),
      ],
      expected: { '2027-01-04': 1 },
    },
    {
      name: 'a deck reset drops its phrases in its mode, on every computer; later answers count',
      events: [
        answer(A, 'olá', at('2027-01-01')), answer(B, 'olá', at('2027-01-01')), answer(A, 'obrigado', at('2027-01-01')),
        { c: B, s: ++sequence, t: at('2027-01-02'), e: 'reset-deck', deck: 'd', keys: ['olá'], m: 'flash' },
        answer(A, 'olá', at('2027-01-03')),
      ],
      expected: { '2027-01-01': 1, '2027-01-03': 1 },
    },
    {
      name: 'a deck reset in another mode leaves the answers; "all" drops them',
      events: [
        answer(A, 'olá', at('2027-01-01')), answer(A, 'obrigado', at('2027-01-01')),
        { c: A, s: ++sequence, t: at('2027-01-02'), e: 'reset-deck', deck: 'd', keys: ['olá'], m: 'write' },
        { c: A, s: ++sequence, t: at('2027-01-02'), e: 'reset-deck', deck: 'd', keys: ['obrigado'], m: 'all' },
      ],
      expected: { '2027-01-01': 1 },
    },
    {
      name: 'events of other kinds and unknown kinds change nothing',
      events: [
        answer(A, 'olá', at('2027-01-01')),
        { c: A, s: ++sequence, t: at('2027-01-02'), e: 'word-add', k: 'olá' },
        { c: A, s: ++sequence, t: at('2027-01-02'), e: 'import', progress: {}, words: [], order: [] },
        { c: A, s: ++sequence, t: at('2027-01-02'), e: 'something-new', k: 'olá', m: 'flash' },
      ],
      expected: { '2027-01-01': 1 },
    },
  ];
  for (const { name, events, expected } of cases) assert.deepEqual(counts(events), expected, name);
});

test('answers per day follow the mode asked for, a third mode included', () => {
  const events = [answer(A, 'olá', at('2027-01-01'), 'listen'), answer(A, 'olá', at('2027-01-01'), 'write'), undo(A, 'olá', at('2027-01-02'), 'write')];
  assert.deepEqual(counts(events, 'listen'), { '2027-01-01': 1 });
  assert.deepEqual(counts(events, 'write'), {});
  assert.deepEqual(counts(events, 'flash'), {});
});

test('the calendar: twelve whole weeks, Monday first, the last holding today, none after it', () => {
  // A week of days so that today falls on every weekday once, and both ends of a day.
  const nows = [];
  for (let offset = 0; offset < 7; offset += 1) nows.push(NOW + offset * DAY, Date.UTC(2027, 0, 5 + offset), Date.UTC(2027, 0, 6 + offset) - 1);
  for (const now of nows) {
    const today = utcDay(now);
    const perDay = new Map([[today, 4], [utcDay(now - 83 * DAY), 9]]);
    const weeks = calendarWeeks(perDay, now);
    assert.equal(weeks.length, HISTORY_WEEKS);
    for (const column of weeks) assert.equal(column.length, 7);
    const flat = weeks.flat();
    const days = flat.filter(Boolean);
    assert.ok(flat.slice(days.length).every((entry) => entry === null), `${today}: empty places only after today`);
    assert.equal(new Date(`${days[0].day}T00:00:00Z`).getUTCDay(), 1, `${today}: starts on a Monday`);
    assert.equal(days.at(-1).day, today, 'ends today');
    days.forEach((entry, index) => assert.equal(entry.day, utcDay(Date.parse(`${days[0].day}T00:00:00Z`) + index * DAY)));
    assert.ok(days.length > 77 && days.length <= 84, `${days.length} days`);
    assert.equal(days.at(-1).count, 4);
    // A day 83 days back is shown only when this week has run to Sunday.
    assert.equal(days.reduce((sum, entry) => sum + entry.count, 0), days.length === 84 ? 13 : 4);
  }
});

test('shades: none for no answers, the busiest day darkest, never lighter for more answers', () => {
  assert.equal(shadeOf(0, 10), 0);
  assert.equal(shadeOf(0, 0), 0);
  for (const busiest of [1, 2, 3, 7, 100]) {
    let previous = 0;
    for (let count = 1; count <= busiest; count += 1) {
      const shade = shadeOf(count, busiest);
      assert.ok(shade >= 1 && shade >= previous && shade <= SHADES, `${count} of ${busiest}: ${shade}`);
      previous = shade;
    }
    assert.equal(shadeOf(busiest, busiest), SHADES);
  }
  assert.equal(busiestCount([null, { count: 3 }, { count: 8 }, null]), 8);
  assert.equal(busiestCount([null]), 0);
});

test('the forecast: thirty days from today, the overdue on today, records only, the deck\'s only', () => {
  const today = Date.UTC(2027, 0, 5) / 1000;
  const nowSeconds = NOW / 1000;
  const progress = {
    overdue: { lvl: 2, next: today - 5 * 86400 },
    'no due time': { lvl: 1 },
    'due later today': { lvl: 1, next: nowSeconds + 60 },
    'last second of today': { lvl: 3, next: today + 86399 },
    'start of tomorrow': { lvl: 3, next: today + 86400 },
    'last shown day': { lvl: 5, next: today + 29 * 86400 + 86399 },
    'after the last day': { lvl: 5, next: today + 30 * 86400 },
    'not in the deck': { lvl: 1, next: nowSeconds },
  };
  const keys = new Set(Object.keys(progress).filter((key) => key !== 'not in the deck').concat('never answered'));
  const forecast = dueForecast(progress, keys, NOW);
  assert.equal(forecast.length, FORECAST_DAYS);
  forecast.forEach((entry, index) => assert.equal(entry.day, utcDay(Date.UTC(2027, 0, 5 + index))));
  const expected = new Array(FORECAST_DAYS).fill(0);
  expected[0] = 4;
  expected[1] = 1;
  expected[29] = 1;
  assert.deepEqual(forecast.map((entry) => entry.count), expected);
});
