// The figures of the statistics screen, counted from a deck's phrases after
// the mode's progress records have been laid over them.

import { LEARNED_LEVEL, categorize } from '../trainer/schedule/model.js';

/** Bar colours of the level distribution, level 0 ("New") to 5 ("Mastered"). */
export const LEVEL_COLORS = Object.freeze(['#cfd8dc', '#ffab91', '#ffe082', '#a5d6a7', '#81c784', '#4caf50']);

/**
 * Total, due, learned and in-progress counts and the six level counts, in one
 * pass with one `now` (whole seconds) for every phrase. Levels above 5 count
 * as 5; a missing level or due time counts as 0. Learned and in progress are
 * read off the level rows, so the summary always agrees with the chart.
 */
export function statsFigures(items, now) {
  const levels = [0, 0, 0, 0, 0, 0];
  let total = 0;
  let due = 0;
  for (const item of Object.values(items)) {
    total += 1;
    if (categorize(item, now).due) due += 1;
    levels[levelRow(item?.lvl)] += 1;
  }
  const learned = levels[LEARNED_LEVEL];
  return { total, due, learned, inProgress: total - levels[0] - learned, levels };
}

function levelRow(lvl) {
  return Number.isFinite(lvl) ? Math.min(Math.max(Math.floor(lvl), 0), LEARNED_LEVEL) : 0;
}

/** A bar's width in percent of the track, unrounded; 0 for an empty deck. */
export function barWidth(count, total) {
  return total > 0 ? (count / total) * 100 : 0;
}
