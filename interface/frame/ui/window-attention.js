// Whether the learner is looking at the window: the root element carries the
// class `window-away` while the window is unfocused, hidden or minimised, so
// that the style sheet stops everything that moves without being asked to.

const AWAY_CLASS = 'window-away';

function update() {
  const away = document.visibilityState !== 'visible' || !document.hasFocus();
  document.documentElement.classList.toggle(AWAY_CLASS, away);
}

/** Follows the window's focus and visibility from now on. */
export function trackWindowAttention() {
  window.addEventListener('focus', update);
  window.addEventListener('blur', update);
  document.addEventListener('visibilitychange', update);
  update();
}
