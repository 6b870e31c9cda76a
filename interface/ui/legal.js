// Links to the vendor's legal and help pages, opened in the learner's browser
// in the interface language.
import { VENDOR_SITE } from './site.js';
import { RUNTIME_NATIVE, getRuntime } from '../store/runtime.js';
import { getLang } from './i18n.js';

export const LEGAL_URLS = {
  imprint: `${VENDOR_SITE}/impressum.php`,
  terms: `${VENDOR_SITE}/agb.php`,
  privacy: `${VENDOR_SITE}/datenschutz.php`,
  faq: `${VENDOR_SITE}/faq.php`,
};

// A key of LEGAL_URLS names its page; anything else is taken as the address.
export function legalPageAddress(page, lang) {
  const address = Object.hasOwn(LEGAL_URLS, page) ? LEGAL_URLS[page] : String(page);
  const separator = address.includes('?') ? '&' : '?';
  return `${address}${separator}lang=${encodeURIComponent(lang)}`;
}

export function openLegalUrl(page) {
  const url = legalPageAddress(page, getLang());
  if (getRuntime() === RUNTIME_NATIVE) {
    // Fire and forget: a failed launch simply has no visible effect.
    window.verboltHost.invoke('open_url', { url }).catch((error) => {
      console.error('openLegalUrl failed:', error);
    });
  } else {
    window.open(url, '_blank');
  }
}

// Footer links keep their default action (the empty fragment), so a click
// also brings the learner back to the deck list.
export function handleFooterClick(event) {
  const link = event.target.closest?.('a[data-legal]');
  if (link) openLegalUrl(link.dataset.legal);
}
