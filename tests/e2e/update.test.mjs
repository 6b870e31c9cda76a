// Self-update of the real program against a local update service: the banner at start-up from
// the host's updater, the settings screen's line, the installation that replaces a copy of the
// program on disk while it keeps running, and a tampered package that is refused and handed to
// the browser instead.
//
// Everything is made at test time: a throwaway CA and a certificate for 127.0.0.1 (openssl), a
// minisign key pair, and the "new" release, which is the program with a marker appended, packed
// and signed by tools/release-package.sh. The service is Node's https server on loopback. The
// test build (VERBOLT_AUTOMATION) reads VERBOLT_TEST_UPDATE_ENDPOINT,
// VERBOLT_TEST_UPDATE_PUBLIC_KEY and VERBOLT_TEST_EXTRA_CA_FILE; release builds read none.
//
// The updater replaces the executable it runs from, so each launch runs a copy of VERBOLT_BIN in a
// temporary directory, never the build's own program.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { once } from 'node:events';
import { chmod, copyFile, mkdir, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { launchApp, programProcesses } from './harness.mjs';

const run = promisify(execFile);
const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const WAIT = { timeout: 30_000 };
const NEW_VERSION = '9.9.9';
const MARKER = Buffer.from('\nverbolt update test marker\n');

const sha256 = async (file) => createHash('sha256').update(await readFile(file)).digest('hex');

function arch() {
  return { x64: 'x86_64', arm64: 'aarch64' }[process.arch] ?? process.arch;
}

// A CA and a server certificate for 127.0.0.1 signed by it, valid for a day.
async function makeCertificates(dir) {
  const file = (name) => path.join(dir, name);
  await run('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1',
    '-subj', '/CN=Verbolt update test CA', '-keyout', file('ca.key'), '-out', file('ca.pem'),
    '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign']);
  await run('openssl', ['req', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=127.0.0.1',
    '-keyout', file('server.key'), '-out', file('server.csr')]);
  await writeFile(file('server.ext'), [
    'basicConstraints=CA:FALSE', 'keyUsage=critical,digitalSignature,keyEncipherment',
    'extendedKeyUsage=serverAuth', 'subjectAltName=IP:127.0.0.1', '',
  ].join('\n'));
  await run('openssl', ['x509', '-req', '-in', file('server.csr'), '-CA', file('ca.pem'), '-CAkey', file('ca.key'),
    '-CAcreateserial', '-days', '1', '-extfile', file('server.ext'), '-out', file('server.pem')]);
  return { ca: file('ca.pem'), key: await readFile(file('server.key')), cert: await readFile(file('server.pem')) };
}

describe('self-update against a local update service', () => {
  let work;
  let server;
  let origin;
  let original; // the program as built
  let packageName;
  let packageBytes;
  let manifest;
  let servedPackage; // what /downloads/<package> answers
  let newHash;
  let originalHash;
  const requests = [];
  const savedEnv = {};
  let app;

  function setEnv(values) {
    for (const [name, value] of Object.entries(values)) {
      if (!(name in savedEnv)) savedEnv[name] = process.env[name];
      process.env[name] = value;
    }
  }

  // A fresh copy of the program in a directory of its own, launched through the harness.
  async function launchCopy(name, binary = original) {
    const dir = path.join(work, name);
    await mkdir(dir, { recursive: true });
    const copy = path.join(dir, 'verbolt');
    await copyFile(binary, copy);
    await chmod(copy, 0o755);
    setEnv({ VERBOLT_BIN: copy });
    app = await launchApp();
    return copy;
  }

  before(async () => {
    original = process.env.VERBOLT_BIN;
    assert.ok(original, 'VERBOLT_BIN must name the test build of the program');
    originalHash = await sha256(original);
    work = await mkdtemp(path.join(tmpdir(), 'verbolt-update-e2e-'));

    const tls = await makeCertificates(work);
    server = createServer({ key: tls.key, cert: tls.cert }, (request, response) => {
      requests.push({ url: request.url, userAgent: request.headers['user-agent'] ?? '' });
      const { pathname } = new URL(request.url, 'https://127.0.0.1');
      if (pathname === '/api/updates/check') {
        response.writeHead(200, { 'Content-Type': 'application/json' });
        response.end(JSON.stringify(manifest));
      } else if (pathname === `/downloads/${packageName}`) {
        response.writeHead(200, { 'Content-Type': 'application/gzip', 'Content-Length': servedPackage.length });
        response.end(servedPackage);
      } else {
        response.writeHead(404);
        response.end();
      }
    });
    server.listen(0, '127.0.0.1');
    await once(server, 'listening');
    origin = `https://127.0.0.1:${server.address().port}`;

    // The throwaway signing key, outside the repository as the release tool demands.
    const keys = path.join(work, 'keys');
    await mkdir(keys);
    const publicKey = path.join(keys, 'update.pub');
    const secretKey = path.join(keys, 'update.key');
    await run('minisign', ['-G', '-f', '-W', '-p', publicKey, '-s', secretKey]);

    // The "new" build: the same program with a marker after its end, so its bytes differ.
    const newBuild = path.join(work, 'new-build');
    await mkdir(newBuild);
    const newProgram = path.join(newBuild, 'verbolt');
    await writeFile(newProgram, Buffer.concat([await readFile(original), MARKER]));
    await chmod(newProgram, 0o755);
    newHash = await sha256(newProgram);

    const dist = path.join(work, 'dist');
    const release = path.join(REPO, 'tools', 'release-package.sh');
    await run('bash', [release, '--version', NEW_VERSION, '--executable', newProgram, '--secret-key', secretKey,
      '--public-key', publicKey, '--base-url', `${origin}/downloads`, '--notes', 'Test release', '--out', dist]);
    const { stdout: keySetting } = await run('bash', [release, '--key-setting', publicKey]);
    packageName = `verbolt-${NEW_VERSION}-linux-${arch()}.tar.gz`;
    packageBytes = await readFile(path.join(dist, packageName));
    manifest = JSON.parse(await readFile(path.join(dist, 'latest.json'), 'utf8'));
    servedPackage = packageBytes;

    setEnv({
      VERBOLT_TEST_UPDATE_ENDPOINT:
        `${origin}/api/updates/check?current_version={{current_version}}&target={{target}}&arch={{arch}}`,
      VERBOLT_TEST_UPDATE_PUBLIC_KEY: keySetting.trim(),
      VERBOLT_TEST_EXTRA_CA_FILE: tls.ca,
      // The new program is a copy of this one: it answers the check of `--version` as the release.
      VERBOLT_TEST_REPORTED_VERSION: NEW_VERSION,
    });
  });

  after(async () => {
    await app?.close();
    server?.closeAllConnections();
    server?.close();
    for (const [name, value] of Object.entries(savedEnv)) {
      if (value === undefined) delete process.env[name];
      else process.env[name] = value;
    }
    if (work) await rm(work, { recursive: true, force: true });
  });

  const inPage = (fn, ...args) => app.browser.execute(fn, ...args);
  const waitFor = (condition, message) => app.browser.waitUntil(condition, { ...WAIT, timeoutMsg: message });
  const lang = () => inPage(() => localStorage.getItem('vb_lang') || document.documentElement.lang || 'de');
  const text = async (key) => TRANSLATIONS[await lang()][key];
  const pageShown = (id) => inPage((pageId) => !document.getElementById(pageId).classList.contains('hidden'), id);

  const banner = () => inPage(() => {
    const element = document.getElementById('update-banner');
    if (!element) return null;
    const button = element.querySelector('.update-btn');
    return { text: element.querySelector('.update-text').textContent, button: button.textContent, disabled: button.disabled };
  });

  const checks = () => requests.filter((request) => request.url.startsWith('/api/updates/check'));
  const downloads = () => requests.filter((request) => request.url === `/downloads/${packageName}`);

  async function bannerAtStartUp() {
    await waitFor(async () => (await banner()) !== null, 'no update banner after start-up');
    assert.deepEqual(await banner(), {
      text: (await text('update.available')).replace('{version}', NEW_VERSION),
      button: await text('update.download_btn'),
      disabled: false,
    });
  }

  it('the start-up check goes through the host updater and shows the banner; settings show the version', async () => {
    await launchCopy('first');
    await bannerAtStartUp();
    // The check ran in the HTTP helper, which has ended: the window never loaded libcurl.
    const [windowProcess] = await programProcesses(app.dataHome);
    const maps = await readFile(`/proc/${windowProcess}/maps`, 'utf8');
    assert.equal(maps.includes('libcurl'), false, 'libcurl is loaded in the window\'s process');
    // The host's updater asked, with its own identity and the platform as the service spells it
    // (the interface's own fallback would ask the vendor's site through http_get instead).
    assert.ok(checks().length >= 1, 'the service received no check');
    const [check] = checks();
    assert.equal(check.url, `/api/updates/check?current_version=1.0.6&target=linux&arch=${arch()}`);
    assert.equal(check.userAgent, 'verbolt-updater/1.0.6');
    await app.screenshot('update-local-banner');

    await waitFor(() => pageShown('page-decks'), 'the deck list did not show');
    await app.click('#account-trigger');
    await app.click('#account-menu [data-action="settings"]');
    await waitFor(() => inPage(() => !!document.querySelector('#settings-update-result .update-result-line')),
      'the settings screen shows no update line');
    const result = await inPage(() => [...document.querySelectorAll('#settings-update-result > *')]
      .map((element) => [element.className, element.textContent.trim()]));
    assert.deepEqual(result, [
      ['update-result-line is-available', (await text('page.settings.update_available')).replace('{version}', NEW_VERSION)],
      ['session-btn update-install-btn', await text('update.download_btn')],
    ]);
    await app.screenshot('update-local-settings');
  });

  it('installing replaces the copy on disk with the new program, which keeps running', async () => {
    const copy = path.join(work, 'first', 'verbolt');
    assert.equal(await sha256(copy), originalHash);
    const downloadsBefore = downloads().length;

    await app.click('#update-banner .update-btn');
    await waitFor(async () => (await banner()) === null, 'the installation did not finish (the banner stayed)');

    assert.equal(downloads().length, downloadsBefore + 1, 'the package was downloaded once');
    assert.equal(await sha256(copy), newHash, 'the copy on disk is the new program');
    assert.deepEqual(await readdir(path.dirname(copy)), ['verbolt'], 'nothing left beside it');
    assert.deepEqual(await app.openedUrls(), [], 'no browser fallback');

    // The running process still answers from the program it started as.
    assert.deepEqual(await app.invoke('get_app_version'), { ok: true, value: '1.0.6' });
    await inPage(() => { location.hash = '#decks'; });
    await waitFor(() => pageShown('page-decks'), 'the running program stopped answering');
    await app.close();
    app = null;

    // The installed program starts.
    setEnv({ VERBOLT_BIN: copy });
    app = await launchApp();
    assert.deepEqual(await app.invoke('get_app_version'), { ok: true, value: '1.0.6' });
    await app.close();
    app = null;
  });

  it('a tampered package is refused, the copy stays as it was, and the download goes to the browser', async () => {
    const tampered = Buffer.from(packageBytes);
    tampered[Math.floor(tampered.length / 2)] ^= 0xff;
    servedPackage = tampered;

    const copy = await launchCopy('tampered');
    await bannerAtStartUp();
    const downloadsBefore = downloads().length;
    await app.click('#update-banner .update-btn');
    const address = `${origin}/downloads/${packageName}`;
    await waitFor(async () => (await app.openedUrls()).includes(address), 'the package address was not opened in the browser');
    await waitFor(async () => (await banner())?.disabled === false, 'the install button stayed disabled');
    assert.equal((await banner()).button, await text('update.download_btn'));
    assert.equal(downloads().length, downloadsBefore + 1, 'the package was downloaded before it was refused');
    assert.equal(await sha256(copy), originalHash, 'the copy on disk is unchanged');
    assert.deepEqual(await readdir(path.dirname(copy)), ['verbolt'], 'nothing left beside it');

    // The host's reason, asked directly.
    const { value: update } = await app.invoke('plugin:updater|check');
    const answer = await app.browser.executeAsync((rid, done) => {
      window.verboltHost.invoke('plugin:updater|download_and_install', { rid }, () => {}).then(
        () => done({ ok: true }),
        (error) => done({ ok: false, message: error.message }),
      );
    }, update.rid);
    assert.equal(answer.ok, false);
    assert.match(answer.message, /signature verification failed/);
    assert.equal(await sha256(copy), originalHash);
    assert.deepEqual(await app.invoke('get_app_version'), { ok: true, value: '1.0.6' });
  });
});
