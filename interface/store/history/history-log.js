// This computer's history: its id, kept in the data directory once made, and the events the
// store's operations record, each appended and on disk (the host flushes it) before the
// operation counts as saved. Kept only in the program (the host appends the lines) and only
// once the program has started it; until then recording does nothing.

import { readFileIfChanged, writeFileText } from '../files/files.js';
import { getRuntime, RUNTIME_NATIVE } from '../runtime.js';
import { COMPUTER_ID, HISTORY_FILE, historyLine, parseHistoryText } from './history-lines.js';

const COMPUTER_ID_FILE = 'computer-id';
export const MERGED_FILE = 'history-others.jsonl';

let kept = null;
// Settles once startHistory has read where the history stands; null before it is called.
let starting = null;
let startFailure = null;
const appendedListeners = new Set();

/** Runs `listener()` after each line this computer appended to its history. */
export function onHistoryAppended(listener) {
  appendedListeners.add(listener);
}

function newComputerId() {
  return globalThis.crypto.randomUUID().toLowerCase();
}

async function computerId() {
  const stored = await readFileIfChanged(COMPUTER_ID_FILE, null);
  const text = stored.text?.trim();
  if (text && COMPUTER_ID.test(text)) return text;
  // A file that cannot be read is not replaced: its id may already name a file in a sync folder.
  if (stored.error) throw stored.error;
  const id = newComputerId();
  await writeFileText(COMPUTER_ID_FILE, `${id}\n`);
  return id;
}

/** The text of one of the data directory's history files ('' when there is none). */
export async function readHistoryFile(name) {
  const outcome = await readFileIfChanged(name, null);
  if (outcome.error) throw outcome.error;
  return outcome.text ?? '';
}

/** Appends `lines` (each ended by "\n") to one of the data directory's history files, flushed. */
export function appendHistoryFile(name, lines) {
  return globalThis.verboltHost.invoke('append_history', { file: name, lines });
}

/**
 * Starts the history: this computer's id and where its history stands. A data directory
 * without a history starts one with a snapshot of `currentState()` ({ progress, words, order }).
 * Answers { computer, events } (this computer's events, as read), or null when it is not kept.
 */
export function startHistory(currentState) {
  if (getRuntime() !== RUNTIME_NATIVE) return Promise.resolve(null);
  // A history that cannot start is not kept this run: the saves go on without it, and the next
  // start takes the stored state as it finds it.
  starting ??= readWhereItStands(currentState).catch((error) => {
    console.error('[history] not kept this run:', error);
    startFailure = error;
    return null;
  });
  return starting;
}

/** Why the history is not kept this run, when it failed to start; null otherwise. */
export function historyStartFailure() {
  return startFailure;
}

// This computer's own history; one the host cannot read as text is first cut back to its last
// whole line (a kill in the middle of an append can leave half a character), then read again.
async function readOwnHistory() {
  try {
    return await readHistoryFile(HISTORY_FILE);
  } catch {
    await appendHistoryFile(HISTORY_FILE, '');
    return readHistoryFile(HISTORY_FILE);
  }
}

async function readWhereItStands(currentState) {
  const computer = await computerId();
  const { events } = parseHistoryText(await readOwnHistory(), { computer });
  const last = events.reduce((latest, event) => (event.s > latest.s ? event : latest), { s: 0, t: 0 });
  kept = { computer, seq: last.s, lastTime: last.t, tail: Promise.resolve() };
  if (!events.length) {
    const snapshot = stampEvent({ e: 'snapshot', ...(await currentState()), daily: {} });
    await appendHistoryFile(HISTORY_FILE, historyLine(snapshot));
    events.push(snapshot);
  }
  return { computer, events };
}

/** Whether the history is being kept; this computer's id when it is. */
export function historyComputer() {
  return kept?.computer ?? null;
}

/** The sequence number of this computer's latest event (0 before the history is kept). */
export function historySequence() {
  return kept?.seq ?? 0;
}

/**
 * The time for an event made now: the clock's, but never before this computer's previous event,
 * so its own events stay in the order they were made when the clock is set back.
 */
export function historyClock(now = Date.now()) {
  return Math.max(now, kept?.lastTime ?? 0);
}

// The event with this computer's id, its next sequence number and its time.
function stampEvent(fields, at = historyClock()) {
  kept.seq += 1;
  kept.lastTime = Math.max(kept.lastTime, at);
  return { c: kept.computer, s: kept.seq, t: kept.lastTime, ...fields };
}

/**
 * Appends an event ({ e, ... }) to this computer's history, `at` its time (historyClock's by
 * default). Resolves once the line is on disk; lines go out in the order they were recorded.
 * Resolves at once while the history is not kept; an event recorded while the history starts
 * is appended once it has (in the order recorded).
 */
export function recordEvent(fields, at) {
  if (!kept) return starting ? starting.then((started) => (started ? appendEvent(fields, at) : undefined)) : Promise.resolve();
  return appendEvent(fields, at);
}

function appendEvent(fields, at) {
  const line = historyLine(stampEvent(fields, at));
  // The host's queue keeps the order the appends were asked in; the chain only tells listeners.
  const appended = appendHistoryFile(HISTORY_FILE, line);
  kept.tail = kept.tail.then(() => appended).then(() => {
    for (const listener of appendedListeners) listener();
  }, () => {});
  return appended;
}

/**
 * Replaces this computer's history with one snapshot (`content`: progress, words, order, daily,
 * seen) that stands for every line before it, made over the history as of sequence number
 * `sequence`. Nothing is replaced when an event came since (answers whether it was). The
 * replacement goes through the host's queue that the appends take, so a line appended after it
 * follows the snapshot.
 */
export async function compactHistory(content, sequence) {
  if (!kept || kept.seq !== sequence) return false;
  const contents = historyLine(stampEvent({ e: 'snapshot', ...content }));
  await globalThis.verboltHost.invoke('write_data_file', { filename: HISTORY_FILE, contents });
  return true;
}
