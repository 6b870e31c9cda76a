// The notices under the header that tell the learner about a data file the
// store could not use: one that cannot be read (left unchanged), or one whose
// unreadable content was kept aside under another name. Each notice shows
// once until the learner closes it.

import { escapeAttribute, escapeHtml } from './escape.js';
import { __, fillIn } from './i18n.js';

const REGION_ID = 'data-notices';
const TEXT_KEYS = Object.freeze({ unreadable: 'data.unreadable', kept: 'data.kept_aside' });

function region() {
  let element = document.getElementById(REGION_ID);
  if (element) return element;
  const header = document.getElementById('main-header');
  if (!header) return null;
  element = document.createElement('div');
  element.id = REGION_ID;
  element.addEventListener('click', (event) => {
    event.target.closest?.('.data-notice-close')?.closest('.data-notice')?.remove();
  });
  header.after(element);
  return element;
}

/** Shows the notice of a store fault ({ kind, file, copy }), unless the same one is on screen. */
export function showDataFault({ kind, file, copy = '' }) {
  const key = TEXT_KEYS[kind];
  const place = region();
  if (!key || !place) return;
  const id = `${kind}:${file}:${copy}`;
  if ([...place.children].some((notice) => notice.dataset.fault === id)) return;
  const close = escapeAttribute(__('data.notice_close'));
  place.insertAdjacentHTML('beforeend', `<div class="data-notice" role="alert" data-fault="${escapeAttribute(id)}">
      <p>${escapeHtml(fillIn(__(key), { file, copy }))}</p>
      <button type="button" class="data-notice-close" aria-label="${close}" title="${close}">\u00D7</button>
    </div>`);
}
