// Spaced-repetition rules: how an answer changes a phrase's level and due time,
// how a deck's phrases are ranked for study, and which category a phrase is in.
// Nothing else in the interface computes levels or due times.

/** Seconds until a phrase is due again, indexed by level (capped at the last entry). */
export const INTERVALS = Object.freeze([0, 60, 600, 86400, 345600, 1209600]);

/** A phrase at this level or above counts as learned ("Mastered"). */
export const LEARNED_LEVEL = 5;

/** Whole seconds since the Unix epoch. */
export function nowSeconds(nowMs = Date.now()) {
  return Math.floor(nowMs / 1000);
}

function intervalForLevel(level) {
  return INTERVALS[Math.min(Math.max(level, 0), INTERVALS.length - 1)];
}

function numberOrZero(value) {
  return Number.isFinite(value) ? value : 0;
}

/** The record after a right answer: one level up, due after the new level's interval. */
function gradeRight(record, now = nowSeconds()) {
  const lvl = numberOrZero(record?.lvl) + 1;
  return { lvl, next: now + intervalForLevel(lvl) };
}

/** The record after a wrong answer: back to level 0, due at once. */
function gradeWrong(now = nowSeconds()) {
  return { lvl: 0, next: now + INTERVALS[0] };
}

export function gradeAnswer(record, correct, now = nowSeconds()) {
  return correct ? gradeRight(record, now) : gradeWrong(now);
}

/**
 * Lays a mode's progress records over a deck's items. Items keep their order and
 * other members; a record, even one at level 0, wins over the deck file's values.
 */
export function mergeProgress(items, progress) {
  const merged = {};
  for (const [phrase, item] of Object.entries(items)) {
    const record = Object.hasOwn(progress, phrase) ? progress[phrase] : null;
    merged[phrase] = record
      ? { ...item, lvl: numberOrZero(record.lvl), next: numberOrZero(record.next) }
      : { ...item };
  }
  return merged;
}

/** A phrase's level: its record's when it has one, else its deck item's, else 0. */
export function levelOf(phrase, item, progress) {
  if (Object.hasOwn(progress, phrase)) return numberOrZero(progress[phrase]?.lvl);
  return numberOrZero(item?.lvl);
}

/**
 * Phrase keys ordered for study: by due time, earliest first; equal due times
 * (all new phrases, for one) keep the order the keys came in.
 */
export function rankForStudy(keys, items) {
  return keys
    .map((key, index) => ({ key, index, next: numberOrZero(items[key]?.next) }))
    .sort((a, b) => a.next - b.next || a.index - b.index)
    .map((entry) => entry.key);
}

export function isLearned(level) {
  return level >= LEARNED_LEVEL;
}

/** The categories of one phrase; `due` is independent of the level categories. */
export function categorize(item, now = nowSeconds()) {
  const lvl = numberOrZero(item?.lvl);
  return {
    isNew: lvl === 0,
    inProgress: lvl >= 1 && lvl < LEARNED_LEVEL,
    learned: isLearned(lvl),
    due: numberOrZero(item?.next) <= now,
  };
}
