import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SUPPORTED_LANGS, setLang } from '../../interface/ui/i18n.js';
import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { FORECAST_DAYS, HISTORY_WEEKS, dueForecast, utcDay } from '../../interface/progress/history/history-figures.js';
import { historySectionMarkup } from '../../interface/progress/history/history-section.js';
import { clearGlobals, installLocalStorage } from './store-fakes.mjs';

const DAY = 86_400_000;
// A Wednesday.
const NOW = Date.UTC(2027, 0, 6, 15);

// Rows of a table (by class) as lists of cell texts, header row first.
function tableRows(markup, className) {
  const table = markup.match(new RegExp(`<table class="[^"]*\\b${className}\\b[^"]*"[\\s\\S]*?</table>`))?.[0];
  assert.ok(table, `no table ${className}`);
  return [...table.matchAll(/<tr>([\s\S]*?)<\/tr>/g)]
    .map((row) => [...row[1].matchAll(/<t[hd][^>]*>([^<]*)<\/t[hd]>/g)].map((cell) => cell[1]));
}

function withLang(lang, fn) {
  installLocalStorage();
  try {
    setLang(lang);
    return fn();
  } finally {
    clearGlobals();
  }
}

const perDay = new Map([
  [utcDay(NOW), 3],
  [utcDay(NOW - DAY), 1],
  [utcDay(NOW - 40 * DAY), 7],
  // Outside the twelve weeks: not shown, not counted.
  [utcDay(NOW - 120 * DAY), 50],
]);
const keys = new Set(['a', 'b', 'c', 'd']);
const forecast = dueForecast({ a: { lvl: 1, next: 0 }, b: { lvl: 3, next: NOW / 1000 + 2 * 86400 }, c: { lvl: 3, next: NOW / 1000 + 2 * 86400 } }, keys, NOW);

test('in every language: its own texts, and tables that hold the drawn numbers', () => {
  for (const lang of SUPPORTED_LANGS) {
    const markup = withLang(lang, () => historySectionMarkup({ perDay, forecast, nowMs: NOW }));
    const texts = TRANSLATIONS[lang];
    for (const key of ['tools.history.calendar_title', 'tools.history.forecast_title', 'tools.history.week_of']) {
      assert.ok(markup.includes(texts[key].replace(/\u00a0/g, '&nbsp;')), `${lang}: ${key}`);
    }
    assert.doesNotMatch(markup, /tools\.history\./, `${lang}: no key shown in place of a text`);

    const calendar = tableRows(markup, 'calendar-table');
    assert.equal(calendar.length, 1 + HISTORY_WEEKS, lang);
    assert.ok(calendar.every((row) => row.length === 8), `${lang}: a week per row, a day per column`);
    assert.equal(new Set(calendar[0].slice(1)).size, 7, `${lang}: seven weekday names`);
    const cells = calendar.slice(1).flatMap((row) => row.slice(1));
    assert.equal(cells.filter((cell) => cell === '').length, 4, `${lang}: Thursday to Sunday of this week are not yet`);
    assert.equal(cells.reduce((sum, cell) => sum + Number(cell), 0), 11, lang);

    const due = tableRows(markup, 'forecast-table');
    assert.equal(due.length, 1 + FORECAST_DAYS, lang);
    assert.equal(due[1][0], texts['tools.history.today_overdue'], lang);
    assert.deepEqual(due.slice(1).map((row) => Number(row[1])), forecast.map((day) => day.count), lang);
    assert.equal(new Set(due.slice(1).map((row) => row[0])).size, FORECAST_DAYS, `${lang}: every day named apart`);
  }
});

test('the calendar\'s squares agree with its table', () => {
  const markup = withLang('en', () => historySectionMarkup({ perDay, forecast, nowMs: NOW }));
  const squares = [...markup.matchAll(/class="history-day shade-(\d)"[^>]*><title>([^<]*)<\/title>/g)];
  assert.equal(squares.length, 7 * HISTORY_WEEKS - 4);
  const shaded = squares.filter((square) => square[1] !== '0');
  assert.equal(shaded.length, 3);
  // The busiest day is the darkest.
  assert.ok(shaded.some((square) => square[1] === '4' && square[2].endsWith(': 7')));
  assert.ok(squares.filter((square) => square[1] === '0').every((square) => square[2].endsWith(': 0')));
});

test('an unreadable history says so and still shows the forecast', () => {
  const markup = withLang('de', () => historySectionMarkup({ perDay: null, forecast, nowMs: NOW }));
  assert.ok(markup.includes(TRANSLATIONS.de['tools.history.unreadable']));
  assert.doesNotMatch(markup, /calendar-table|history-day/);
  assert.equal(tableRows(markup, 'forecast-table').length, 1 + FORECAST_DAYS);
});
