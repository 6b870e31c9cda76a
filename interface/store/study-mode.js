// The study modes. Wherever progress or sessions are read or written, any
// value other than "write" or "listen", none included, means flip cards.

export const MODE_FLASH = 'flash';
export const MODE_WRITE = 'write';
export const MODE_LISTEN = 'listen';

export function normalizeMode(mode) {
  return mode === MODE_WRITE || mode === MODE_LISTEN ? mode : MODE_FLASH;
}
