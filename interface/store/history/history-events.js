// The answer history as events: this computer's own file in the data
// directory, one JSON object per line. A line is taken only when it is
// complete (ended by a newline) and carries the fields every event has;
// anything else is left out, so a file caught mid-write or damaged still
// gives every good line it holds.

import { readFileIfChanged } from '../files.js';
import { isPlainObject } from '../json-values.js';

export const HISTORY_FILE = 'history.jsonl';

const COMPUTER_ID = /^[a-z0-9-]{8,64}$/;

function isCount(value, least) {
  return Number.isSafeInteger(value) && value >= least;
}

function isEvent(value) {
  return isPlainObject(value)
    && typeof value.c === 'string' && COMPUTER_ID.test(value.c)
    && isCount(value.s, 1)
    && isCount(value.t, 0)
    && typeof value.e === 'string' && value.e !== '';
}

function parseLine(line) {
  try {
    const value = JSON.parse(line);
    return isEvent(value) ? value : null;
  } catch {
    return null;
  }
}

// Time, then computer, then sequence number: the order every computer merges in.
function mergeOrder(a, b) {
  if (a.t !== b.t) return a.t - b.t;
  if (a.c !== b.c) return a.c < b.c ? -1 : 1;
  return a.s - b.s;
}

function eventsOf(text) {
  const lines = text.split('\n');
  // What follows the last newline is a line still being written.
  lines.pop();
  const events = [];
  const lastSequence = new Map();
  for (const line of lines) {
    const event = parseLine(line);
    // Sequence numbers only grow: a line that repeats or goes back is not a new event.
    if (!event || event.s <= (lastSequence.get(event.c) ?? 0)) continue;
    lastSequence.set(event.c, event.s);
    events.push(event);
  }
  return events.sort(mergeOrder);
}

// The events as last read, with the file's version then: a file that has not
// changed since is neither sent again nor parsed again.
let held = null;

/**
 * The history's events in merge order; none when there is no history yet.
 * Rejects when the file is there but cannot be read. The list is the
 * caller's own; the events in it are shared between calls, to be read only.
 */
export async function readHistoryEvents() {
  const outcome = await readFileIfChanged(HISTORY_FILE, held?.version ?? null);
  if (outcome.unchanged && held) return [...held.events];
  held = null;
  if (outcome.error) throw outcome.error;
  const events = typeof outcome.text === 'string' ? eventsOf(outcome.text) : [];
  if (outcome.version) held = { version: outcome.version, events };
  return [...events];
}
