import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cycleFocus, tabStep } from '../../interface/ui/tab-key.js';

test('Tab and Shift+Tab are recognised however the engine names them', () => {
  const cases = [
    [{ key: 'Tab', code: 'Tab', keyCode: 9, shiftKey: false }, 1],
    [{ key: 'Tab', code: 'Tab', keyCode: 9, shiftKey: true }, -1],
    // WebKitGTK's Shift+Tab: the keysym ISO_Left_Tab has no key name.
    [{ key: 'Unidentified', code: 'Tab', keyCode: 9, shiftKey: true }, -1],
    [{ key: 'Unidentified', code: '', keyCode: 9, shiftKey: true }, -1],
    // Other keys, with or without Shift, and an unnamed key that is not Tab.
    [{ key: 'Unidentified', code: 'F13', keyCode: 0, shiftKey: true }, 0],
    [{ key: 'Shift', code: 'ShiftLeft', keyCode: 16, shiftKey: true }, 0],
    [{ key: 'Enter', code: 'Enter', keyCode: 13, shiftKey: false }, 0],
  ];
  for (const [event, step] of cases) assert.equal(tabStep(event), step, JSON.stringify(event));
});

function control(name, log) {
  return { name, focus: () => log.push(name) };
}

test('the focus goes round a trap\'s controls both ways, and an outside focus enters at the near end', () => {
  const cases = [
    // [focused index (-1: outside), shift, expected]
    [0, false, 'b'], [1, false, 'c'], [2, false, 'a'],
    [0, true, 'c'], [2, true, 'b'],
    [-1, false, 'a'], [-1, true, 'c'],
  ];
  for (const [at, shiftKey, expected] of cases) {
    const log = [];
    const controls = ['a', 'b', 'c'].map((name) => control(name, log));
    let prevented = false;
    const event = { key: shiftKey ? 'Unidentified' : 'Tab', code: 'Tab', keyCode: 9, shiftKey, preventDefault: () => { prevented = true; } };
    assert.equal(cycleFocus(event, controls, controls[at] ?? null), true);
    assert.equal(prevented, true);
    assert.deepEqual(log, [expected], `from ${at} shift ${shiftKey}`);
  }
  const other = { key: 'Enter', code: 'Enter', keyCode: 13, shiftKey: false, preventDefault: () => assert.fail('Enter was taken') };
  assert.equal(cycleFocus(other, [control('a', [])], null), false);
});
