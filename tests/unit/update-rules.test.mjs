// update-rules.js imports the site address that the build generates, so this
// test loads the staged interface (VERBOLT_WWW, default build/www).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { TRANSLATIONS } from '../../interface/ui/translations.js';

const www = path.resolve(process.env.VERBOLT_WWW ?? path.join(import.meta.dirname, '../../build/www'));
const sitePath = path.join(www, 'ui/site.js');
assert.ok(existsSync(sitePath), `no generated ${sitePath}: build the program or set VERBOLT_WWW`);

const { VENDOR_SITE } = await import(pathToFileURL(sitePath).href);
const {
  UPDATE_CHECK_URL, FALLBACK_VERSION, updateUrlFor, compareVersions, resolveUrl,
  noUpdateRecord, updateRecord, failureRecord, bothFailedRecord, recordFromHostCheck, recordFromService,
  installFailureKey, browserDownloadAddress,
} = await import(pathToFileURL(path.join(www, 'frame/update/update-rules.js')).href);

test('compareVersions looks at three dotted parts, each a plain number or else 0', () => {
  const cases = [
    ['1.0.6', '1.0.6', 0],
    ['1.0.7', '1.0.6', 1],
    ['1.0.5', '1.0.6', -1],
    ['1.1', '1.0.6', 1], // second part raised, third absent
    ['1.0', '1.0.0', 0],
    ['2', '1.9.9', 1],
    ['1.10.0', '1.9.0', 1], // numbers, not texts
    ['0.9.9', '1.0.0', -1],
    ['1.0.6.1', '1.0.6', 0], // a fourth part is not looked at
    ['1.0.6', '1.0.6.9', 0],
    ['1.0.7beta', '1.0', 0], // letters: the part counts as 0
    ['1.0.x', '1.0.0', 0],
    ['1..6', '1.0.6', 0],
    ['1.-1.0', '1.0.0', 0],
    ['1. 1.0', '1.0.0', 0],
    ['', '0.0.0', 0],
    ['', '0.0.1', -1],
    ['007.0.0', '7', 0],
  ];
  for (const [a, b, expected] of cases) {
    assert.equal(compareVersions(a, b), expected, `${a} vs ${b}`);
  }
});

// The project version of the build's own CMakeLists.txt.
function buildVersion() {
  const cmake = readFileSync(path.join(import.meta.dirname, '../../CMakeLists.txt'), 'utf8');
  return /project\([^)]*\bVERSION\s+([\d.]+)/.exec(cmake)[1];
}

test('the fallback version and package.json\'s version are the build\'s project version', () => {
  const packageJson = JSON.parse(readFileSync(path.join(import.meta.dirname, '../../package.json'), 'utf8'));
  assert.equal(FALLBACK_VERSION, buildVersion());
  assert.equal(packageJson.version, buildVersion());
});

test('updateUrlFor: version, target and architecture, percent-encoded, with the defaults', () => {
  assert.equal(UPDATE_CHECK_URL, `${VENDOR_SITE}/api/updates/check`);
  const base = `${VENDOR_SITE}/api/updates/check`;
  const query = (url) => Object.fromEntries(new URL(url).searchParams);
  // Without the host's metadata the address names a Linux build, as the host would.
  for (const args of [['1.2.3'], ['1.2.3', {}], ['1.2.3', null]]) {
    const { target, arch } = query(updateUrlFor(...args));
    assert.match(target, /-linux-/, JSON.stringify(args));
    assert.ok(target.startsWith(`${arch}-`), JSON.stringify(args));
  }
  assert.equal(query(updateUrlFor('1.2.3', { arch: 'aarch64' })).arch, 'aarch64');
  const cases = [
    [['1.2.3', { target: 'x86_64-unknown-linux-gnu', arch: 'x86_64' }],
      `${base}?current_version=1.2.3&target=x86_64-unknown-linux-gnu&arch=x86_64`],
    [['1.0.6+build 7&x=1', { target: 'a/b?c', arch: '#' }],
      `${base}?current_version=1.0.6%2Bbuild%207%26x%3D1&target=a%2Fb%3Fc&arch=%23`],
  ];
  for (const [args, expected] of cases) {
    assert.equal(updateUrlFor(...args), expected, JSON.stringify(args));
  }
});

test('resolveUrl: absolute web addresses stay, paths join the vendor site, other schemes are refused', () => {
  const cases = [
    ['https://downloads.example.org/Verbolt-1.1.0.tar.gz', 'https://downloads.example.org/Verbolt-1.1.0.tar.gz'],
    ['http://example.org/x', 'http://example.org/x'],
    ['HTTPS://example.org/x', 'HTTPS://example.org/x'],
    ['/downloads/verbolt.tar.gz', `${VENDOR_SITE}/downloads/verbolt.tar.gz`],
    ['downloads/verbolt.tar.gz', `${VENDOR_SITE}/downloads/verbolt.tar.gz`],
    ['//evil.example/x', `${VENDOR_SITE}//evil.example/x`], // stays a path of the vendor site
    ['javascript:alert(1)', null],
    ['JavaScript:alert(1)', null],
    ['data:text/html,<b>x</b>', null],
    ['file:///etc/passwd', null],
    ['mailto:someone@example.org', null],
    ['', null],
    [undefined, null],
    [42, null],
  ];
  for (const [url, expected] of cases) {
    assert.equal(resolveUrl(url), expected, String(url));
  }
  // Whatever a path holds, the result is an address on the vendor's site.
  for (const url of [' javascript:alert(1)', '\\\\evil.example', '@evil.example', '.evil.example']) {
    assert.equal(new URL(resolveUrl(url)).origin, new URL(VENDOR_SITE).origin, url);
  }
});

test('the three record forms', () => {
  assert.deepEqual(noUpdateRecord(), { available: false });
  assert.deepEqual(
    updateRecord({ version: '1.1.0', url: '/d', notes: 'n', rid: 0 }),
    { available: true, version: '1.1.0', url: '/d', notes: 'n', rid: 0 },
  );
  assert.deepEqual(updateRecord({ version: '1.1.0' }), { available: true, version: '1.1.0' });
  assert.deepEqual(updateRecord({ version: 3, url: '', notes: null, rid: null }), { available: true, version: '' });
  assert.deepEqual(failureRecord('m'), { error: true, message: 'm' });
  assert.deepEqual(failureRecord('m', 'd'), { error: true, message: 'm', details: 'd' });
});

test('both ways failed: the host error is the message, its JSON form the details', () => {
  assert.deepEqual(bothFailedRecord(new Error('unknown command')), {
    error: true, message: 'unknown command', details: '{"name":"Error","message":"unknown command"}',
  });
  assert.deepEqual(bothFailedRecord('request: refused'), {
    error: true, message: 'request: refused', details: '"request: refused"',
  });
});

test('the host updater: any object answered is an update, anything else none', () => {
  assert.deepEqual(
    recordFromHostCheck({ rid: 7, currentVersion: '1.0.6', version: '1.1.0', date: null, body: 'Notes', rawJson: {} }),
    { available: true, version: '1.1.0', notes: 'Notes', rid: 7 },
  );
  assert.deepEqual(recordFromHostCheck({}), { available: true, version: '' });
  for (const answer of [null, undefined, false, 'null', 0]) {
    assert.deepEqual(recordFromHostCheck(answer), { available: false }, String(answer));
  }
});

test('the manifest from the host updater gives the browser download of this platform', () => {
  const answer = (rawJson) => ({ rid: 1, version: '2.0.0', body: null, rawJson });
  const linux = { arch: 'x86_64', target: 'x86_64-unknown-linux-gnu' };
  const platforms = {
    'linux-aarch64': { url: 'https://dl/arm.tar.gz', signature: 's' },
    'linux-x86_64': { url: 'https://dl/x86.tar.gz', signature: 's' },
  };
  const cases = [
    [{ platforms }, linux, 'https://dl/x86.tar.gz'],
    [{ platforms, url: 'https://dl/any' }, { arch: 'riscv64' }, 'https://dl/any'],
    [{ url: 'https://dl/top.tar.gz', signature: 's' }, linux, 'https://dl/top.tar.gz'],
    [{ platforms }, null, undefined],
    [{ url: '' }, linux, undefined],
    [null, linux, undefined],
  ];
  for (const [rawJson, metadata, url] of cases) {
    assert.equal(recordFromHostCheck(answer(rawJson), metadata).url, url, JSON.stringify([rawJson, metadata]));
  }
});

test('the update service: newer in the first three parts is an update; errors throw', () => {
  const body = (value) => JSON.stringify(value);
  assert.deepEqual(
    recordFromService(body({ version: '1.1', url: '/dl', notes: 'N', extra: 1 }), '1.0.6'),
    { available: true, version: '1.1', url: '/dl', notes: 'N' },
  );
  for (const version of ['1.0.6', '1.0.5', '1.0.6.1', '1.0.6beta', '', undefined, null]) {
    assert.deepEqual(recordFromService(body({ version, url: '/dl' }), '1.0.6'), { available: false }, String(version));
  }
  assert.deepEqual(recordFromService('{}', '1.0.6'), { available: false });
  assert.throws(() => recordFromService('<html>Not found</html>', '1.0.6'), SyntaxError);
  assert.throws(() => recordFromService(body({ version: 2 }), '1.0.6'), TypeError);
  for (const text of ['null', '[]', '"1.1.0"', '5']) {
    assert.throws(() => recordFromService(text, '1.0.6'), TypeError, text);
  }
});

test('installFailureKey: the kind of the host error becomes a reason the learner understands', () => {
  const hostError = (kind, message) => Object.assign(new Error(message), { kind });
  for (const [error, key] of [
    [hostError('stalled', 'stalled: the server stopped sending'), 'update.failed_stalled'],
    [hostError('stopped', 'cancelled: the update was stopped'), 'update.failed_cancelled'],
    [hostError('refused', 'invalid update signature: mismatch'), 'update.failed_refused'],
    [hostError('network', 'request: Could not resolve host: verbolt.app'), 'update.failed_network'],
    [hostError('closing', 'cancelled: the program is closing'), 'update.failed'],
    [hostError('failed', 'no pending update with rid 3; check for updates first'), 'update.failed'],
    // The kind decides, never the wording.
    [hostError('failed', 'invalid update signature: mismatch'), 'update.failed'],
    [hostError('toString', 'a kind that is no kind of ours'), 'update.failed'],
    [new Error('not in the host'), 'update.failed'],
    [undefined, 'update.failed'],
  ]) {
    assert.equal(installFailureKey(error), key, String(error?.message));
    for (const lang of Object.keys(TRANSLATIONS)) assert.ok(TRANSLATIONS[lang][key], `${lang} ${key}`);
  }
});

test('browserDownloadAddress: only an https address reaches the browser', () => {
  for (const [url, expected] of [
    ['https://cdn.example.org/v.tar.gz', 'https://cdn.example.org/v.tar.gz'],
    ['/downloads/v.tar.gz', `${VENDOR_SITE}/downloads/v.tar.gz`],
    ['http://cdn.example.org/v.tar.gz', null],
    ['HTTP://cdn.example.org/v.tar.gz', null],
    ['javascript:alert(1)', null],
    [undefined, null],
  ]) {
    assert.equal(browserDownloadAddress(url), expected, String(url));
  }
});
