// A review of due phrases: the phrases already answered in a mode whose time has come, the
// longest overdue first. New phrases wait for the ordinary sessions, whose ranking is their
// own. DOM-free.

/**
 * The due reviews among `phrases`, longest overdue first (ties in the deck's order): those
 * with a record in the mode's `progress` (phrase -> { lvl, next }) whose `next` is not after
 * `now` (seconds).
 */
export function dueReviews(phrases, progress, now) {
  return [...new Set(phrases)]
    .map((phrase, index) => ({ phrase, index, next: Object.hasOwn(progress, phrase) ? Number(progress[phrase]?.next) : Number.NaN }))
    .filter(({ next }) => Number.isFinite(next) && next <= now)
    .sort((a, b) => a.next - b.next || a.index - b.index)
    .map(({ phrase }) => phrase);
}

/** The card counts a review of `due` phrases offers: the usual `counts` below it, then all. */
export function reviewCounts(due, counts) {
  return due > 0 ? [...counts.filter((count) => count < due), due] : [];
}
