#!/usr/bin/env node
// Benchmark of the program at rest: CPU of its whole process tree (window, web
// and network processes) while nobody touches it, per screen and streak tier,
// with the window focused and with the focus elsewhere, and focused but left
// without input past the quiet time after which the learner counts as away;
// then the same process tree's memory and thread count over a long run of answers. As a floor, the
// start-up benchmark's minimal program (same WebKitGTK, toolkit and drawing rule) at rest, with
// and without one icon pulsing like the 7-day streak badge.
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVERBOLT_AUTOMATION=ON -DVERBOLT_BENCH=ON && cmake --build build/bench
//   VERBOLT_BIN=build/bench/host/verbolt xvfb-run -a dbus-run-session -- node tools/bench-idle.mjs [seconds] [answers] 2>/dev/null
//
// seconds: the length of each idle sample (10 by default); answers: the answers of the long run
// (300 by default, 0 skips it). Figures are printed, never checked.

import { execFile, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { QUIET_MS } from '../interface/ui/window-attention.js';
import { descendants, launchApp, visibleWindowOf } from '../tests/e2e/harness.mjs';
import { DeckList, Trainer } from '../tests/e2e/pages.mjs';

const SECONDS = Number(process.argv[2] ?? 10);
const ANSWERS = Number(process.argv[3] ?? 300);
const SETTLE_MS = 2_000;
const TICKS_PER_SECOND = 100; // USER_HZ on Linux
const TIERS = [0, 7, 30, 60, 90, 180];
const sleep = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });
const run = promisify(execFile);

// The program under WebDriver is the driver's child; the minimal program is measured with itself.
async function treeFigures({ driverPid, pid: root }) {
  let ticks = 0;
  let rssKb = 0;
  let threads = 0;
  const pids = root ? [root, ...await descendants(root)] : await descendants(driverPid);
  for (const pid of pids) {
    try {
      const stat = (await readFile(`/proc/${pid}/stat`, 'utf8')).split(') ')[1].split(' ');
      ticks += Number(stat[11]) + Number(stat[12]); // utime, stime
      threads += Number(stat[17]);
      const status = await readFile(`/proc/${pid}/status`, 'utf8');
      rssKb += Number(status.match(/^VmRSS:\s+(\d+)/m)?.[1] ?? 0);
    } catch {
      // A process that ended meanwhile counts no more.
    }
  }
  return { ticks, rssMb: rssKb / 1024, threads };
}

async function idleCpuPercent(processes) {
  await sleep(SETTLE_MS);
  const before = await treeFigures(processes);
  const start = process.hrtime.bigint();
  await sleep(SECONDS * 1000);
  const after = await treeFigures(processes);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  return (100 * (after.ticks - before.ticks)) / TICKS_PER_SECOND / seconds;
}

async function setStreak(app, count) {
  await app.browser.executeAsync((days, done) => {
    verboltTestImport('progress/streak.js')
      .then((streak) => { streak.renderStreak({ count: days }); done(); });
  }, count);
}

// The screens, each reached from the deck list with the real pointer and keys.
const SCREENS = {
  'deck list': async () => {},
  'turned card': async (app) => {
    const trainer = new Trainer(app);
    await trainer.study('smalltalk');
    await trainer.flipWithSpace();
    // An answer first, so that an effect has sounded and its audio context was made.
    await trainer.answerRightWithEnter();
    await trainer.flipWithSpace();
    await app.browser.waitUntil(async () => (await trainer.playerState())?.reached === 'ended', { timeout: 15_000 });
  },
  statistics: (app) => new DeckList(app).openStats('smalltalk'),
};

async function idleTable() {
  console.log(`Idle CPU of the process tree, % of one core over ${SECONDS} s (after ${SETTLE_MS / 1000} s at rest)`);
  console.log('screen        | tier | focused | unfocused');
  const quiet = [];
  for (const [screen, reach] of Object.entries(SCREENS)) {
    const app = await launchApp();
    try {
      await new DeckList(app).waitForCards();
      await reach(app);
      for (const tier of TIERS) {
        await setStreak(app, tier);
        const figures = [];
        for (const focused of [true, false]) {
          const has = await app.focusWindow(focused);
          const cpu = await idleCpuPercent(app);
          figures.push(`${cpu.toFixed(2).padStart(6)}${has ? ' ' : '?'}`);
        }
        console.log(`${screen.padEnd(13)} | ${String(tier).padStart(4)} | ${figures[0].padStart(7)} | ${figures[1].padStart(9)}`);
      }
      // The learner who walked away from the focused window: no input for the quiet time.
      const has = await app.focusWindow(true);
      await sleep(QUIET_MS);
      const cpu = await idleCpuPercent(app);
      quiet.push(`${screen.padEnd(13)} | ${String(TIERS.at(-1)).padStart(4)} | ${cpu.toFixed(2).padStart(6)}${has ? ' ' : '?'}`);
    } finally {
      await app.close();
    }
  }
  console.log(`\nFocused, after ${QUIET_MS / 1000} s without input (the learner walked away), % of one core over ${SECONDS} s`);
  console.log('screen        | tier | focused');
  for (const row of quiet) console.log(row);
  console.log('(? : the window did not reach that focus state)');
}

const MINIMAL = process.env.VERBOLT_MINIMAL
  ?? path.join(path.dirname(process.env.VERBOLT_BIN ?? ''), 'verbolt_bench_minimal');

async function minimalIdleCpu(args) {
  const home = await mkdtemp(path.join(tmpdir(), 'verbolt-idle-floor-'));
  const child = spawn(MINIMAL, args, {
    stdio: 'ignore',
    env: { ...process.env, XDG_DATA_HOME: path.join(home, 'data'), XDG_CACHE_HOME: path.join(home, 'cache') },
  });
  try {
    let window = null;
    for (let waited = 0; !window; waited += 100) {
      await sleep(100);
      window = await visibleWindowOf([child.pid]).catch((error) => { if (waited > 10_000) throw error; });
    }
    // The same focus as the program's focused rows: pointer over the window, window focused.
    await run('xdotool', ['mousemove', window.x + 100, window.y + 100].map(String));
    await run('xdotool', ['windowfocus', window.id]).catch(() => {});
    return await idleCpuPercent({ pid: child.pid });
  } finally {
    const ended = child.exitCode !== null || child.signalCode !== null;
    child.kill();
    if (!ended) await new Promise((resolve) => { child.once('exit', resolve); });
    await rm(home, { recursive: true, force: true });
  }
}

async function floorTable() {
  if (!existsSync(MINIMAL)) {
    console.log(`\nNo floor: ${MINIMAL} is missing (configure with -DVERBOLT_BENCH=ON, or name it in VERBOLT_MINIMAL)`);
    return;
  }
  console.log(`\nFloor: the minimal program, focused, % of one core over ${SECONDS} s`);
  console.log('page                                   | focused');
  for (const [page, args] of [['still', []], ['one icon pulsing as the 7-day badge', ['--pulse']]]) {
    console.log(`${page.padEnd(38)} | ${(await minimalIdleCpu(args)).toFixed(2).padStart(7)}`);
  }
}

async function longRun() {
  const app = await launchApp();
  try {
    const trainer = new Trainer(app);
    await trainer.study('smalltalk', 'All');
    console.log(`\nProcess tree over ${ANSWERS} answers (smalltalk, each card turned and its recording started)`);
    console.log('answers | RSS MB | threads');
    for (let answered = 0; answered <= ANSWERS; answered += 1) {
      if (answered % 50 === 0) {
        const { rssMb, threads } = await treeFigures(app);
        console.log(`${String(answered).padStart(7)} | ${rssMb.toFixed(0).padStart(6)} | ${String(threads).padStart(7)}`);
      }
      if (answered === ANSWERS) break;
      if (await trainer.finished()) {
        await app.click('#trainer-content [data-action="again"]');
        await trainer.waitForCard();
      }
      await trainer.flipWithSpace();
      // Wrong answers keep the session going round the deck.
      await trainer.answerWrongWithOne();
    }
  } finally {
    await app.close();
  }
}

await idleTable();
await floorTable();
if (ANSWERS > 0) await longRun();
