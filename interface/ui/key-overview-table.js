// Which keys each screen answers to, for the key overview ("?"). Each row names its keys by
// a text key per key (so "Space" reads "Leertaste" in German) or by the key's own symbol, and
// what they do. The screens own the keys themselves; this table only describes them.

/** Key names that differ between languages; anything else is shown as written. */
export const NAMED_KEYS = Object.freeze({
  Space: 'tools.keys.name_space',
  Enter: 'tools.keys.name_enter',
  Escape: 'tools.keys.name_escape',
  Tab: 'tools.keys.name_tab',
  'Ctrl+Z': 'tools.keys.name_undo',
  'Ctrl+Space': 'tools.keys.name_play',
  'Ctrl+Shift+Space': 'tools.keys.name_play_slow',
});

const EVERY_SCREEN = [
  { keys: ['?'], does: 'tools.keys.help' },
  { keys: ['Escape'], does: 'tools.keys.close_popup' },
  { keys: ['Tab'], does: 'tools.keys.tab' },
];

const SCREEN_KEYS = {
  'trainer-flash': [
    { keys: ['Space', '↓'], does: 'tools.keys.flip' },
    { keys: ['Enter', '→'], does: 'tools.keys.right' },
    { keys: ['1'], does: 'tools.keys.wrong' },
    { keys: ['Ctrl+Z'], does: 'tools.keys.undo' },
  ],
  'trainer-write': [
    { keys: ['Enter'], does: 'tools.keys.check' },
    { keys: ['Enter'], does: 'tools.keys.next' },
    { keys: ['+'], does: 'tools.keys.was_right' },
    { keys: ['Ctrl+Z'], does: 'tools.keys.undo' },
  ],
  'trainer-listen': [
    { keys: ['Ctrl+Space'], does: 'tools.keys.play' },
    { keys: ['Ctrl+Shift+Space'], does: 'tools.keys.play_slow' },
    { keys: ['Enter'], does: 'tools.keys.check' },
    { keys: ['Enter'], does: 'tools.keys.next' },
    { keys: ['Ctrl+Z'], does: 'tools.keys.undo' },
  ],
};

/** The rows of the overview for `screen`: the screen's own keys first, then those of every screen. */
export function keyOverviewRows(screen) {
  return [...(SCREEN_KEYS[screen] ?? []), ...EVERY_SCREEN];
}

/** Whether `screen` has keys beyond those every screen has. */
export function hasOwnKeys(screen) {
  return Object.hasOwn(SCREEN_KEYS, screen);
}
