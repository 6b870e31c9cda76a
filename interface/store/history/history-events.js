// Every computer's history events that this computer holds: its own history and what it merged
// of the others', each event once, in merge order (time, then computer id, then sequence number).

import { HISTORY_FILE, parseHistoryText } from './history-lines.js';
import { MERGED_FILE, historyComputer, historyStartFailure, readHistoryFile } from './history-log.js';

const byMergeOrder = (a, b) => a.t - b.t || (a.c < b.c ? -1 : a.c > b.c ? 1 : 0) || a.s - b.s;

/**
 * Promise of the events (as the history lines hold them), all computers', in merge order; fails
 * when this run's history could not start.
 */
export async function readHistoryEvents() {
  const computer = historyComputer();
  if (!computer) {
    // A history that could not start is told as unreadable, not shown as an empty one.
    const failure = historyStartFailure();
    if (failure) throw failure;
    return [];
  }
  const [own, merged] = await Promise.all([readHistoryFile(HISTORY_FILE), readHistoryFile(MERGED_FILE)]);
  const events = new Map();
  for (const event of [...parseHistoryText(own, { computer }).events, ...parseHistoryText(merged).events]) {
    const id = `${event.c}:${event.s}`;
    if (!events.has(id)) events.set(id, event);
  }
  return [...events.values()].sort(byMergeOrder);
}
