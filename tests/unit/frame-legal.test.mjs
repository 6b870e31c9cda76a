// legal.js imports the site address that the build generates, so this test
// loads the staged interface (VERBOLT_WWW, default build/www).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const www = path.resolve(
  process.env.VERBOLT_WWW ?? path.join(import.meta.dirname, '../../build/www'),
);
const sitePath = path.join(www, 'ui/site.js');
assert.ok(existsSync(sitePath), `no generated ${sitePath}: build the program or set VERBOLT_WWW`);

const { VENDOR_SITE } = await import(pathToFileURL(sitePath).href);
const { LEGAL_URLS, legalPageAddress } = await import(
  pathToFileURL(path.join(www, 'ui/legal.js')).href
);

test('every legal page lies at the root of the vendor site over HTTPS', () => {
  assert.match(VENDOR_SITE, /^https:\/\/[^/]+$/);
  assert.deepEqual(LEGAL_URLS, {
    imprint: `${VENDOR_SITE}/impressum.php`,
    terms: `${VENDOR_SITE}/agb.php`,
    privacy: `${VENDOR_SITE}/datenschutz.php`,
    faq: `${VENDOR_SITE}/faq.php`,
  });
});

test('legalPageAddress adds the language with "?" or "&"', () => {
  const cases = [
    ['faq', 'en', `${VENDOR_SITE}/faq.php?lang=en`],
    ['imprint', 'de', `${VENDOR_SITE}/impressum.php?lang=de`],
    ['terms', 'fr', `${VENDOR_SITE}/agb.php?lang=fr`],
    ['privacy', 'it', `${VENDOR_SITE}/datenschutz.php?lang=it`],
    ['https://example.org/help?topic=1', 'it', 'https://example.org/help?topic=1&lang=it'],
    ['https://example.org/help', 'fr', 'https://example.org/help?lang=fr'],
    // Only the table's own keys name pages, never inherited names.
    ['toString', 'de', 'toString?lang=de'],
    // A tampered stored language cannot add query parameters.
    ['faq', 'en&x=1', `${VENDOR_SITE}/faq.php?lang=en%26x%3D1`],
  ];
  for (const [page, lang, expected] of cases) {
    assert.equal(legalPageAddress(page, lang), expected, `${page} in ${lang}`);
  }
});
