// Verb help on the card: the verb table, loaded once per run, and the
// conjugation window. The caller's delegated click handler passes the index
// of a clicked `.verb-highlight` mark to showVerbPopup.
import { getLang } from '../frame/ui/i18n.js';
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

/** Opens the conjugation window of verb `idx` in place of any open one. */
export function showVerbPopup(idx, event) {
  // The click that opens the window must not also reach the card.
  event.stopPropagation();
  const verb = _verbs.verbData[Number(idx)];
  if (!verb) return;
  document.querySelector(`.${OVERLAY_CLASS}`)?.remove();
  const overlay = document.createElement('div');
  overlay.className = OVERLAY_CLASS;
  overlay.innerHTML = `<div class="verb-popup">${verbPopupMarkup(verb, getLang())}</div>`;
  document.body.appendChild(overlay);
  if (!_closeListenerBound) {
    document.addEventListener('click', closeVerbPopup);
    _closeListenerBound = true;
  }
}

/** Closes the window on a click on its backdrop or close button; other clicks pass. */
export function closeVerbPopup(event) {
  const overlay = document.querySelector(`.${OVERLAY_CLASS}`);
  if (!overlay) return;
  const closeButton = event.target.closest?.('.vp-close');
  if (event.target === overlay || (closeButton && overlay.contains(closeButton))) overlay.remove();
}
