// How every computer's history becomes one progress: the events counted once by computer and
// sequence number, put in one order, and replayed by the grading rules. Two computers that hold
// the same events reach the same progress maps, My Words list and deck order, byte for byte,
// whatever order the files came in. Pure: no DOM, no storage.
//
// The clock rule. Events are ordered by time, then computer id, then sequence number. A
// computer writes its events at its clock's time but never before its own previous event, so
// its own order always holds (historyClock, store/history/history-log.js); a reader enforces
// the same on every computer's events (a file from a buggy or hostile writer included). A clock
// far ahead would make its computer's answers the later ones for as long as it is ahead: an
// event's time counts as no later than an hour after the latest event of any other computer.
// A clock behind orders its computer's answers earlier than they happened; they lose to the
// others' until it is right, and nothing is lost.

import { gradeAnswer, nowSeconds } from '../schedule/model.js';

export const CLOCK_AHEAD_LIMIT_MS = 60 * 60 * 1000;

/** The data document's member for each study mode's progress. */
const PROGRESS_MEMBERS = Object.freeze({
  flash: 'word_progress',
  write: 'word_progress_write',
  listen: 'word_progress_listen',
});

const eventId = (event) => `${event.c}:${event.s}`;

/** Each event once, by computer and sequence number; the first copy met is kept. */
function uniqueEvents(events) {
  const seen = new Map();
  for (const event of events) if (!seen.has(eventId(event))) seen.set(eventId(event), event);
  return [...seen.values()];
}

/**
 * The events in merge order, each as { event, at }: `at` is the time the event counts at by the
 * clock rule above.
 */
export function mergeOrder(events) {
  const byComputer = new Map();
  for (const event of events) {
    if (!byComputer.has(event.c)) byComputer.set(event.c, []);
    byComputer.get(event.c).push(event);
  }
  // The two latest times of all, to tell each computer the latest of the others'.
  // (A loop, not Math.max over a spread: an engine limits how many arguments a call may take.)
  const latestOf = (own) => own.reduce((latest, event) => Math.max(latest, event.t), -Infinity);
  const latest = [...byComputer].map(([computer, own]) => [computer, latestOf(own)])
    .sort((a, b) => b[1] - a[1]);
  const ordered = [];
  for (const [computer, own] of byComputer) {
    const othersLatest = latest.find(([other]) => other !== computer)?.[1];
    const bound = othersLatest === undefined ? Infinity : othersLatest + CLOCK_AHEAD_LIMIT_MS;
    own.sort((a, b) => a.s - b.s);
    let previous = -Infinity;
    for (const event of own) {
      previous = Math.max(previous, Math.min(event.t, bound));
      ordered.push({ event, at: previous });
    }
  }
  return ordered.sort((a, b) => a.at - b.at || (a.event.c < b.event.c ? -1 : a.event.c > b.event.c ? 1 : 0)
    || a.event.s - b.event.s);
}

// What a snapshot stands for: its own computer's earlier events and, from `seen`, the events of
// the others it had merged.
function coverageOf(snapshot) {
  return { ...(snapshot.seen ?? {}), [snapshot.c]: snapshot.s };
}

function isCovered(event, coverage) {
  return Object.hasOwn(coverage, event.c) && event.s <= coverage[event.c];
}

/**
 * What is left to replay: the latest snapshot of all (`base`, or null) and, in merge order, every
 * event it does not stand for. Each computer's own earlier lines are gone once it wrote a snapshot.
 */
function replayPlan(events) {
  const unique = uniqueEvents(events);
  const ownSnapshot = new Map();
  for (const event of unique) {
    if (event.e === 'snapshot' && event.s > (ownSnapshot.get(event.c)?.s ?? 0)) ownSnapshot.set(event.c, event);
  }
  const kept = unique.filter((event) => event.s >= (ownSnapshot.get(event.c)?.s ?? 0));
  const ordered = mergeOrder(kept);
  const snapshots = ordered.filter(({ event }) => event.e === 'snapshot');
  const base = snapshots.at(-1) ?? null;
  const coverage = base ? coverageOf(base.event) : {};
  return { base, rest: ordered.filter(({ event }) => event !== base?.event && !isCovered(event, coverage)) };
}

// An undo takes back its computer's latest earlier answer of the same phrase and mode that is
// still to replay; the answers it takes back are left out.
function undoneAnswers(rest) {
  const open = new Map();
  const undone = new Set();
  const unmatched = new Set();
  const own = rest.map(({ event }) => event).sort((a, b) => (a.c < b.c ? -1 : a.c > b.c ? 1 : a.s - b.s));
  for (const event of own) {
    if (event.e !== 'answer' && event.e !== 'undo') continue;
    const slot = `${event.c}\n${event.m}\n${event.k}`;
    if (!open.has(slot)) open.set(slot, []);
    const answers = open.get(slot);
    if (event.e === 'answer') {
      answers.push(event);
    } else if (answers.length) {
      undone.add(answers.pop());
      undone.add(event);
    } else {
      // Its answer is behind a snapshot: the undo's own record is all there is to go by.
      unmatched.add(event);
    }
  }
  return { undone, unmatched };
}

class ReplayState {
  constructor() {
    this.clear();
  }

  clear() {
    this.progress = new Map();
    this.words = [];
    this.order = null;
  }

  map(member) {
    if (!this.progress.has(member)) this.progress.set(member, new Map());
    return this.progress.get(member);
  }

  replace({ progress, words, order }) {
    this.clear();
    this.overlay({ progress, words, order });
  }

  overlay({ progress, words, order }) {
    for (const [member, records] of Object.entries(progress)) {
      const map = this.map(member);
      for (const [key, record] of Object.entries(records)) map.set(key, { lvl: record.lvl, next: record.next });
    }
    for (const word of words) if (!this.words.includes(word)) this.words.push(word);
    if (order != null && this.order == null) this.order = structuredClone(order);
  }

  result() {
    const progress = {};
    for (const member of [...this.progress.keys()].sort()) {
      const map = this.progress.get(member);
      if (map.size) progress[member] = Object.fromEntries(map);
    }
    return { progress, words: [...this.words], order: this.order };
  }
}

function memberOf(mode) {
  return PROGRESS_MEMBERS[mode];
}

const APPLY = {
  answer(state, event, at) {
    const map = state.map(memberOf(event.m));
    const record = map.get(event.k);
    // A phrase's first answer leaves what its computer graded: the starting level of a deck's
    // phrase is in the deck, which the history does not hold.
    map.set(event.k, record ? gradeAnswer(record, event.ok, nowSeconds(at)) : { lvl: event.lvl, next: event.next });
  },
  undo(state, event) {
    const map = state.map(memberOf(event.m));
    if (event.lvl < 0) map.delete(event.k);
    else map.set(event.k, { lvl: event.lvl, next: event.next });
  },
  'word-add'(state, event) {
    if (!state.words.includes(event.k)) state.words.push(event.k);
  },
  'word-remove'(state, event) {
    state.words = state.words.filter((word) => word !== event.k);
  },
  'deck-order'(state, event) {
    state.order = structuredClone(event.order);
  },
  'reset-deck'(state, event) {
    const members = event.m === 'all' ? Object.values(PROGRESS_MEMBERS) : [memberOf(event.m)];
    for (const member of members) for (const key of event.keys) state.progress.get(member)?.delete(key);
  },
  reset(state) {
    state.clear();
  },
  import(state, event) {
    state.replace(event);
  },
  // A snapshot the latest one does not stand for (two computers compacted before either saw
  // the other's): what it holds is laid over, nothing of the others' is dropped.
  snapshot(state, event) {
    state.overlay(event);
  },
};

/**
 * The progress every computer's events replay to: { progress: { member: { key: { lvl, next } } },
 * words: [...], order: deck order or null }. Members are in name order and empty ones left out;
 * records in the order they first appeared.
 */
export function replayHistory(events) {
  const { base, rest } = replayPlan(events);
  const state = new ReplayState();
  if (base) state.replace(base.event);
  const { undone, unmatched } = undoneAnswers(rest);
  for (const { event, at } of rest) {
    if (undone.has(event) || (event.e === 'undo' && !unmatched.has(event))) continue;
    APPLY[event.e](state, event, at);
  }
  return state.result();
}

/**
 * What a snapshot written now by `computer` holds besides its place: the replayed progress and,
 * in `seen`, each computer's latest sequence number among `events`.
 */
export function snapshotContent(events) {
  const seen = {};
  for (const event of events) seen[event.c] = Math.max(seen[event.c] ?? 0, event.s);
  return { ...replayHistory(events), seen };
}
