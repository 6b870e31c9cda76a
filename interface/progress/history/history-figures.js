// The figures under the statistics: answers per day over the last weeks,
// from the answer history, and phrases falling due per day over the next
// days, from a mode's progress records. Days are UTC days, as the history
// keeps its daily counts.

export const HISTORY_WEEKS = 12;
export const FORECAST_DAYS = 30;
/** How many shades a day with answers can take; shade 0 is a day without. */
export const SHADES = 4;

const DAY_MS = 86_400_000;
const DAY_SECONDS = 86_400;
const DAY_FORMAT = /^\d{4}-\d{2}-\d{2}$/;

/** The UTC day of a time in milliseconds, as "YYYY-MM-DD". */
export function utcDay(ms) {
  return new Date(ms).toISOString().slice(0, 10);
}

function dayStartMs(ms) {
  return Math.floor(ms / DAY_MS) * DAY_MS;
}

function addCount(days, day, count) {
  days.set(day, (days.get(day) ?? 0) + count);
}

// The count of the latest day that has one goes down by one: the day of the
// latest answer not yet taken back, as the events come in time order.
function takeBackLatest(days) {
  let latest = null;
  for (const [day, count] of days) if (count > 0 && (latest === null || day > latest)) latest = day;
  if (latest === null) return;
  if (days.get(latest) === 1) days.delete(latest);
  else days.set(latest, days.get(latest) - 1);
}

// Per computer, the counts of the phrases on view: phrase key -> day -> count,
// days as whole days since 1970 (a date text is made once per day at the end).
function daysOf(entries, key) {
  if (!entries.has(key)) entries.set(key, new Map());
  return entries.get(key);
}

function dailyCounts(daily, wanted) {
  const entries = new Map();
  if (!daily || typeof daily !== 'object') return entries;
  for (const [day, modes] of Object.entries(daily)) {
    const dayNumber = DAY_FORMAT.test(day) ? Date.parse(`${day}T00:00:00Z`) / DAY_MS : Number.NaN;
    if (!Number.isSafeInteger(dayNumber) || !modes || typeof modes !== 'object') continue;
    for (const [mode, keys] of Object.entries(modes)) {
      if (!keys || typeof keys !== 'object') continue;
      for (const [key, count] of Object.entries(keys)) {
        if (wanted(mode, key) && Number.isSafeInteger(count) && count > 0) addCount(daysOf(entries, key), dayNumber, count);
      }
    }
  }
  return entries;
}

/**
 * Answers per UTC day ("YYYY-MM-DD" -> count) for the phrases `keys` (a Set)
 * in `mode`, from history events in merge order. An undo takes back the
 * latest earlier answer of its computer, phrase and mode. A snapshot stands
 * for every earlier line of its computer: its daily counts replace what that
 * computer's lines gave so far. The total reset drops every answer before
 * it; a deck's reset those of its phrases in its mode ("all": every mode).
 */
export function answersPerDay(events, keys, mode) {
  const wanted = (eventMode, key) => eventMode === mode && keys.has(key);
  const computers = new Map();
  const computer = (id) => {
    if (!computers.has(id)) computers.set(id, new Map());
    return computers.get(id);
  };
  for (const event of events) {
    switch (event?.e) {
      case 'answer':
        if (wanted(event.m, event.k) && Number.isSafeInteger(event.t) && event.t >= 0) {
          addCount(daysOf(computer(event.c), event.k), Math.floor(event.t / DAY_MS), 1);
        }
        break;
      case 'undo': {
        const days = wanted(event.m, event.k) ? computers.get(event.c)?.get(event.k) : undefined;
        if (days) takeBackLatest(days);
        break;
      }
      case 'snapshot':
        computers.set(event.c, dailyCounts(event.daily, wanted));
        break;
      case 'reset':
        computers.clear();
        break;
      case 'reset-deck':
        if (Array.isArray(event.keys) && (event.m === 'all' || event.m === mode)) {
          for (const entries of computers.values()) {
            for (const key of event.keys) entries.delete(key);
          }
        }
        break;
      default:
        break;
    }
  }
  const perDayNumber = new Map();
  for (const entries of computers.values()) {
    for (const days of entries.values()) for (const [day, count] of days) addCount(perDayNumber, day, count);
  }
  return new Map([...perDayNumber].map(([day, count]) => [utcDay(day * DAY_MS), count]));
}

/**
 * The calendar's days: `weeks` columns, Monday to Sunday each, the last one
 * holding today; days after today are null. Each day is { day, count }.
 */
export function calendarWeeks(perDay, nowMs, weeks = HISTORY_WEEKS) {
  const today = dayStartMs(nowMs);
  // 1970-01-01 was a Thursday: day 0 is weekday 3 counted from Monday.
  const weekday = (Math.floor(today / DAY_MS) + 3) % 7;
  const first = today - (weekday + 7 * (weeks - 1)) * DAY_MS;
  const columns = [];
  for (let week = 0; week < weeks; week += 1) {
    const column = [];
    for (let row = 0; row < 7; row += 1) {
      const start = first + (week * 7 + row) * DAY_MS;
      const day = utcDay(start);
      column.push(start > today ? null : { day, count: perDay.get(day) ?? 0 });
    }
    columns.push(column);
  }
  return columns;
}

/** The shade of a day's square, 0 (no answers) to SHADES (the busiest day shown). */
export function shadeOf(count, busiest) {
  if (!(count > 0) || !(busiest > 0)) return 0;
  return Math.min(SHADES, Math.max(1, Math.ceil((count / busiest) * SHADES)));
}

/** The largest count among the given days (null entries skipped); 0 for none. */
export function busiestCount(days) {
  return days.reduce((most, entry) => Math.max(most, entry?.count ?? 0), 0);
}

/**
 * Phrases of `keys` (a Set) falling due on each of the next `days` UTC
 * days, today first: [{ day, count }]. A record's `next` (seconds; absent
 * counting as 0) that has already passed counts on today; one past the last
 * day is not shown. Phrases without a record are new, not due.
 */
export function dueForecast(progress, keys, nowMs, days = FORECAST_DAYS) {
  const todaySeconds = dayStartMs(nowMs) / 1000;
  const counts = new Array(days).fill(0);
  for (const key of keys) {
    if (!Object.hasOwn(progress, key)) continue;
    const next = Number.isFinite(progress[key]?.next) ? progress[key].next : 0;
    const index = Math.max(0, Math.floor((next - todaySeconds) / DAY_SECONDS));
    if (index < days) counts[index] += 1;
  }
  return counts.map((count, index) => ({ day: utcDay((todaySeconds + index * DAY_SECONDS) * 1000), count }));
}
