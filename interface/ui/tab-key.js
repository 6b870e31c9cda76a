// Which way a key press moves the keyboard focus. WebKitGTK hands the page Shift+Tab (the X
// keysym ISO_Left_Tab) as key "Unidentified" with shiftKey set; only its code (and keyCode)
// still name the Tab key. Every focus trap and key handler asks here.

const TAB_KEY_CODE = 9;

/** 1 for Tab, -1 for Shift+Tab, 0 for any other key; `event` needs key, code, keyCode, shiftKey. */
export function tabStep(event) {
  const isTab = event.key === 'Tab' || event.code === 'Tab' || event.keyCode === TAB_KEY_CODE;
  if (!isTab) return 0;
  return event.shiftKey ? -1 : 1;
}

/**
 * Tab and Shift+Tab go round `controls` (in order) while the focus is among them: the press is
 * taken from the browser. Answers whether the key was a Tab.
 */
export function cycleFocus(event, controls, focused) {
  const step = tabStep(event);
  if (step === 0) return false;
  event.preventDefault();
  if (controls.length === 0) return true;
  const at = controls.indexOf(focused);
  const next = at < 0 ? (step > 0 ? 0 : controls.length - 1) : (at + step + controls.length) % controls.length;
  controls[next].focus();
  return true;
}
