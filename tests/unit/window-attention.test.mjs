import { test } from 'node:test';
import assert from 'node:assert/strict';
import { QUIET_MS, trackWindowAttention } from '../../interface/ui/window-attention.js';

// A window and document with focus, visibility and the root's classes, and a count of the
// timers the module keeps waiting.
function fakePage(t) {
  t.mock.timers.enable({ apis: ['setTimeout', 'Date'] });
  const classes = new Set();
  const page = {
    focused: true,
    pending: 0,
    away: () => classes.has('window-away'),
  };
  const window = new EventTarget();
  const document = new EventTarget();
  Object.assign(document, {
    visibilityState: 'visible',
    hasFocus: () => page.focused,
    documentElement: { classList: { toggle: (name, on) => (on ? classes.add(name) : classes.delete(name)) } },
  });
  const realTimeout = globalThis.setTimeout;
  const countedTimeout = (callback, delay) => {
    page.pending += 1;
    return realTimeout(() => { page.pending -= 1; callback(); }, delay);
  };
  globalThis.window = window;
  globalThis.document = document;
  globalThis.setTimeout = countedTimeout;
  t.after(() => {
    delete globalThis.window;
    delete globalThis.document;
    globalThis.setTimeout = realTimeout;
  });
  page.input = (type = 'keydown') => window.dispatchEvent(new Event(type));
  page.tick = (ms) => t.mock.timers.tick(ms);
  page.blur = () => { page.focused = false; window.dispatchEvent(new Event('blur')); };
  page.focus = () => { page.focused = true; window.dispatchEvent(new Event('focus')); };
  page.hide = () => { document.visibilityState = 'hidden'; document.dispatchEvent(new Event('visibilitychange')); };
  page.show = () => { document.visibilityState = 'visible'; document.dispatchEvent(new Event('visibilitychange')); };
  return page;
}

// Each step acts, then the state of the page is checked.
const cases = [
  {
    name: 'a focused window left alone is away after the quiet time, and back at the next input',
    steps: [
      [(p) => p.tick(QUIET_MS - 1), false],
      [(p) => p.tick(1), true],
      [(p) => p.input('pointermove'), false],
    ],
  },
  {
    name: 'each kind of input starts the quiet time again',
    steps: [
      [(p) => { p.tick(QUIET_MS - 10); p.input('pointerdown'); }, false],
      [(p) => { p.tick(QUIET_MS - 10); p.input('wheel'); }, false],
      [(p) => { p.tick(QUIET_MS - 10); p.input('touchstart'); }, false],
      [(p) => { p.tick(QUIET_MS - 10); p.input('keydown'); }, false],
      [(p) => p.tick(QUIET_MS), true],
    ],
  },
  {
    name: 'unfocused or hidden is away at once, whatever the input',
    steps: [
      [(p) => p.blur(), true],
      [(p) => p.input('pointermove'), true],
      [(p) => p.focus(), false],
      [(p) => p.hide(), true],
      [(p) => p.show(), false],
    ],
  },
  {
    name: 'coming back to the window ends a quiet spell and starts the quiet time again',
    steps: [
      [(p) => p.tick(QUIET_MS), true],
      [(p) => p.blur(), true],
      [(p) => { p.tick(QUIET_MS); p.focus(); }, false],
      [(p) => p.tick(QUIET_MS - 1), false],
      [(p) => p.tick(1), true],
    ],
  },
];

for (const { name, steps } of cases) {
  test(`window attention: ${name}`, (t) => {
    const page = fakePage(t);
    trackWindowAttention();
    assert.equal(page.away(), false, 'away at the start');
    steps.forEach(([act, away], index) => {
      act(page);
      assert.equal(page.away(), away, `after step ${index + 1}`);
    });
  });
}

test('window attention: nothing waits while the learner is away, and one timer while present', (t) => {
  const page = fakePage(t);
  trackWindowAttention();
  assert.equal(page.pending, 1);
  for (let i = 0; i < 50; i += 1) page.input('pointermove');
  assert.equal(page.pending, 1, 'input piles up timers');
  page.tick(QUIET_MS);
  assert.equal(page.away(), true);
  assert.equal(page.pending, 0, 'a timer is left running while away');
  page.input();
  assert.equal(page.pending, 1);
});
