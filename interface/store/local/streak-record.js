// The streak record in the web view's local storage: the run's length and
// the UTC day of its last answer. The rules that change it are progress/streak.js.
import { LOCAL_KEYS, readLocal, writeLocal } from './local-keys.js';
import { isPlainObject } from '../json-values.js';

export const STREAK_KEY = LOCAL_KEYS.STREAK;

/** A stored count that is not a whole number from 0 counts as 0. */
export function countOf(value) {
  return Number.isInteger(value) && value >= 0 ? value : 0;
}

/** The stored record; absent or unreadable, a run of 0 with no day. */
export function loadStreak() {
  let parsed = null;
  try {
    parsed = JSON.parse(readLocal(STREAK_KEY));
  } catch {
    parsed = null;
  }
  if (!isPlainObject(parsed)) return { count: 0, lastDate: null };
  return { count: countOf(parsed.count), lastDate: parsed.lastDate ?? null };
}

/** Stores the record; a refusing storage reaches the caller. */
export function saveStreak(record) {
  writeLocal(STREAK_KEY, JSON.stringify(record));
}
