// Whether the learner is looking at the window: the root element carries the
// class `window-away` while the window is unfocused, hidden or minimised, or
// when nothing has been typed, clicked or pointed at in it for a while (a
// learner who walked away from the open window), so that the style sheet stops
// everything that moves without being asked to.

const AWAY_CLASS = 'window-away';
/** Input-free time after which the learner counts as away from a focused window. */
export const QUIET_MS = 30_000;
const INPUT_EVENTS = ['pointermove', 'pointerdown', 'keydown', 'wheel', 'touchstart'];

/** Follows the window's focus, visibility and input from now on. */
export function trackWindowAttention() {
  let lastInput = Date.now();
  let quiet = false;
  // At most one timer, and none once quiet: the next input starts it again.
  let timer = null;

  const update = () => {
    const away = quiet || document.visibilityState !== 'visible' || !document.hasFocus();
    document.documentElement.classList.toggle(AWAY_CLASS, away);
  };
  const waitForQuiet = (delay) => {
    timer = setTimeout(() => {
      timer = null;
      const still = Date.now() - lastInput;
      if (still < QUIET_MS) {
        waitForQuiet(QUIET_MS - still);
        return;
      }
      quiet = true;
      update();
    }, delay);
  };
  const noteInput = () => {
    lastInput = Date.now();
    if (quiet) {
      quiet = false;
      update();
    }
    if (timer === null) waitForQuiet(QUIET_MS);
  };

  // Coming back to the window is attention too, before any key or pointer.
  window.addEventListener('focus', () => { noteInput(); update(); });
  window.addEventListener('blur', update);
  document.addEventListener('visibilitychange', update);
  for (const type of INPUT_EVENTS) window.addEventListener(type, noteInput, { capture: true, passive: true });
  waitForQuiet(QUIET_MS);
  update();
}
