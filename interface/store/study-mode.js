// The two study modes. Wherever progress or sessions are read or written,
// any value other than "write", none included, means flip cards.

export const MODE_FLASH = 'flash';
export const MODE_WRITE = 'write';

export function normalizeMode(mode) {
  return mode === MODE_WRITE ? MODE_WRITE : MODE_FLASH;
}
