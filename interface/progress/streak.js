// Daily streak: the run of consecutive UTC days with at least one graded
// answer (its record is store/streak-record.js), shown as the header badge.
import { escapeHtml } from '../ui/escape.js';
import { __ } from '../ui/i18n.js';
import { countOf, loadStreak, saveStreak } from '../store/local/streak-record.js';

const DAY_MS = 24 * 60 * 60 * 1000;

// Highest threshold first: the first tier the count reaches is the one drawn.
const STREAK_TIERS = Object.freeze([
  { min: 180, icon: '\u{1F3C6}', className: 'streak-legend' },
  { min: 90, icon: '\u{1F451}', className: 'streak-king' },
  { min: 60, icon: '\u{1F48E}', className: 'streak-elite' },
  { min: 30, icon: '\u{1F31F}', className: 'streak-master' },
  { min: 7, icon: '\u{1F525}', className: 'streak-fire' },
  { min: 0, icon: '\u{1F525}', className: 'streak-beginner' },
]);
const BEGINNER_TIER = STREAK_TIERS[STREAK_TIERS.length - 1];

/** The UTC date of `now` as year-month-day. */
export function todayStr(now = new Date()) {
  return now.toISOString().slice(0, 10);
}

// A text that is no valid date never equals a date written by todayStr,
// so it counts as neither today nor yesterday without a check of its own.
/** Whether `dateText` is the UTC day before the day of `now`. */
export function isYesterday(dateText, now = new Date()) {
  // UTC has no clock changes, so every UTC day is exactly DAY_MS long.
  return dateText === todayStr(new Date(now.getTime() - DAY_MS));
}

/**
 * The record after an answer at `now`: unchanged (the same object) when the
 * day already counts, one more after yesterday, else a new run of 1.
 */
export function nextStreak(record, now) {
  const today = todayStr(now);
  if (record.lastDate === today) return record;
  const count = isYesterday(record.lastDate, now) ? countOf(record.count) + 1 : 1;
  return { count, lastDate: today };
}

/** Counts the day of `now` as active: saves and draws a changed record. */
export function updateStreak(now = new Date()) {
  const record = loadStreak();
  const next = nextStreak(record, now);
  if (next === record) return record;
  saveStreak(next);
  renderStreak(next);
  return next;
}

/** The badge's icon and class for a run of `count` days. */
export function streakTier(count) {
  const { icon, className } = STREAK_TIERS.find((tier) => count >= tier.min) ?? BEGINNER_TIER;
  return { icon, className };
}

/**
 * The count the badge opens with: a run still alive (last answer today or
 * yesterday) shows its length; a broken one shows 0 until the next answer
 * starts it again.
 */
export function countAtStartup(record, now = new Date()) {
  const alive = record.lastDate === todayStr(now) || isYesterday(record.lastDate, now);
  return alive ? countOf(record.count) : 0;
}

/** Draws the badge from `record`, or from the stored one when none is given. */
export function renderStreak(record) {
  const badge = globalThis.document?.getElementById('streak-badge');
  if (!badge) return;
  const count = countOf((record ?? loadStreak()).count);
  const { icon, className } = streakTier(count);
  const markup =
    `<span class="streak-icon ${className}">${icon}</span>` +
    `<span class="streak-num">${escapeHtml(count)}</span>`;
  // Redrawn only when it changes: a redraw restarts the tier's animation,
  // and its repaints would slow every answer.
  if (badge.innerHTML !== markup) badge.innerHTML = markup;
  badge.title = `${__('page.streak.tooltip')} ${count}`;
}

/** Draws the badge at start-up; writes nothing. */
export function initStreak() {
  const record = loadStreak();
  renderStreak({ ...record, count: countAtStartup(record) });
}
