// The header's two menus and the keyboard. The style sheet shows a menu while the keyboard
// focus is inside its wrapper (the account menu has no other way in without a pointer); Escape,
// or choosing an entry, closes it until the focus leaves the wrapper. A pointer's focus opens
// nothing: a clicked button keeps the focus, and its menu would stay open after the toggle.
// Each menu's button carries `aria-expanded`, kept equal to what the style sheet shows.

import { menuShown } from './menu-shown.js';

const DISMISSED = 'dismissed';

/**
 * Closes the menu of `wrapper` (a `.dropdown-wrapper`) for as long as the focus stays inside it;
 * the focus goes back to the menu's button when it was on an entry, which is about to hide.
 */
export function dismissMenu(wrapper) {
  if (!wrapper) return;
  wrapper.classList.remove('active');
  wrapper.classList.add(DISMISSED);
  if (wrapper.querySelector('.dropdown-menu')?.contains(document.activeElement)) {
    wrapper.querySelector('.dropdown-trigger')?.focus();
  }
}

function closeOnEscape(event) {
  if (event.key === 'Escape') dismissMenu(event.currentTarget);
}

function forgetOnLeaving(event) {
  const wrapper = event.currentTarget;
  if (!wrapper.contains(event.relatedTarget)) wrapper.classList.remove(DISMISSED);
}

function tellExpanded(wrapper) {
  const trigger = wrapper.querySelector('.dropdown-trigger');
  if (!trigger) return;
  const shown = menuShown({
    hovered: wrapper.matches(':hover'),
    active: wrapper.classList.contains('active'),
    keyboardFocusInside: wrapper.matches(':has(:focus-visible)'),
    dismissed: wrapper.classList.contains(DISMISSED),
  });
  trigger.setAttribute('aria-expanded', String(shown));
}

export function installHeaderMenuKeys() {
  for (const wrapper of document.querySelectorAll('#main-header .dropdown-wrapper')) {
    wrapper.addEventListener('keydown', closeOnEscape);
    wrapper.addEventListener('focusout', forgetOnLeaving);
    const menu = wrapper.querySelector('.dropdown-menu');
    if (menu?.id) wrapper.querySelector('.dropdown-trigger')?.setAttribute('aria-controls', menu.id);
    // The pointer, the focus and the classes set elsewhere (the router's `active`, dismissMenu)
    // are all that open and close a menu.
    const update = () => tellExpanded(wrapper);
    for (const type of ['pointerenter', 'pointerleave', 'focusin', 'focusout']) wrapper.addEventListener(type, update);
    new MutationObserver(update).observe(wrapper, { attributes: true, attributeFilter: ['class'] });
    update();
  }
}
