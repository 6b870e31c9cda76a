// The answer counts per UTC day that a snapshot keeps of the lines it replaces, so a calendar of
// the history outlives compaction. Pure.

// Days kept: the calendar shows twelve weeks; a few more cost little.
const DAILY_DAYS_KEPT = 120;
const DAY_MS = 86_400_000;

const dayOf = (time) => new Date(time).toISOString().slice(0, 10);

/**
 * `earlier` (a snapshot's daily counts, or undefined) with the answers among `events` of
 * `computer` added, an undone answer taken off again; days more than DAILY_DAYS_KEPT before
 * `now` are left out.
 */
export function dailyCounts(earlier, events, computer, now) {
  const daily = structuredClone(earlier ?? {});
  const add = (event, step) => {
    const day = dayOf(event.t);
    daily[day] ??= {};
    daily[day][event.m] ??= {};
    const counts = daily[day][event.m];
    counts[event.k] = (counts[event.k] ?? 0) + step;
    if (counts[event.k] <= 0) delete counts[event.k];
  };
  const open = new Map();
  for (const event of [...events].sort((a, b) => a.s - b.s)) {
    if (event.c !== computer) continue;
    const slot = `${event.m}\n${event.k}`;
    if (event.e === 'answer') {
      add(event, 1);
      open.set(slot, [...(open.get(slot) ?? []), event]);
    } else if (event.e === 'undo' && open.get(slot)?.length) {
      add(open.get(slot).pop(), -1);
    }
  }
  const oldest = dayOf(now - DAILY_DAYS_KEPT * DAY_MS);
  for (const day of Object.keys(daily)) if (day < oldest) delete daily[day];
  return daily;
}
