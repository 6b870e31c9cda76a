// The history's lines: one JSON object per line, each ended by "\n", written by one computer
// and read from every computer's file. A line is checked whole before it counts; anything else
// is refused with the reason, line by line, so one bad line never costs the lines around it.

import { isPlainObject } from '../json-values.js';

export const HISTORY_FILE = 'history.jsonl';
export const COMPUTER_ID = /^[a-z0-9-]{8,64}$/;

const MODES = new Set(['flash', 'write', 'listen']);
// Times outside these years are no clock's: refused rather than ordered first or last forever.
const EARLIEST_TIME = Date.UTC(2000, 0, 1);
const LATEST_TIME = Date.UTC(2200, 0, 1);
// A snapshot of a big history is long; a line beyond this is nobody's.
const LONGEST_LINE = 16 * 1024 * 1024;
const DAY = /^\d{4}-\d{2}-\d{2}$/;

const isInteger = (value) => Number.isSafeInteger(value);
// Phrase keys become member names of the progress maps; these three would reach an object's
// inner workings instead.
const isKey = (value) => typeof value === 'string' && value !== '' && value.length <= 4096
  && value !== '__proto__' && value !== 'constructor' && value !== 'prototype';
const isRecord = (value) => isPlainObject(value) && isInteger(value.lvl) && value.lvl >= 0 && isInteger(value.next);
const isKeyList = (value) => Array.isArray(value) && value.every(isKey);
// The deck order as the data document keeps it (deck id -> position), or a list of deck ids.
const isOrder = (value) => isKeyList(value)
  || (isPlainObject(value) && Object.entries(value).every(([id, position]) => isKey(id) && isInteger(position)));

function isProgress(value) {
  return isPlainObject(value) && Object.entries(value).every(([member, map]) =>
    isKey(member) && isPlainObject(map) && Object.entries(map).every(([key, record]) => isKey(key) && isRecord(record)));
}

function isDaily(value) {
  return isPlainObject(value) && Object.entries(value).every(([day, modes]) =>
    DAY.test(day) && isPlainObject(modes) && Object.values(modes).every((counts) =>
      isPlainObject(counts) && Object.values(counts).every((count) => isInteger(count) && count >= 0)));
}

function isSeen(value) {
  return isPlainObject(value) && Object.entries(value).every(([computer, seq]) => COMPUTER_ID.test(computer) && isInteger(seq) && seq >= 0);
}

// Per kind, what its members must be; null when they are.
const KINDS = {
  answer: (e) => isKey(e.k) && MODES.has(e.m) && typeof e.ok === 'boolean' && isInteger(e.lvl) && e.lvl >= 0 && isInteger(e.next),
  undo: (e) => isKey(e.k) && MODES.has(e.m) && isInteger(e.lvl) && e.lvl >= -1 && isInteger(e.next),
  'word-add': (e) => isKey(e.k),
  'word-remove': (e) => isKey(e.k),
  'deck-order': (e) => isOrder(e.order),
  'reset-deck': (e) => isKey(e.deck) && isKeyList(e.keys) && (e.m === 'all' || MODES.has(e.m)),
  reset: () => true,
  import: (e) => isProgress(e.progress) && isKeyList(e.words) && (e.order === null || isOrder(e.order)),
  snapshot: (e) => isProgress(e.progress) && isKeyList(e.words) && (e.order === null || isOrder(e.order))
    && (e.daily === undefined || isDaily(e.daily)) && (e.seen === undefined || isSeen(e.seen)),
};

/** Why `value` is not a history event, or null when it is one. */
function eventProblem(value) {
  if (!isPlainObject(value)) return 'not a JSON object';
  if (typeof value.c !== 'string' || !COMPUTER_ID.test(value.c)) return 'no valid computer id ("c")';
  if (!isInteger(value.s) || value.s < 1) return 'no valid sequence number ("s")';
  if (!isInteger(value.t) || value.t < EARLIEST_TIME || value.t >= LATEST_TIME) return 'no valid time ("t")';
  const check = Object.hasOwn(KINDS, value.e) ? KINDS[value.e] : null;
  if (!check) return `an unknown kind of event ("e": ${JSON.stringify(String(value.e)).slice(0, 40)})`;
  return check(value) ? null : `a ${value.e} event with missing or malformed members`;
}

/** The line for `event`, "\n" included. */
export function historyLine(event) {
  return `${JSON.stringify(event)}\n`;
}

/**
 * The events of a history file's text, in file order, and the lines refused ({ line, reason },
 * counted from 1). A last line without its "\n" is still being written and is left for later.
 * `computer`, when given, is the only computer the file may speak for.
 */
export function parseHistoryText(text, { computer = null } = {}) {
  const events = [];
  const refused = [];
  let start = 0;
  for (let number = 1; ; number += 1) {
    const end = text.indexOf('\n', start);
    if (end < 0) break;
    const line = text.slice(start, end);
    start = end + 1;
    if (line.trim() === '') continue;
    if (line.length > LONGEST_LINE) {
      refused.push({ line: number, reason: 'a line too long to be an event' });
      continue;
    }
    let value;
    try {
      value = JSON.parse(line);
    } catch {
      refused.push({ line: number, reason: 'not JSON' });
      continue;
    }
    const problem = eventProblem(value) ?? (computer && value.c !== computer ? `an event of another computer (${value.c})` : null);
    if (problem) refused.push({ line: number, reason: problem });
    else events.push(value);
  }
  return { events, refused, incomplete: start < text.length };
}
