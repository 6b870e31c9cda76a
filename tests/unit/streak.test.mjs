import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  todayStr, isYesterday, nextStreak, updateStreak, streakTier, countAtStartup, renderStreak, initStreak,
} from '../../interface/progress/streak.js';
import { STREAK_KEY, loadStreak, saveStreak } from '../../interface/store/local/streak-record.js';
import { clearGlobals, installLocalStorage } from './store-fakes.mjs';

const at = (iso) => new Date(iso);

let storage;
beforeEach(() => {
  clearGlobals();
  storage = installLocalStorage();
});
afterEach(clearGlobals);

// A document holding only the badge (or nothing).
function installBadge({ present = true } = {}) {
  const badge = { innerHTML: '', title: 'Daily Streak' };
  globalThis.document = { getElementById: (id) => (present && id === 'streak-badge' ? badge : null) };
  return badge;
}

test('the day is the UTC date, whatever the local offset', () => {
  assert.equal(STREAK_KEY, 'vb_streak');
  assert.equal(todayStr(at('2026-06-02T23:59:59Z')), '2026-06-02');
  assert.equal(todayStr(at('2026-06-03T01:30:00+02:00')), '2026-06-02', '01:30 CEST is still the UTC day before');
  assert.equal(todayStr(at('2026-06-03T02:00:00+02:00')), '2026-06-03');
  assert.match(todayStr(), /^\d{4}-\d{2}-\d{2}$/);
});

test('isYesterday: the UTC day before, across months, years, leap days and clock changes', () => {
  const cases = [
    ['2026-06-01', '2026-06-02T00:01:00Z', true],
    ['2026-06-01', '2026-06-02T23:59:00Z', true],
    ['2026-06-02', '2026-06-02T12:00:00Z', false],
    ['2026-05-31', '2026-06-02T12:00:00Z', false],
    ['2026-06-03', '2026-06-02T12:00:00Z', false],
    ['2025-12-31', '2026-01-01T00:00:00Z', true],
    ['2024-02-29', '2024-03-01T08:00:00Z', true],
    ['2026-02-28', '2026-03-01T08:00:00Z', true],
    // The day after Europe's spring change: just after midnight UTC.
    ['2026-03-29', '2026-03-30T00:05:00Z', true],
    ['2026-10-25', '2026-10-26T00:05:00Z', true],
    ['2026-02-30', '2026-03-03T12:00:00Z', false],
    ['garbage', '2026-06-02T12:00:00Z', false],
    ['2026-6-1', '2026-06-02T12:00:00Z', false],
    [null, '2026-06-02T12:00:00Z', false],
    [undefined, '2026-06-02T12:00:00Z', false],
  ];
  for (const [dateText, now, expected] of cases) {
    assert.equal(isYesterday(dateText, at(now)), expected, `${dateText} before ${now}`);
  }
});

test('an answer: same day unchanged, yesterday continues, anything else restarts at 1', () => {
  const cases = [
    ['first answer ever', { count: 0, lastDate: null }, '2026-06-02T10:00:00Z', 1],
    ['same day', { count: 4, lastDate: '2026-06-02' }, '2026-06-02T23:00:00Z', 4],
    ['23:59 then 00:01 UTC', { count: 4, lastDate: '2026-06-02' }, '2026-06-03T00:01:00Z', 5],
    ['two days later', { count: 4, lastDate: '2026-06-02' }, '2026-06-04T09:00:00Z', 1],
    ['lastDate in the future', { count: 9, lastDate: '2026-06-05' }, '2026-06-02T09:00:00Z', 1],
    ['invalid date', { count: 9, lastDate: '2026-02-30' }, '2026-03-01T09:00:00Z', 1],
    ['garbage date', { count: 9, lastDate: 'garbage' }, '2026-03-01T09:00:00Z', 1],
  ];
  for (const [name, record, now, count] of cases) {
    const next = nextStreak(record, at(now));
    assert.deepEqual(next, { count, lastDate: todayStr(at(now)) }, name);
  }
  const today = { count: 3, lastDate: '2026-06-02' };
  assert.equal(nextStreak(today, at('2026-06-02T18:00:00Z')), today, 'the same record: nothing to save');
});

test('tiers by count, at every boundary', () => {
  const cases = [
    [0, '\u{1F525}', 'streak-beginner'], [6, '\u{1F525}', 'streak-beginner'],
    [7, '\u{1F525}', 'streak-fire'], [29, '\u{1F525}', 'streak-fire'],
    [30, '\u{1F31F}', 'streak-master'], [59, '\u{1F31F}', 'streak-master'],
    [60, '\u{1F48E}', 'streak-elite'], [89, '\u{1F48E}', 'streak-elite'],
    [90, '\u{1F451}', 'streak-king'], [179, '\u{1F451}', 'streak-king'],
    [180, '\u{1F3C6}', 'streak-legend'], [5000, '\u{1F3C6}', 'streak-legend'],
  ];
  for (const [count, icon, className] of cases) {
    assert.deepEqual(streakTier(count), { icon, className }, `count ${count}`);
  }
});

test('start-up shows a run only while it is alive (last answer today or yesterday)', () => {
  const now = at('2026-06-02T08:00:00Z');
  const cases = [
    ['2026-06-02', 12], ['2026-06-01', 12], ['2026-05-31', 0], ['2026-06-03', 0],
    ['garbage', 0], [null, 0],
  ];
  for (const [lastDate, shown] of cases) {
    assert.equal(countAtStartup({ count: 12, lastDate }, now), shown, String(lastDate));
  }
});

test('loadStreak: absent, unreadable or odd records read as a run of 0', () => {
  const cases = [
    [null, { count: 0, lastDate: null }],
    ['', { count: 0, lastDate: null }],
    ['{not json', { count: 0, lastDate: null }],
    ['[3]', { count: 0, lastDate: null }],
    ['{"lastDate":"2026-06-02"}', { count: 0, lastDate: '2026-06-02' }],
    ['{"count":-2,"lastDate":null}', { count: 0, lastDate: null }],
    ['{"count":8,"lastDate":"2026-06-02"}', { count: 8, lastDate: '2026-06-02' }],
  ];
  for (const [text, record] of cases) {
    if (text === null) storage.removeItem(STREAK_KEY);
    else storage.setItem(STREAK_KEY, text);
    assert.deepEqual(loadStreak(), record, String(text));
  }
  saveStreak({ count: 2, lastDate: '2026-06-01' });
  assert.deepEqual(JSON.parse(storage.getItem(STREAK_KEY)), { count: 2, lastDate: '2026-06-01' });
});

test('updateStreak saves and draws a new day, and leaves a counted day alone', () => {
  const badge = installBadge();
  saveStreak({ count: 6, lastDate: '2026-06-01' });
  assert.deepEqual(updateStreak(at('2026-06-02T00:01:00Z')), { count: 7, lastDate: '2026-06-02' });
  assert.deepEqual(loadStreak(), { count: 7, lastDate: '2026-06-02' });
  assert.equal(badge.innerHTML,
    '<span class="streak-icon streak-fire">\u{1F525}</span><span class="streak-num">7</span>');
  assert.equal(badge.title, 'Tägliche Serie: 7');

  badge.innerHTML = 'untouched';
  storage.setItem(STREAK_KEY, '{"count":7,"lastDate":"2026-06-02"}');
  assert.deepEqual(updateStreak(at('2026-06-02T23:59:00Z')), { count: 7, lastDate: '2026-06-02' });
  assert.equal(badge.innerHTML, 'untouched');
});

test('renderStreak draws the given or the stored record, and needs a badge', () => {
  const badge = installBadge();
  storage.setItem('vb_lang', 'en');
  renderStreak({ count: 180, lastDate: null });
  assert.match(badge.innerHTML, /class="streak-icon streak-legend">\u{1F3C6}<.*class="streak-num">180</u);
  assert.equal(badge.title, 'Day streak: 180');
  renderStreak();
  assert.equal(badge.title, 'Day streak: 0', 'nothing stored: 0');

  installBadge({ present: false });
  assert.doesNotThrow(() => renderStreak({ count: 3 }));
  assert.deepEqual(updateStreak(at('2026-06-02T10:00:00Z')), { count: 1, lastDate: '2026-06-02' }, 'counting works without a badge');
});

test('initStreak draws a broken run as 0 and writes nothing', () => {
  const badge = installBadge();
  const stored = '{"count":40,"lastDate":"2000-01-01"}';
  storage.setItem(STREAK_KEY, stored);
  initStreak();
  assert.match(badge.innerHTML, /streak-beginner.*>0</);
  assert.equal(storage.getItem(STREAK_KEY), stored);

  storage.setItem(STREAK_KEY, JSON.stringify({ count: 40, lastDate: todayStr() }));
  initStreak();
  assert.match(badge.innerHTML, /streak-master.*>40</);
});
