import { test } from 'node:test';
import assert from 'node:assert/strict';
import { hasOwnKeys, keyOverviewRows, NAMED_KEYS } from '../../interface/ui/key-overview-table.js';
import { TRANSLATIONS } from '../../interface/ui/translations.js';

const EN = TRANSLATIONS.en;

test('each screen\'s overview: its own keys first, then the keys of every screen, all described', () => {
  const cases = [
    // screen, own keys shown, keys it must list
    ['trainer-flash', true, ['Space', '↓', 'Enter', '→', '1', 'Ctrl+Z', '?', 'Escape']],
    ['trainer-write', true, ['Enter', 'Ctrl+Z', '?', 'Escape']],
    ['trainer-listen', true, ['Ctrl+Space', 'Ctrl+Shift+Space', 'Enter', 'Ctrl+Z', '?', 'Escape']],
    ['page-decks', false, ['?', 'Escape', 'Tab']],
    ['page-settings', false, ['?', 'Escape', 'Tab']],
    ['trainer-setup', false, ['?', 'Escape', 'Tab']],
    [null, false, ['?', 'Escape', 'Tab']],
  ];
  const everywhere = keyOverviewRows(null);
  for (const [screen, own, keys] of cases) {
    const rows = keyOverviewRows(screen);
    assert.equal(hasOwnKeys(screen), own, String(screen));
    assert.deepEqual(rows.slice(rows.length - everywhere.length), everywhere, String(screen));
    assert.equal(rows.length > everywhere.length, own, String(screen));
    const listed = rows.flatMap((row) => row.keys);
    for (const key of keys) assert.ok(listed.includes(key), `${screen} lists ${key}`);
    for (const row of rows) {
      assert.ok(Object.hasOwn(EN, row.does), row.does);
      for (const key of row.keys) if (Object.hasOwn(NAMED_KEYS, key)) assert.ok(Object.hasOwn(EN, NAMED_KEYS[key]), key);
    }
  }
});
