// Work that can wait for the screen: run once the frame holding what is now in the document
// has been drawn, so it never stands between the learner and that frame. A hidden page draws
// no frames; the work then runs after a second at the latest.

const AT_THE_LATEST_MS = 1000;

/** Runs `task` once, after the next frame has been drawn (or the time-out passed). */
export function afterDrawing(task) {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    task();
  };
  // The second frame's callback runs once the first has been produced; the time-out leaves
  // that frame's own work to finish first.
  requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(run, 0)));
  setTimeout(run, AT_THE_LATEST_MS);
}
