// The settings record in the web view's local storage. Kept apart from the
// settings screen so that the sound effects can ask it without loading the
// screen.
import { LOCAL_KEYS, readLocal, writeLocal } from './local-keys.js';

export const SETTINGS_KEY = LOCAL_KEYS.SETTINGS;

export const DEFAULT_SETTINGS = Object.freeze({ muted: false });

function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

/**
 * The stored record laid over the defaults, as a new object. Fields the
 * defaults do not know survive, so a later save writes them back. Nothing
 * stored, text that is not JSON, or JSON that is not an object give the
 * defaults.
 */
export function loadSettings() {
  const text = readLocal(SETTINGS_KEY);
  let stored = null;
  if (text !== null) {
    try {
      stored = JSON.parse(text);
    } catch {
      stored = null;
    }
  }
  return isPlainObject(stored) ? { ...DEFAULT_SETTINGS, ...stored } : { ...DEFAULT_SETTINGS };
}

/** Stores the record as JSON text; a refusal of the storage reaches the caller. */
export function saveSettings(settings) {
  writeLocal(SETTINGS_KEY, JSON.stringify(settings));
}

/** Whether the sound effects are silenced; asked before every effect. */
export function isMuted() {
  return loadSettings().muted === true;
}
