// Light and dark theme: the root attribute `data-theme` selects the token set
// of the style sheet, and the choice is kept in local storage.
import { LOCAL_KEYS, readLocal, writeLocal } from '../store/local/local-keys.js';

const DEFAULT_THEME = 'dark';
const MOON = '\u{1F319}';
const SUN = '\u2600\uFE0F';

function getTheme() {
  return readLocal(LOCAL_KEYS.THEME) ?? DEFAULT_THEME;
}

function setTheme(theme) {
  document.documentElement.setAttribute('data-theme', theme);
  try {
    writeLocal(LOCAL_KEYS.THEME, theme);
  } catch (error) {
    // The theme still applies for this run when it cannot be kept.
    console.warn('[theme] could not store the theme:', error);
  }
}

// The icon names the theme in force, not the one a click would switch to.
function updateThemeIcon() {
  const button = document.getElementById('theme-btn');
  if (!button) return;
  button.textContent = getTheme() === 'dark' ? MOON : SUN;
}

export function toggleTheme() {
  setTheme(getTheme() === 'dark' ? 'light' : 'dark');
  updateThemeIcon();
}

// Writes the theme back even when nothing was stored, so the first start
// leaves the key in place.
export function initTheme() {
  setTheme(getTheme());
  updateThemeIcon();
}
