// Verb help on the card: the verb table, loaded once per run, and the
// conjugation window. The caller's delegated click and key handlers pass the
// index of a clicked or pressed `.verb-highlight` mark to showVerbPopup.
import { spokenText } from '../../ui/accessible-names.js';
import { getLang } from '../../ui/i18n.js';
import { tabStep } from '../../ui/tab-key.js';
import { buildVerbLookup, highlightVerbs as markVerbs, verbPopupMarkup } from './verbs.js';

const VERBS_PATH = 'data/verbs.json';
const OVERLAY_CLASS = 'verb-popup-overlay';
// What a failed load leaves: nothing is marked for the rest of the run.
const NO_VERBS = Object.freeze({ verbData: Object.freeze([]), verbLookup: new Map() });

let _verbs = NO_VERBS;
// The one load of this run, shared by every caller, failed or not.
let _loading = null;
let _closeListenerBound = false;

async function readVerbs() {
  try {
    const response = await fetch(VERBS_PATH);
    if (!response.ok) throw new Error(`status ${response.status}`);
    return buildVerbLookup(await response.json());
  } catch (error) {
    console.warn('[verbs] verb table unavailable, no verbs are marked:', error);
    return NO_VERBS;
  }
}

/** Loads the verb table on first use; later calls share that load. */
export function loadVerbs() {
  _loading ??= readVerbs().then((verbs) => {
    _verbs = verbs;
  });
  return _loading;
}

/** The phrase as markup with its verb forms marked (none before a load). */
export function highlightVerbs(phrase) {
  return markVerbs(phrase, _verbs.verbLookup);
}

// The element that had the focus when the window opened, given it back on closing.
let _returnFocus = null;

/** Opens the conjugation window of verb `idx` in place of any open one. */
export function showVerbPopup(idx, event) {
  // The click or key that opens the window must not also reach the card.
  event.stopPropagation();
  const verb = _verbs.verbData[Number(idx)];
  if (!verb) return;
  const opener = event.target?.closest?.('.verb-highlight') ?? document.activeElement;
  removeOverlay({ restoreFocus: false });
  _returnFocus = opener instanceof HTMLElement ? opener : null;
  const overlay = document.createElement('div');
  overlay.className = OVERLAY_CLASS;
  const popup = document.createElement('div');
  popup.className = 'verb-popup';
  popup.setAttribute('role', 'dialog');
  popup.setAttribute('aria-modal', 'true');
  popup.setAttribute('aria-label', spokenText('verbPopup', { verb: verb.infinitiv }));
  // Focusable itself, so a click on the tables keeps the focus inside the window.
  popup.tabIndex = -1;
  popup.innerHTML = verbPopupMarkup(verb, getLang(), spokenText('close'));
  overlay.append(popup);
  overlay.addEventListener('keydown', onPopupKeyDown);
  document.body.appendChild(overlay);
  popup.querySelector('.vp-close')?.focus();
  if (!_closeListenerBound) {
    document.addEventListener('click', closeVerbPopup);
    _closeListenerBound = true;
  }
}

function removeOverlay({ restoreFocus }) {
  const overlay = document.querySelector(`.${OVERLAY_CLASS}`);
  if (!overlay) return;
  overlay.remove();
  const target = _returnFocus;
  _returnFocus = null;
  if (restoreFocus && target?.isConnected) target.focus();
}

// While the window is open its keys are its own: Escape closes it, Tab stays
// on its one button, and no key reaches the card below (Enter on the close
// button would otherwise also grade the card).
function onPopupKeyDown(event) {
  event.stopPropagation();
  if (event.key === 'Escape') {
    event.preventDefault();
    removeOverlay({ restoreFocus: true });
  } else if (tabStep(event) !== 0) {
    event.preventDefault();
    event.currentTarget.querySelector('.vp-close')?.focus();
  }
}

/** Closes the window on a click on its backdrop or close button; other clicks pass. */
function closeVerbPopup(event) {
  const overlay = document.querySelector(`.${OVERLAY_CLASS}`);
  if (!overlay) return;
  const closeButton = event.target.closest?.('.vp-close');
  if (event.target === overlay || (closeButton && overlay.contains(closeButton))) removeOverlay({ restoreFocus: true });
}
