// The web view's local key-value storage, for small preferences.
// Reads never fail: storage that is missing or refuses access (private
// modes, a page without an origin) reads as "nothing stored".

export const LOCAL_KEYS = Object.freeze({
  LANG: 'vb_lang',
  THEME: 'vb_theme',
  SETTINGS: 'vb_settings',
  STREAK: 'vb_streak',
});

function storage() {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    // Some engines throw on the mere access when storage is disabled.
    return null;
  }
}

/** The text stored under `key`, or null when there is none. */
export function readLocal(key) {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Stores `text` under `key`; a refusal (quota, no storage) reaches the caller. */
export function writeLocal(key, text) {
  const store = storage();
  if (!store) throw new Error('local storage is not available');
  store.setItem(key, text);
}

/** Removes `key`; a storage that is not there has nothing to remove. */
export function removeLocal(key) {
  storage()?.removeItem(key);
}
