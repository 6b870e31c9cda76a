import { test } from 'node:test';
import assert from 'node:assert/strict';
import { menuShown } from '../../interface/ui/menu-shown.js';

test('a header menu shows under the pointer, while active, and for keyboard focus until dismissed', () => {
  const none = { hovered: false, active: false, keyboardFocusInside: false, dismissed: false };
  const cases = [
    [{}, false],
    [{ hovered: true }, true],
    [{ active: true }, true],
    [{ keyboardFocusInside: true }, true],
    // Escape or a choice closes it for the keyboard while the focus stays inside...
    [{ keyboardFocusInside: true, dismissed: true }, false],
    // ...but the pointer over it, or the router's `active`, still show it.
    [{ keyboardFocusInside: true, dismissed: true, hovered: true }, true],
    [{ dismissed: true, active: true }, true],
    // A dismissal left over from an earlier visit opens nothing by itself.
    [{ dismissed: true }, false],
  ];
  for (const [state, shown] of cases) {
    assert.equal(menuShown({ ...none, ...state }), shown, JSON.stringify(state));
  }
});
