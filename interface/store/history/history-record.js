// What the store's operations call: an event recorded beside the operation's own write.

export { recordEvent } from './history-log.js';

/**
 * The outcome of an operation whose event `recorded` (a promise, or null for none) and state
 * write `saved` run side by side: the operation counts as saved once both are on disk, and
 * fails when either fails. A kill between the two leaves the history ahead of the state, which
 * the next start puts right by replaying; a state ahead of the history was never answered as
 * saved, and the replay takes it back the same way.
 */
export async function savedWithEvent(recorded, saved) {
  const [result] = await Promise.all([saved, recorded]);
  return result;
}
