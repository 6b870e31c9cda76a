// The statistics screen's history section: the answers calendar and the
// due forecast, each drawn as a picture with its numbers in a table that
// only assistive technology reads (a table will not shrink to nothing, so a
// box of its own hides it). Markup only; the screen places it.

import { escapeAttribute, escapeHtml } from '../../ui/escape.js';
import { __, fillIn, getLang, SUPPORTED_LANGS } from '../../ui/i18n.js';
import { HISTORY_WEEKS, SHADES, busiestCount, calendarWeeks, shadeOf } from './history-figures.js';
import { calendarSvg, forecastSvg, shadeKeySvg } from './history-svg.js';

const CALENDAR_HEADING_ID = 'history-calendar-heading';
const FORECAST_HEADING_ID = 'history-forecast-heading';
// Weekday rows named beside the calendar: Monday, Wednesday, Friday.
const NAMED_ROWS = new Set([0, 2, 4]);
// A forecast day gets its date under its bar once a week.
const FORECAST_LABEL_EVERY = 7;
// The first column's month is named only when the next named month is this many columns away.
const MONTH_LABEL_ROOM = 3;

function dateFormats() {
  const lang = getLang();
  const locale = SUPPORTED_LANGS.includes(lang) ? lang : 'en';
  const format = (options) => new Intl.DateTimeFormat(locale, { timeZone: 'UTC', ...options });
  const short = format({ day: 'numeric', month: 'short' });
  const long = format({ weekday: 'short', day: 'numeric', month: 'short' });
  const weekday = format({ weekday: 'short' });
  const month = format({ month: 'short' });
  const at = (day) => Date.parse(`${day}T00:00:00Z`);
  return {
    short: (day) => short.format(at(day)),
    long: (day) => long.format(at(day)),
    weekday: (day) => weekday.format(at(day)),
    month: (day) => month.format(at(day)),
  };
}

function firstDay(column) {
  return column.find(Boolean).day;
}

// A month's name over the first column that starts in it.
function monthLabels(weeks, dates) {
  const months = weeks.map((column) => firstDay(column).slice(0, 7));
  const labels = months.map((month, week) => (week > 0 && month !== months[week - 1] ? dates.month(firstDay(weeks[week])) : ''));
  const nextNamed = labels.findIndex(Boolean);
  if (nextNamed === -1 || nextNamed >= MONTH_LABEL_ROOM) labels[0] = dates.month(firstDay(weeks[0]));
  return labels;
}

function calendarTable(weeks, dates, weekdays) {
  const head = weekdays.map((name) => `<th scope="col">${escapeHtml(name)}</th>`).join('');
  const rows = weeks.map((column) => {
    const cells = column.map((day) => `<td>${day ? day.count : ''}</td>`).join('');
    return `<tr><th scope="row">${escapeHtml(dates.short(firstDay(column)))}</th>${cells}</tr>`;
  }).join('');
  return `<div class="visually-hidden"><table class="history-table calendar-table" aria-labelledby="${CALENDAR_HEADING_ID}">
      <thead><tr><th scope="col">${escapeHtml(__('tools.history.week_of'))}</th>${head}</tr></thead>
      <tbody>${rows}</tbody>
    </table></div>`;
}

function calendarBlock(perDay, nowMs, dates) {
  const weeks = calendarWeeks(perDay, nowMs, HISTORY_WEEKS);
  const busiest = busiestCount(weeks.flat());
  const drawn = weeks.map((column) => column.map((day) => day && {
    shade: shadeOf(day.count, busiest),
    title: fillIn(__('tools.history.day_answers'), { date: dates.long(day.day), count: day.count }),
  }));
  // The first column is whole: every day of it is before today.
  const weekdays = weeks[0].map((day) => dates.weekday(day.day));
  return `<div class="history-block">
      <h3 id="${CALENDAR_HEADING_ID}">${escapeHtml(__('tools.history.calendar_title'))}</h3>
      ${calendarSvg({
        weeks: drawn,
        rowLabels: weekdays.map((name, row) => (NAMED_ROWS.has(row) ? name : '')),
        monthLabels: monthLabels(weeks, dates),
      })}
      <div class="history-shade-key" aria-hidden="true">
        <span>${escapeHtml(__('tools.history.fewer'))}</span>${shadeKeySvg(SHADES)}<span>${escapeHtml(__('tools.history.more'))}</span>
      </div>
      ${calendarTable(weeks, dates, weekdays)}
    </div>`;
}

function forecastDayName(index, day, dates) {
  return index === 0 ? __('tools.history.today_overdue') : dates.long(day);
}

function forecastBlock(forecast, dates) {
  const days = forecast.map(({ day, count }, index) => ({
    count,
    title: index === 0
      ? fillIn(__('tools.history.due_today'), { count })
      : fillIn(__('tools.history.day_due'), { date: dates.long(day), count }),
    label: index === 0 ? __('tools.history.today') : index % FORECAST_LABEL_EVERY === 0 ? dates.short(day) : '',
  }));
  const rows = forecast.map(({ day, count }, index) =>
    `<tr><th scope="row">${escapeHtml(forecastDayName(index, day, dates))}</th><td>${count}</td></tr>`).join('');
  return `<div class="history-block">
      <h3 id="${FORECAST_HEADING_ID}">${escapeHtml(__('tools.history.forecast_title'))}</h3>
      ${forecastSvg({ days })}
      <div class="visually-hidden"><table class="history-table forecast-table" aria-labelledby="${FORECAST_HEADING_ID}">
        <thead><tr><th scope="col">${escapeHtml(__('tools.history.day'))}</th><th scope="col">${escapeHtml(__('tools.history.due'))}</th></tr></thead>
        <tbody>${rows}</tbody>
      </table></div>
    </div>`;
}

/**
 * The section from the answers per day (a Map, or null when the history
 * could not be read) and the forecast days, at `nowMs`.
 */
export function historySectionMarkup({ perDay, forecast, nowMs }) {
  const dates = dateFormats();
  const calendar = perDay
    ? calendarBlock(perDay, nowMs, dates)
    : `<div class="history-block"><p class="history-unreadable">${escapeHtml(__('tools.history.unreadable'))}</p></div>`;
  return `<section class="history-section" aria-label="${escapeAttribute(__('tools.history.section'))}">
    ${calendar}
    ${forecastBlock(forecast, dates)}
  </section>`;
}
