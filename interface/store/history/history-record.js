// What the store's operations call: an event recorded beside the operation's own write.

export { recordEvent } from './history-log.js';

/**
 * The outcome of an operation whose state write `saved` is followed, once it is on disk, by its
 * event (`record()` appends it): the operation counts as saved once both are, and fails when
 * either fails. The event never goes first: a history holding an answer whose state write then
 * failed would count it at the next replay, and the learner, told it did not count, would give
 * it again. A kill between the two leaves the state ahead of the history, which the next start
 * puts right from the history.
 */
export async function savedWithEvent(record, saved) {
  const result = await saved;
  await record();
  return result;
}
