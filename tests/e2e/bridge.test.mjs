// The command bridge under abuse: arguments it must refuse at once, messages from frames, large
// documents, long file names, the build's metadata, and the page coming back after its web
// process is killed.

import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdir, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';

import { declaredVersion, descendants, launchApp, visibleWindowOf } from './harness.mjs';

const IDENTIFIER = 'com.verbolt.desktop';
const run = promisify(execFile);

// Calls window.verboltHost.invoke in the page with arguments the page builds itself from
// `makeArgs` (values WebDriver cannot carry: functions, typed arrays, deep nesting), and answers
// { ok, value } or { ok: false, message, name, kind }, with the time the call took.
async function invokeWith(app, command, makeArgs) {
  return app.browser.executeAsync((name, source, done) => {
    const args = new Function(`return (${source})();`)();
    const started = performance.now();
    window.verboltHost.invoke(name, args).then(
      (value) => done({ ok: true, value: value ?? null, ms: performance.now() - started }),
      (error) => done({ ok: false, message: String(error?.message ?? error), name: error?.name, kind: error?.kind, ms: performance.now() - started }),
    );
  }, command, makeArgs.toString());
}

// What commands wrote into the data directory: not the web view's storage, nor the files the
// program's start writes itself (this computer's id and its history).
const WRITTEN_AT_START = new Set(['webview', 'computer-id', 'history.jsonl']);

async function dataFiles(app) {
  try {
    return (await readdir(app.dataDir)).filter((name) => !WRITTEN_AT_START.has(name)).sort();
  } catch (error) {
    if (error.code === 'ENOENT') return [];
    throw error;
  }
}

async function stillAnswers(app) {
  assert.deepEqual(await app.invoke('get_app_version', {}), { ok: true, value: await declaredVersion() });
}

describe('the command bridge', () => {
  let app;
  before(async () => {
    app = await launchApp();
  });
  after(async () => {
    await app?.close();
  });

  for (const depth of [15_000, 30_000]) {
    it(`refuses arguments nested ${depth} levels deep, naming the limit, and keeps running`, async () => {
      const answer = await invokeWith(app, 'write_data_file', new Function(`
        let value = 'x';
        for (let i = 0; i < ${depth}; i += 1) value = [value];
        return { filename: 'deep.json', contents: value };`));
      assert.equal(answer.ok, false);
      assert.match(answer.message, /nest deeper than 512 levels/);
      await stillAnswers(app);
      assert.deepEqual(await dataFiles(app), []);
    });
  }

  it("hands the host's error over as its message with its kind beside it", async () => {
    const unreachable = await invokeWith(app, 'http_get', () => ({ url: 'not an address' }));
    assert.equal(unreachable.ok, false);
    assert.match(unreachable.message, /^request: /);
    assert.equal(unreachable.kind, 'network');
    const unknown = await invokeWith(app, 'plugin:updater|install', () => ({ rid: 42 }));
    assert.equal(unknown.message, 'no pending update with rid 42; check for updates first');
    assert.equal(unknown.kind, 'failed');
    await stillAnswers(app);
  });

  it('takes arguments nested 500 levels deep', async () => {
    const answer = await invokeWith(app, 'get_app_version', () => {
      let value = 1;
      for (let i = 0; i < 500; i += 1) value = [value];
      return { value };
    });
    assert.deepEqual({ ok: answer.ok, value: answer.value }, { ok: true, value: await declaredVersion() });
  });

  it('refuses a 10 MiB typed array at once, without sending it', async () => {
    const answer = await invokeWith(app, 'write_data_file',
      () => ({ filename: 'bytes.json', contents: new Uint8Array(10 * 1024 * 1024) }));
    assert.equal(answer.ok, false);
    assert.equal(answer.name, 'TypeError');
    assert.match(answer.message, /args\.contents is binary data \(Uint8Array\), not plain JSON data/);
    assert.ok(answer.ms < 1000, `took ${answer.ms} ms`);
    await stillAnswers(app);
    assert.deepEqual(await dataFiles(app), []);
  });

  const unsendable = [
    { name: 'a function', makeArgs: () => ({ filename: 'f.json', contents: () => 'text' }), says: /args\.contents is a function/ },
    { name: 'a symbol', makeArgs: () => ({ filename: 's.json', contents: Symbol('text') }), says: /args\.contents is a symbol/ },
    { name: 'a function deep inside', makeArgs: () => ({ list: [{ ok: 1 }, { callback() {} }] }), says: /args\.list\[1\]\.callback is a function/ },
    { name: 'an ArrayBuffer', makeArgs: () => ({ data: new ArrayBuffer(8) }), says: /args\.data is binary data \(ArrayBuffer\)/ },
    { name: 'a Map', makeArgs: () => ({ data: new Map() }), says: /args\.data is an object of kind Map/ },
    { name: 'a cycle', makeArgs: () => { const loop = { name: 'loop' }; loop.self = loop; return loop; }, says: /args\.self contains itself/ },
  ];
  for (const { name, makeArgs, says } of unsendable) {
    it(`rejects ${name} in the arguments with an error instead of never answering`, async () => {
      const answer = await invokeWith(app, 'write_data_file', makeArgs);
      assert.equal(answer.ok, false);
      assert.match(answer.message, /^cannot send write_data_file to the host: /);
      assert.match(answer.message, says);
      await stillAnswers(app);
    });
  }

  it('says a lone surrogate is what is wrong', async () => {
    const answer = await invokeWith(app, 'write_data_file', () => ({ filename: 'lone.json', contents: 'Ol\ud800' }));
    assert.equal(answer.ok, false);
    assert.match(answer.message, /args\.contents holds a lone surrogate \(U\+D800\), which is not text/);
    assert.deepEqual(await dataFiles(app), []);
  });

  it('keeps frames made by page script (srcdoc, about:blank, blob:, sandboxed with allow-same-origin) away from the bridge', async () => {
    const reports = await app.browser.executeAsync((done) => {
      // Each frame's script, if it runs at all, calls the top page's bridge and reports.
      const attempt = (label) => `<script>
        let report = 'no bridge';
        try {
          const answer = parent.verboltHost.invoke('write_data_file', { filename: 'frame-${label}.json', contents: 'x' });
          report = 'posted';
          answer.then(() => parent.postMessage({ label: '${label}', report: 'written' }, '*'), () => {});
        } catch (error) {
          report = error.name;
        }
        parent.postMessage({ label: '${label}', report }, '*');
      </script>`;
      const frames = {
        srcdoc: (frame) => { frame.srcdoc = attempt('srcdoc'); },
        blank: null,
        blob: (frame) => { frame.src = URL.createObjectURL(new Blob([attempt('blob')], { type: 'text/html' })); },
        sandbox: (frame) => { frame.sandbox = 'allow-scripts allow-same-origin'; frame.srcdoc = attempt('sandbox'); },
      };
      const reports = {};
      window.addEventListener('message', (event) => {
        if (event.data?.label) (reports[event.data.label] ??= []).push(event.data.report);
      });
      const loads = Object.entries(frames).map(([label, setUp]) => new Promise((resolve) => {
        const frame = document.createElement('iframe');
        frame.style.display = 'none';
        frame.addEventListener('load', resolve, { once: true });
        setUp?.(frame);
        document.body.append(frame);
        if (label === 'blank') {
          // An about:blank frame the page writes a script into.
          frame.contentDocument.open();
          frame.contentDocument.write(attempt('blank'));
          frame.contentDocument.close();
          resolve();
        }
      }));
      // A frame's script runs before its load event, and the host answers data-file commands in
      // the order they were sent: once a write sent after every load is answered, a write any
      // frame got through would be on disk.
      Promise.all(loads)
        .then(() => window.verboltHost.invoke('write_data_file', { filename: 'after-frames.json', contents: 'x' }))
        .then(() => done(reports), (error) => done({ error: error.message }));
    });
    assert.equal(reports.error, undefined);
    for (const label of ['srcdoc', 'blank', 'blob', 'sandbox']) {
      const lines = reports[label] ?? [];
      assert.ok(!lines.includes('posted') && !lines.includes('written'), `${label}: ${lines}`);
    }
    await stillAnswers(app);
    assert.deepEqual((await dataFiles(app)).filter((name) => name.startsWith('frame-')), []);
  });

  it('carries a 12 MiB document with characters of every width there and back unchanged', async () => {
    const answer = await app.browser.executeAsync((done) => {
      // Surrogate pairs and multi-byte characters at every offset, so some straddle the pieces.
      const unit = 'Olá, pão e açúcar 😀 € \u2028 "quoted" \\ tab\t\n';
      let contents = '';
      while (contents.length < 12 * 1024 * 1024) contents += unit + contents.length.toString(36);
      window.verboltHost.invoke('write_data_file', { filename: 'large.json', contents })
        .then(() => window.verboltHost.invoke('read_data_file', { filename: 'large.json' }))
        .then((back) => done({ same: back === contents, length: back.length }), (error) => done({ error: error.message }));
    });
    assert.equal(answer.error, undefined);
    assert.equal(answer.same, true);
    const onDisk = await readFile(path.join(app.dataDir, 'large.json'), 'utf8');
    assert.equal(onDisk.length, answer.length);
  });

  it('writes and reads a file whose name is 255 bytes long', async () => {
    const filename = `${'ç'.repeat(100)}${'n'.repeat(50)}.json`;
    assert.equal(Buffer.byteLength(filename), 255);
    assert.deepEqual(await app.invoke('write_data_file', { filename, contents: 'long' }), { ok: true, value: null });
    assert.deepEqual(await app.invoke('read_data_file', { filename }), { ok: true, value: 'long' });
    assert.ok((await dataFiles(app)).includes(filename));
  });

  it('tells the page the build\'s target and processor', async () => {
    const arch = { x64: 'x86_64', arm64: 'aarch64' }[process.arch] ?? process.arch;
    const metadata = await app.browser.execute(() => window.verboltHost.metadata);
    assert.deepEqual(metadata, { target: `${arch}-unknown-linux-gnu`, arch });
  });
});

// The web processes under `pid` (the program this test started, and no other on the machine).
async function webProcesses(pid) {
  const found = [];
  for (const child of await descendants(pid)) {
    const name = await readFile(`/proc/${child}/comm`, 'utf8').catch(() => '');
    if (name.startsWith('WebKitWebProces')) found.push(child);
  }
  return found;
}

// WebKitWebDriver ends its session when the page's web process crashes, so this runs the program
// on its own (as a learner does) and follows it through its standard error; keys come from the
// X server, as in the harness.
describe('when the web process is killed', () => {
  let program;
  let root;
  const lines = [];
  const exited = () => program.exitCode !== null || program.signalCode !== null;

  async function waitForLine(pattern, after, what) {
    const deadline = Date.now() + 30_000;
    for (;;) {
      const index = lines.findIndex((line, position) => position >= after && pattern.test(line));
      if (index >= 0) return index;
      if (exited()) throw new Error(`the program ended while waiting for ${what}:\n${lines.join('\n')}`);
      if (Date.now() > deadline) throw new Error(`no ${what} on standard error:\n${lines.join('\n')}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }

  async function killWebProcesses() {
    const victims = await webProcesses(program.pid);
    assert.ok(victims.length > 0, 'the program has no web process');
    for (const pid of victims) process.kill(pid, 'SIGKILL');
  }

  before(async () => {
    root = await mkdtemp(path.join(tmpdir(), 'verbolt-e2e-crash-'));
    await mkdir(path.join(root, 'data', IDENTIFIER), { recursive: true });
  });
  after(async () => {
    if (program && !exited()) {
      program.kill('SIGTERM');
      await once(program, 'exit');
    }
    await rm(root, { recursive: true, force: true });
  });

  it('loads the start page again with the saved answers; a second end soon after shows a message instead', async () => {
    const saved = JSON.stringify({ word_progress: { 'Bom dia': { lvl: 3, next: 0 } } });
    const dataFile = path.join(root, 'data', IDENTIFIER, 'app_data.json');
    await writeFile(dataFile, saved);

    program = spawn(process.env.VERBOLT_BIN, [], {
      env: { ...process.env, XDG_DATA_HOME: path.join(root, 'data'), XDG_CACHE_HOME: path.join(root, 'cache') },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    createInterface({ input: program.stderr }).on('line', (line) => lines.push(line));
    const dataRead = /^\[read_data_file\] path: ".*\/app_data\.json"$/;

    // The deck list reads the data document as it is drawn.
    const started = await waitForLine(dataRead, 0, 'start page');
    await killWebProcesses();
    const reloading = await waitForLine(/^verbolt: the page's web process crashed; reloading the start page$/, started + 1, 'reload line');
    await waitForLine(dataRead, reloading + 1, 'second start of the page');
    assert.equal(await readFile(dataFile, 'utf8'), saved);

    // Ended again within seconds: no loop of reloads, a message in the window.
    await killWebProcesses();
    const again = await waitForLine(/^verbolt: the page's web process crashed again within 10 s; not reloading$/, reloading + 1, 'second end line');
    assert.equal(exited(), false);

    // The message's button has the keyboard focus: Return tries again. That later request proves
    // the order: the first start of the page after the second end is the one Return asked for,
    // so none came on its own before it (and a page loaded instead of the message would have
    // taken the key, and no start would follow).
    const window = await visibleWindowOf([program.pid]);
    await run('xdotool', ['mousemove', String(window.x + 5), String(window.y + 5)]);
    const pressed = lines.length;
    await run('xdotool', ['key', 'Return']);
    const retried = await waitForLine(dataRead, again + 1, 'start of the page after Try again');
    assert.ok(retried >= pressed, `the page started again before Return was pressed:\n${lines.join('\n')}`);
    assert.equal(await readFile(dataFile, 'utf8'), saved);
  });
});
