// Each data file's turn: operations on one file run one at a time in call
// order, so a change that starts while another waits for the backend cannot
// write back a stale copy over it; reads asked for together share one look.

// Per file: the promise that settles when its last operation has, how many are unsettled, and
// how many were ever queued.
const turns = new Map();

function startNow(task) {
  try {
    return Promise.resolve(task());
  } catch (error) {
    return Promise.reject(error);
  }
}

/**
 * Runs `task` after every operation on `file` called before it has finished;
 * with none unsettled, at once, so that an answer's write is on its way
 * before its caller goes on to draw. A failure reaches this task's caller
 * only; later operations still run.
 */
export function inTurn(file, task) {
  const turn = turns.get(file) ?? { tail: Promise.resolve(), open: 0, queued: 0 };
  turns.set(file, turn);
  turn.queued += 1;
  const result = turn.open === 0 ? startNow(task) : turn.tail.then(task);
  turn.open += 1;
  // Registered before the caller's own reactions, so a caller that goes on once this settles
  // already finds the file's turn free.
  const settle = () => {
    turn.open -= 1;
  };
  turn.tail = result.then(settle, settle);
  return result;
}

// Per file: the read whose turn has come or is coming, while nothing was queued after it.
const sharedReads = new Map();

/**
 * Runs `pick` on the value `look()` answers, in the file's turn. A screen asks for several parts
 * of a file at once; reads that come while another waits for or runs its look, with nothing
 * queued on the file since, take their parts from that look, still within its turn.
 */
export function readInTurn(file, look, pick) {
  const shared = sharedReads.get(file);
  if (shared && shared.queued === turns.get(file).queued) {
    return new Promise((resolve, reject) => {
      shared.readers.push({ pick, resolve, reject });
    });
  }
  const read = { readers: [], queued: 0 };
  const answerReaders = (outcome) => {
    if (sharedReads.get(file) === read) sharedReads.delete(file);
    for (const reader of read.readers) {
      try {
        if ('error' in outcome) reader.reject(outcome.error);
        else reader.resolve(reader.pick(outcome.value));
      } catch (error) {
        reader.reject(error);
      }
    }
  };
  const result = inTurn(file, async () => {
    let value;
    try {
      value = await look();
    } catch (error) {
      answerReaders({ error });
      throw error;
    }
    answerReaders({ value });
    return pick(value);
  });
  read.queued = turns.get(file).queued;
  sharedReads.set(file, read);
  return result;
}
