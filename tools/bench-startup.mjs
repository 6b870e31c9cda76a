#!/usr/bin/env node
// Benchmark of start-up: process start to the deck list drawn, and the memory of the whole
// process tree, for three programs run one after another, interleaved:
//   verbolt   the release program (build/startup/host/verbolt)
//   minimal   the smallest program on the same WebKitGTK and core library, a style sheet and a
//             module drawing seven cards from a custom scheme (host/bench/minimal_main.cpp)
//   page-floor the minimal program showing the staged interface's own start page, style sheet,
//             fonts and pictures, with a stand-in for its script that writes the deck cards'
//             markup at once (no data read, none of the program's modules): what the specified
//             page itself costs this engine, the floor under anything the program's code can reach
//   chromium  the same staged interface in Debian's Chromium as an app window, served over
//             loopback HTTP by this script
// each warm (caches and data of an earlier run in place) and as a first start (an empty
// $XDG_CACHE_HOME; for Chromium also a fresh --user-data-dir).
//
//   xvfb-run -a -s '-screen 0 1280x1024x24' dbus-run-session -- node tools/bench-startup.mjs [options]
//
// On a machine shared with other work, `nice -n -15` in front (as root) keeps that work from
// taking the CPU in the middle of a start; the load average is printed either way.
//
//   --runs N            rounds (default 11); each round runs every program once per kind, in a
//                       rotated order, so load on the machine falls on all of them alike
//   --build-dir DIR     default build/startup, configured and built here with
//                       -DCMAKE_BUILD_TYPE=Release -DVERBOLT_BENCH=ON unless --no-build
//   --only a,b          programs to run (default verbolt,minimal,page-floor,chromium)
//   --kinds warm,first  (default both)
//   --variant 'LABEL:NAME=VALUE,...'
//                       one more Verbolt (repeatable): NAME=VALUE pairs go into its environment,
//                       except BIN=PATH, another verbolt binary (e.g. an earlier build)
//   --settle S          seconds from drawn to the memory reading (default 3)
//
// "Drawn" is what the page itself sees: every deck card in the DOM (7, from the staged
// catalogue; the minimal page: its 7 cards), then two animation frames, so the frame holding the
// cards has been produced. The page reports it without WebDriver, which would change the start:
// in the WebKit programs a preload library (host/bench/startup_probe.cpp) adds the reporting
// script as a user script and prints its message on standard output; in Chromium this script's
// HTTP server puts the same script inline at the top of index.html and receives a beacon. The
// time is the page's clock at that point minus this script's clock just before spawning the
// process (both wall-clock milliseconds on one machine).
// Memory: the sum of Pss in /proc/<pid>/smaps_rollup over the program and all its descendants
// (web, network, GPU, zygote and bubblewrap processes), --settle seconds after drawn.
// Where the PSS goes: by process and by mapping, verbolt against minimal (last round).
// Also printed: the page's time origin (when the navigation to the start page began),
// DOMContentLoaded and the cards in the DOM, all from process start; and the CPU time (user and
// system, in clock ticks) of the process tree when drawn was reported, which the machine's load
// disturbs less than the wall-clock times.
// Figures are printed, never checked: a run on one machine says nothing about another.
//
// Chromium is Debian's package (apt-get install chromium). It is started as
//   chromium --app=http://127.0.0.1:PORT/index.html --no-sandbox --disable-gpu --no-first-run
//     --disable-background-networking --disable-component-update --disable-sync
//     --user-data-dir=DIR --window-size=1200,900 --password-store=basic
// (the window the size of the WebKit programs' window under Xvfb, which without a window manager
// does not maximize; no keyring over D-Bus).

import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { descendants } from '../tests/e2e/harness.mjs';

const ROOT = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');

function parseArgs(argv) {
  const options = {
    runs: 11, buildDir: 'build/startup', build: true, only: ['verbolt', 'minimal', 'page-floor', 'chromium'],
    kinds: ['warm', 'first'], variants: [], settle: 3,
  };
  for (let i = 0; i < argv.length; i += 1) {
    const arg = argv[i];
    const value = () => {
      i += 1;
      if (i >= argv.length) throw new Error(`${arg} needs a value`);
      return argv[i];
    };
    if (arg === '--runs') options.runs = Number(value());
    else if (arg === '--build-dir') options.buildDir = value();
    else if (arg === '--no-build') options.build = false;
    else if (arg === '--only') options.only = value().split(',');
    else if (arg === '--kinds') options.kinds = value().split(',');
    else if (arg === '--settle') options.settle = Number(value());
    else if (arg === '--variant') {
      const text = value();
      const colon = text.indexOf(':');
      if (colon < 1) throw new Error(`--variant wants LABEL:NAME=VALUE,...: ${text}`);
      const variant = { label: text.slice(0, colon), env: {}, bin: null };
      for (const pair of text.slice(colon + 1).split(',').filter(Boolean)) {
        const eq = pair.indexOf('=');
        if (eq < 1) throw new Error(`--variant: not NAME=VALUE: ${pair}`);
        const name = pair.slice(0, eq);
        if (name === 'BIN') variant.bin = path.resolve(pair.slice(eq + 1));
        else variant.env[name] = pair.slice(eq + 1);
      }
      options.variants.push(variant);
    } else throw new Error(`unknown argument ${arg}`);
  }
  return options;
}

const options = parseArgs(process.argv.slice(2));
const BUILD = path.resolve(ROOT, options.buildDir);
const WWW = path.join(BUILD, 'www');
const PROBE_LIBRARY = path.join(BUILD, 'host', 'verbolt_startup_probe.so');

function sh(command, args, opts = {}) {
  console.log(`$ ${[command, ...args].join(' ')}`);
  execFileSync(command, args, { stdio: ['ignore', 'inherit', 'inherit'], cwd: ROOT, ...opts });
}

function which(name) {
  try {
    return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim() || null;
  } catch {
    return null;
  }
}

if (!process.env.DISPLAY) {
  console.error('No X display: run under xvfb-run -a -s \'-screen 0 1280x1024x24\' dbus-run-session -- node tools/bench-startup.mjs');
  process.exit(2);
}
const CHROMIUM = which('chromium');
if (options.only.includes('chromium') && !CHROMIUM) {
  console.error('Debian\'s chromium is not installed: apt-get install chromium (or leave it out with --only verbolt,minimal)');
  process.exit(2);
}

if (options.build) {
  sh('cmake', ['-S', '.', '-B', BUILD, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=Release', '-DVERBOLT_BENCH=ON'], { stdio: ['ignore', 'ignore', 'inherit'] });
  sh('cmake', ['--build', BUILD, '--target', 'verbolt', 'verbolt_bench_minimal', 'verbolt_startup_probe', 'verbolt_www']);
}
for (const needed of [path.join(BUILD, 'host', 'verbolt'), path.join(BUILD, 'host', 'verbolt_bench_minimal'), PROBE_LIBRARY, path.join(WWW, 'index.html')]) {
  if (!existsSync(needed)) {
    console.error(`missing ${needed}: build with -DVERBOLT_BENCH=ON (or drop --no-build)`);
    process.exit(2);
  }
}

const DECK_COUNT = JSON.parse(readFileSync(path.join(WWW, 'data/flashcards/index.json'), 'utf8')).decks.length;

// The reporting script, the same in all three programs but for the selector.
function probeScript(selector, count) {
  return `(() => {
  const marks = {};
  document.addEventListener('DOMContentLoaded', () => { marks.dcl = performance.now(); }, { once: true });
  const handler = window.webkit?.messageHandlers?.verboltProbe;
  const post = handler ? (m) => handler.postMessage(m) : (m) => navigator.sendBeacon('/__probe', JSON.stringify(m));
  const observer = new MutationObserver(() => {
    if (document.querySelectorAll(${JSON.stringify(selector)}).length < ${count}) return;
    observer.disconnect();
    marks.cards = performance.now();
    requestAnimationFrame(() => requestAnimationFrame(() => {
      marks.drawn = performance.now();
      post({ ...marks, epoch: Date.now(), now: performance.now(), origin: performance.timeOrigin });
    }));
  });
  observer.observe(document, { childList: true, subtree: true });
})();
`;
}

// The page floor's stand-in for app.js: the deck list's markup for the catalogue's decks (as
// content/deck-list.js writes it, every ring at 0 %) and the header icons the frame shows on its
// first route, written at once.
function pageFloorScript(titles) {
  const card = (title) => `<div class="deck-card"><div class="deck-card-inner">
    <div class="deck-sort-btns"><button type="button" class="sort-btn sort-up">\u25B2</button><button type="button" class="sort-btn sort-down">\u25BC</button></div>
    <div class="deck-progress"><svg class="progress-ring" width="36" height="36" viewBox="0 0 36 36" aria-hidden="true">
      <circle class="progress-bg" cx="18" cy="18" r="15.5" fill="none" stroke-width="3"></circle>
      <circle class="progress-fg" cx="18" cy="18" r="15.5" fill="none" stroke-width="3" stroke-linecap="round" stroke-dasharray="0 97.39" transform="rotate(-90 18 18)"></circle>
    </svg><span class="progress-label">0%</span></div>
    <div class="deck-title" tabindex="0">${title}</div>
    <button type="button" class="icon-btn info-btn">\u2139\uFE0F</button><button type="button" class="icon-btn stats-btn">\u{1F4CA}</button>
  </div></div>`;
  return `for (const element of [document.getElementById('streak-badge'), document.querySelector('.account-dropdown')]) element.style.display = '';
document.getElementById('deck-list').innerHTML = ${JSON.stringify(titles.map(card).join(''))};
`;
}

const work = mkdtempSync(path.join(tmpdir(), 'verbolt-bench-startup-'));
const PROBE_DECKS = path.join(work, 'probe-decks.js');
const PROBE_MINIMAL = path.join(work, 'probe-minimal.js');
const PAGE_FLOOR_SCRIPT = path.join(work, 'page-floor.js');
writeFileSync(PROBE_DECKS, probeScript('#deck-list .deck-card', DECK_COUNT));
writeFileSync(PROBE_MINIMAL, probeScript('.card', 7));
const catalogueTitles = JSON.parse(readFileSync(path.join(WWW, 'data/flashcards/index.json'), 'utf8')).decks
  .map((entry) => String(entry.title ?? entry.file).replace(/[<&]/g, ''));
writeFileSync(PAGE_FLOOR_SCRIPT, pageFloorScript(catalogueTitles));

// Loopback server of the staged interface for Chromium, like a plain static file server
// (Last-Modified and If-Modified-Since, no Cache-Control), with the probe inline in index.html.
const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.json': 'application/json', '.svg': 'image/svg+xml', '.woff2': 'font/woff2',
  '.woff': 'font/woff', '.ttf': 'font/ttf', '.mp3': 'audio/mpeg', '.wav': 'audio/wav', '.map': 'application/json',
};
let beaconWaiter = null;
const server = createServer((request, response) => {
  const url = new URL(request.url, 'http://127.0.0.1');
  if (url.pathname === '/__probe' && request.method === 'POST') {
    let body = '';
    request.on('data', (chunk) => { body += chunk; });
    request.on('end', () => {
      response.writeHead(204).end();
      beaconWaiter?.(JSON.parse(body));
    });
    return;
  }
  const file = path.join(WWW, path.normalize(decodeURIComponent(url.pathname)).replace(/^(\.\.[/\\])+/, ''));
  let stat = null;
  try {
    stat = statSync(file);
  } catch {
    stat = null;
  }
  if (!stat?.isFile()) {
    response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
    return;
  }
  const modified = new Date(Math.floor(stat.mtimeMs / 1000) * 1000);
  const since = request.headers['if-modified-since'];
  if (since && new Date(since) >= modified) {
    response.writeHead(304).end();
    return;
  }
  let body = readFileSync(file);
  if (url.pathname === '/index.html') {
    body = Buffer.from(body.toString('utf8').replace('<head>', `<head>\n<script>${readFileSync(PROBE_DECKS, 'utf8')}</script>`));
  }
  response.writeHead(200, {
    'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream',
    'Content-Length': body.length,
    'Last-Modified': modified.toUTCString(),
  }).end(body);
});
server.listen(0, '127.0.0.1');
await new Promise((resolve) => server.once('listening', resolve));
const PORT = server.address().port;

// Each program with each kind has a home of its own: warm ones keep theirs across runs, first
// starts get an empty cache directory (and, for Chromium, an empty profile) every time.
function homeFor(name, kind) {
  const home = path.join(work, `${name}-${kind}`);
  mkdirSync(home, { recursive: true });
  return home;
}

function xdgEnv(home, cacheDir) {
  return {
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_CACHE_HOME: cacheDir,
  };
}

function freshDir(home, name) {
  const dir = path.join(home, name);
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  return dir;
}

const programs = [];
function webkitProgram(name, bin, probe, env = {}, args = []) {
  return {
    name,
    command: (kind) => {
      const home = homeFor(name, kind);
      const cache = kind === 'first' ? freshDir(home, 'cache') : path.join(home, 'cache');
      return {
        file: bin, args,
        env: { ...xdgEnv(home, cache), LD_PRELOAD: PROBE_LIBRARY, VERBOLT_PROBE_SCRIPT: probe, ...env },
        shown: Object.entries(env).map(([k, v]) => `${k}=${v} `).join('') + [path.relative(ROOT, bin), ...args].join(' '),
      };
    },
  };
}
if (options.only.includes('verbolt')) programs.push(webkitProgram('verbolt', path.join(BUILD, 'host', 'verbolt'), PROBE_DECKS));
for (const variant of options.variants) {
  programs.push(webkitProgram(variant.label, variant.bin ?? path.join(BUILD, 'host', 'verbolt'), PROBE_DECKS, variant.env));
}
if (options.only.includes('minimal')) programs.push(webkitProgram('minimal', path.join(BUILD, 'host', 'verbolt_bench_minimal'), PROBE_MINIMAL));
if (options.only.includes('page-floor')) {
  programs.push(webkitProgram('page-floor', path.join(BUILD, 'host', 'verbolt_bench_minimal'), PROBE_DECKS, {},
    ['--page', WWW, '--script', PAGE_FLOOR_SCRIPT]));
}
if (options.only.includes('chromium')) {
  programs.push({
    name: 'chromium',
    command: (kind) => {
      const home = homeFor('chromium', kind);
      const cache = kind === 'first' ? freshDir(home, 'cache') : path.join(home, 'cache');
      const profile = kind === 'first' ? freshDir(home, 'profile') : path.join(home, 'profile');
      const args = [`--app=http://127.0.0.1:${PORT}/index.html`, '--no-sandbox', '--disable-gpu', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync',
        `--user-data-dir=${profile}`, '--window-size=1200,900', '--password-store=basic'];
      return { file: CHROMIUM, args, env: xdgEnv(home, cache), shown: ['chromium', ...args].join(' '), beacon: true };
    },
  });
}

// CPU time (user + system, all threads) of a process in milliseconds; 0 once it is gone.
const TICK_MS = 1000 / Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());
function cpuMs(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return (Number(fields[11]) + Number(fields[12])) * TICK_MS;
  } catch {
    return 0;
  }
}

// Pss and Uss (private pages only, which other programs' use of the same libraries does not
// change) of a process in KiB.
function memoryKiB(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const field = (name) => Number(rollup.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0);
    return { pss: field('Pss'), uss: field('Private_Clean') + field('Private_Dirty') };
  } catch {
    return { pss: 0, uss: 0 };
  }
}

// Pss in KiB of each file a process maps, and of its anonymous memory ("[anon]"), "[heap]" and
// "[stack]": where a difference in the process's Pss lies.
function pssByMapping(pid) {
  const byMapping = new Map();
  let mapping = null;
  try {
    for (const line of readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
      const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+ *(.*)$/.exec(line);
      if (head) {
        mapping = head[1] || '[anon]';
        continue;
      }
      const pss = /^Pss:\s+(\d+) kB/.exec(line);
      if (pss) byMapping.set(mapping, (byMapping.get(mapping) ?? 0) + Number(pss[1]));
    }
  } catch {
    // Ended meanwhile.
  }
  return byMapping;
}

// The process's role in the tree: "program" for the one started, else its command name
// (WebKitWebProces, WebKitNetworkPr, bwrap, ...).
function role(pid, programPid) {
  if (pid === programPid) return 'program';
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '?';
  }
}

const alive = (pid) => existsSync(`/proc/${pid}`) && !readFileSync(`/proc/${pid}/stat`, 'utf8').includes(') Z ');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function stopTree(child, pids) {
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
  const deadline = Date.now() + 10_000;
  while (pids.some((pid) => { try { return alive(pid); } catch { return false; } })) {
    if (Date.now() > deadline) {
      for (const pid of pids) { try { process.kill(pid, 'SIGKILL'); } catch { /* gone */ } }
      break;
    }
    await sleep(50);
  }
  if (child.exitCode === null && child.signalCode === null) await new Promise((resolve) => child.once('exit', resolve));
}

async function runOnce(program, kind, { mappings = false } = {}) {
  const command = program.command(kind);
  let resolveProbe;
  const probed = new Promise((resolve) => { resolveProbe = resolve; });
  if (command.beacon) beaconWaiter = resolveProbe;
  const t0 = performance.timeOrigin + performance.now();
  const child = spawn(command.file, command.args, { env: { ...process.env, ...command.env }, stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr = (stderr + chunk).slice(-4000); });
  let stdout = '';
  child.stdout.on('data', (chunk) => {
    stdout += chunk;
    const line = stdout.split('\n').find((l) => l.startsWith('probe '));
    if (line) resolveProbe(JSON.parse(line.slice(6)));
  });
  const exited = new Promise((resolve) => child.once('exit', () => resolve(null)));
  const timeout = sleep(60_000).then(() => null);
  const marks = await Promise.race([probed, exited, timeout]);
  beaconWaiter = null;
  const cpu = marks ? [child.pid, ...(await descendants(child.pid))].reduce((sum, pid) => sum + cpuMs(pid), 0) : NaN;
  if (!marks) {
    await stopTree(child, await descendants(child.pid));
    throw new Error(`${program.name} (${kind}) never reported drawn; exit ${child.exitCode}; stderr:\n${stderr}`);
  }
  const pageEpoch = (mark) => marks.epoch - (marks.now - mark);
  const result = {
    // The page's time origin: when the navigation to the start page began.
    navigation: marks.origin - t0,
    drawn: pageEpoch(marks.drawn) - t0,
    dcl: marks.dcl === undefined ? NaN : pageEpoch(marks.dcl) - t0,
    cards: pageEpoch(marks.cards) - t0,
    cpu,
  };
  await sleep(options.settle * 1000);
  const pids = [child.pid, ...(await descendants(child.pid))];
  const memory = pids.map(memoryKiB);
  // Only the last round's are printed (see "where the PSS goes" below).
  if (mappings) result.mappings = pids.map((pid) => ({ role: role(pid, child.pid), mappings: pssByMapping(pid) }));
  result.pss = memory.reduce((sum, m) => sum + m.pss, 0) / 1024;
  result.uss = memory.reduce((sum, m) => sum + m.uss, 0) / 1024;
  result.processes = pids.length;
  await stopTree(child, pids);
  return result;
}

function median(values) {
  const sorted = values.filter(Number.isFinite).sort((a, b) => a - b);
  if (!sorted.length) return NaN;
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

console.log(`load average at start: ${loadavg().map((v) => v.toFixed(2)).join(' ')}`);
console.log(`deck cards waited for: ${DECK_COUNT}; settle before the memory reading: ${options.settle} s; rounds: ${options.runs}`);
for (const program of programs) {
  for (const kind of options.kinds) console.log(`  ${program.name} ${kind}: ${program.command(kind).shown}`);
}

// One warm-up of each warm program fills its caches and data; its figures are not kept.
const slots = programs.flatMap((program) => options.kinds.map((kind) => ({ program, kind })));
const results = new Map(slots.map((slot) => [`${slot.program.name}/${slot.kind}`, []]));
if (options.kinds.includes('warm')) {
  for (const program of programs) await runOnce(program, 'warm');
}
for (let round = 0; round < options.runs; round += 1) {
  const order = slots.map((_, i) => slots[(i + round) % slots.length]);
  const line = [];
  for (const { program, kind } of order) {
    const result = await runOnce(program, kind, { mappings: round === options.runs - 1 });
    results.get(`${program.name}/${kind}`).push(result);
    line.push(`${program.name}/${kind} ${result.drawn.toFixed(0)} ms ${result.pss.toFixed(0)} MB`);
  }
  console.log(`round ${round + 1}: ${line.join(', ')}`);
}
console.log(`load average at end: ${loadavg().map((v) => v.toFixed(2)).join(' ')}`);

const summary = new Map();
console.log('\nmedians (ms from process start; PSS of the process tree)');
console.log(`  ${'program'.padEnd(22)} ${'navigation'.padStart(10)} ${'DOMContentLoaded'.padStart(16)} ${'cards in DOM'.padStart(13)} ${'drawn'.padStart(8)} ${'drawn min-max'.padStart(14)} ${'CPU ms'.padStart(7)} ${'PSS MB'.padStart(8)} ${'USS MB'.padStart(8)} ${'processes'.padStart(9)}`);
for (const [key, list] of results) {
  const m = {
    navigation: median(list.map((r) => r.navigation)),
    dcl: median(list.map((r) => r.dcl)), cards: median(list.map((r) => r.cards)),
    drawn: median(list.map((r) => r.drawn)), pss: median(list.map((r) => r.pss)), uss: median(list.map((r) => r.uss)),
    processes: median(list.map((r) => r.processes)), cpu: median(list.map((r) => r.cpu)),
  };
  summary.set(key, m);
  const drawnValues = list.map((r) => r.drawn);
  console.log(`  ${key.padEnd(22)} ${m.navigation.toFixed(0).padStart(10)} ${m.dcl.toFixed(0).padStart(16)} ${m.cards.toFixed(0).padStart(13)} ${m.drawn.toFixed(0).padStart(8)} ${`${Math.min(...drawnValues).toFixed(0)}-${Math.max(...drawnValues).toFixed(0)}`.padStart(14)} ${m.cpu.toFixed(0).padStart(7)} ${m.pss.toFixed(1).padStart(8)} ${m.uss.toFixed(1).padStart(8)} ${String(m.processes).padStart(9)}`);
}

// The median over rounds of the ratio within each round, whose runs were close in time and so
// under much the same load; steadier than the ratio of the medians when the load changes.
const ratio = (a, b, field) => {
  const x = results.get(a);
  const y = results.get(b);
  if (!x || !y) return 'n/a';
  const value = median(x.map((r, round) => r[field] / y[round][field]));
  return Number.isFinite(value) ? value.toFixed(2) : 'n/a';
};
console.log('\nratios (median over rounds of the ratio within a round)');
const floors = new Set(['minimal', 'page-floor', 'chromium']);
for (const program of programs.filter((p) => !floors.has(p.name))) {
  const v = program.name;
  console.log(`  ${v}: drawn warm / minimal ${ratio(`${v}/warm`, 'minimal/warm', 'drawn')} (goal <= 1.05), / chromium ${ratio(`${v}/warm`, 'chromium/warm', 'drawn')} (goal <= 0.8); ` +
    `PSS warm / minimal ${ratio(`${v}/warm`, 'minimal/warm', 'pss')} (goal <= 1.0), USS ${ratio(`${v}/warm`, 'minimal/warm', 'uss')}; first / warm ${ratio(`${v}/first`, `${v}/warm`, 'drawn')} (goal <= 1.5)`);
  console.log(`  ${v}: drawn warm / page floor ${ratio(`${v}/warm`, 'page-floor/warm', 'drawn')}; PSS warm / page floor ${ratio(`${v}/warm`, 'page-floor/warm', 'pss')}`);
}
if (results.has('page-floor/warm')) {
  console.log(`  page-floor: drawn warm / minimal ${ratio('page-floor/warm', 'minimal/warm', 'drawn')}; PSS warm / minimal ${ratio('page-floor/warm', 'minimal/warm', 'pss')}, USS ${ratio('page-floor/warm', 'minimal/warm', 'uss')}`);
}
for (const name of ['minimal', 'page-floor', 'chromium']) {
  if (summary.has(`${name}/first`)) console.log(`  ${name}: first / warm ${ratio(`${name}/first`, `${name}/warm`, 'drawn')}`);
}

// Where the warm program's PSS exceeds the minimal program's, from the last round: by process
// role, then by mapping in the two processes that differ most.
function byRole(run) {
  const roles = new Map();
  for (const { role: name, mappings } of run.mappings) {
    const entry = roles.get(name) ?? new Map();
    for (const [mapping, kib] of mappings) entry.set(mapping, (entry.get(mapping) ?? 0) + kib);
    roles.set(name, entry);
  }
  return roles;
}
const total = (mappings) => [...(mappings ?? new Map()).values()].reduce((sum, kib) => sum + kib, 0);
const mb = (kib) => (kib / 1024).toFixed(1);
const signedMb = (kib) => `${kib >= 0 ? '+' : ''}${mb(kib)}`;
if (results.get('verbolt/warm')?.length && results.get('minimal/warm')?.length) {
  const ours = byRole(results.get('verbolt/warm').at(-1));
  const floor = byRole(results.get('minimal/warm').at(-1));
  console.log('\nwhere the PSS goes (last round, warm; MB): verbolt, minimal, difference');
  for (const name of new Set([...ours.keys(), ...floor.keys()])) {
    const a = total(ours.get(name));
    const b = total(floor.get(name));
    console.log(`  ${name.padEnd(18)} ${mb(a).padStart(7)} ${mb(b).padStart(7)} ${signedMb(a - b).padStart(7)}`);
  }
  for (const name of ['program', 'WebKitWebProces']) {
    const a = ours.get(name) ?? new Map();
    const b = floor.get(name) ?? new Map();
    const differences = [...new Set([...a.keys(), ...b.keys()])]
      .map((mapping) => [mapping, (a.get(mapping) ?? 0) - (b.get(mapping) ?? 0)])
      .filter(([, kib]) => Math.abs(kib) >= 256)
      .sort((x, y) => Math.abs(y[1]) - Math.abs(x[1]));
    console.log(`  ${name}, mappings that differ by 0.25 MB or more:`);
    for (const [mapping, kib] of differences) console.log(`    ${signedMb(kib).padStart(7)}  ${mapping}`);
  }
}

server.close();
rmSync(work, { recursive: true, force: true });
