// Interface language: the stored choice, and the lookup of interface texts
// with a fallback to English and then to the key itself.

import { TRANSLATIONS } from './translations.js';
import { LOCAL_KEYS, readLocal, writeLocal } from '../store/local/local-keys.js';

export { TRANSLATIONS };

export const SUPPORTED_LANGS = Object.freeze(['en', 'de', 'fr', 'it']);

export const LANG_FLAGS = Object.freeze({
  en: '\u{1F1EC}\u{1F1E7}',
  de: '\u{1F1E9}\u{1F1EA}',
  fr: '\u{1F1EB}\u{1F1F7}',
  it: '\u{1F1EE}\u{1F1F9}',
});

export const LANG_NAMES = Object.freeze({
  en: 'English',
  de: 'Deutsch',
  fr: 'Français',
  it: 'Italiano',
});

const DEFAULT_LANG = 'de';
const FALLBACK_LANG = 'en';

/** The stored language code, unchecked; German when none is stored. */
export function getLang() {
  return readLocal(LOCAL_KEYS.LANG) || DEFAULT_LANG;
}

function textIn(lang, key) {
  if (!Object.hasOwn(TRANSLATIONS, lang)) return null;
  const table = TRANSLATIONS[lang];
  return Object.hasOwn(table, key) ? table[key] ?? null : null;
}

/** The text of `key` in the language in use, else in English, else the key. */
export function __(key) {
  return textIn(getLang(), key) ?? textIn(FALLBACK_LANG, key) ?? key;
}

/**
 * Stores `lang` and shows it on the document: its language attribute and
 * the header's flag. Redrawing the screens is the router's job.
 */
export function setLang(lang) {
  try {
    writeLocal(LOCAL_KEYS.LANG, lang);
  } catch (error) {
    // A preference that cannot be kept must not stop start-up or the menu.
    console.warn('[i18n] could not store the language:', error);
  }
  if (typeof document === 'undefined') return;
  document.documentElement.lang = lang;
  const flag = document.getElementById('current-flag');
  if (flag) flag.textContent = Object.hasOwn(LANG_FLAGS, lang) ? LANG_FLAGS[lang] : LANG_FLAGS.de;
}

/** Applies the stored language at start-up and stores it, so the key is always present. */
export function initLang() {
  setLang(getLang());
}

/** `text` with each "{name}" replaced by `values[name]`. */
export function fillIn(text, values) {
  return text.replace(/\{(\w+)\}/g, (whole, name) => (Object.hasOwn(values, name) ? String(values[name]) : whole));
}
