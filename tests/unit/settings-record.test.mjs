import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  SETTINGS_KEY, DEFAULT_SETTINGS, loadSettings, saveSettings, isMuted,
} from '../../interface/store/local/settings-record.js';
import { clearGlobals, installLocalStorage } from './store-fakes.mjs';

let storage;
beforeEach(() => {
  clearGlobals();
  storage = installLocalStorage();
});
afterEach(clearGlobals);

test('nothing stored: the defaults, as a new object each time', () => {
  assert.equal(SETTINGS_KEY, 'vb_settings');
  assert.deepEqual(loadSettings(), { muted: false });
  loadSettings().muted = true;
  assert.deepEqual(loadSettings(), DEFAULT_SETTINGS);
  assert.equal(isMuted(), false);
});

test('stored fields lie over the defaults and survive a save', () => {
  storage.setItem('vb_settings', '{"extra":3}');
  assert.deepEqual(loadSettings(), { muted: false, extra: 3 });
  saveSettings({ ...loadSettings(), muted: true });
  assert.deepEqual(JSON.parse(storage.getItem('vb_settings')), { muted: true, extra: 3 });
  assert.equal(isMuted(), true);
});

test('text that is not JSON, or JSON that is not an object, gives the defaults', () => {
  for (const text of ['{muted: true', '', 'null', 'true', '"muted"', '[true]']) {
    storage.setItem('vb_settings', text);
    assert.deepEqual(loadSettings(), { muted: false }, text);
  }
});

test('only the value true mutes', () => {
  storage.setItem('vb_settings', '{"muted":"yes"}');
  assert.equal(isMuted(), false);
});

test('storage that refuses access reads as the defaults', () => {
  globalThis.localStorage = { getItem() { throw new Error('SecurityError'); } };
  assert.deepEqual(loadSettings(), { muted: false });
});
