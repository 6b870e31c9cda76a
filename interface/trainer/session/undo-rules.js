// Undoing the last answer of a running session, without the screen: what is remembered before
// an answer, the session lists it restores, and the card that comes back. DOM-free.

/**
 * What an answer may change, taken just before it: the phrase's values in memory, a copy of
 * the session's lists, and (filled in later by the caller) its stored record, or null when it
 * had none.
 */
export function answerSnapshot(state, phrase) {
  const item = state.items[phrase] ?? {};
  return {
    state,
    phrase,
    item: { lvl: item.lvl, next: item.next },
    sessionCards: [...state.sessionCards],
    history: [...state.history],
    ignore: [...state.ignore],
    record: undefined,
  };
}

/**
 * The session lists as they were before the answer. A phrase taken out of the session since
 * (removed from My Words) stays out; the answered phrase is back in any case.
 */
export function restoredLists(snapshot, state) {
  const still = new Set([...state.sessionCards, snapshot.phrase]);
  const kept = (list) => list.filter((key) => still.has(key));
  return { sessionCards: kept(snapshot.sessionCards), history: kept(snapshot.history), ignore: kept(snapshot.ignore) };
}

/**
 * The phrase an undo brought back, once: the next card drawn is this one when it is still to
 * be answered. Clears the mark either way.
 */
export function takeComeBack(state, remaining) {
  const phrase = state.comeBack ?? null;
  state.comeBack = null;
  return phrase !== null && remaining.includes(phrase) ? phrase : null;
}
