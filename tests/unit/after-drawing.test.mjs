import { test } from 'node:test';
import assert from 'node:assert/strict';

import { afterDrawing } from '../../interface/ui/after-drawing.js';

// A page clock of the test's own: frames and time-outs run only when the test says.
function fakePage(t) {
  const frames = [];
  t.mock.timers.enable({ apis: ['setTimeout'] });
  globalThis.requestAnimationFrame = (callback) => frames.push(callback);
  t.after(() => { delete globalThis.requestAnimationFrame; });
  return {
    drawFrame() {
      const due = frames.splice(0);
      for (const callback of due) callback();
    },
    tick(ms) { t.mock.timers.tick(ms); },
  };
}

test('the work waits for the next frame to be drawn, then runs once', (t) => {
  const page = fakePage(t);
  let runs = 0;
  afterDrawing(() => { runs += 1; });
  page.tick(0);
  assert.equal(runs, 0, 'not before any frame');
  page.drawFrame();
  page.tick(0);
  assert.equal(runs, 0, 'not while the first frame is being made');
  page.drawFrame();
  page.tick(0);
  assert.equal(runs, 1);
  page.tick(5000);
  assert.equal(runs, 1, 'the time-out does not run it again');
});

test('a page that draws no frames runs the work after the time-out, once', (t) => {
  const page = fakePage(t);
  let runs = 0;
  afterDrawing(() => { runs += 1; });
  page.tick(999);
  assert.equal(runs, 0);
  page.tick(1);
  assert.equal(runs, 1);
  page.drawFrame();
  page.drawFrame();
  page.tick(0);
  assert.equal(runs, 1, 'frames drawn later do not run it again');
});
