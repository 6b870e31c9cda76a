#!/usr/bin/env node
// Soak of the listening exercise in the real program: a long session of answers in which every
// card plays its recording twice, at once at normal speed and then slowly (Ctrl+Shift+Space once
// the first play has ended: the slow start after an end is where WebKitGTK's media pipeline has
// crashed before), then takes a wrong answer typed with real keys and goes on with Enter before
// the recording played after the answer is through. Prints the memory and thread count of the
// whole process tree (window, web and network processes) every 25 answers, and how many media
// elements and object URLs the page holds, to see that none of them grows with the answers.
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVERBOLT_AUTOMATION=ON && cmake --build build/bench
//   VERBOLT_BIN=build/bench/host/verbolt xvfb-run -a dbus-run-session -- node tools/bench-listening.mjs [answers] 2>/dev/null
//
// answers: 300 by default. Figures are printed, never checked.

import { readFile } from 'node:fs/promises';
import { performance } from 'node:perf_hooks';

import { descendants, launchApp } from '../tests/e2e/harness.mjs';
import { Listening } from '../tests/e2e/pages/listening.mjs';

const ANSWERS = Number(process.argv[2] ?? 300);
const EVERY = 25;

async function treeFigures({ driverPid }) {
  let rssKb = 0;
  let threads = 0;
  const pids = await descendants(driverPid);
  for (const pid of pids) {
    try {
      const stat = (await readFile(`/proc/${pid}/stat`, 'utf8')).split(') ')[1].split(' ');
      threads += Number(stat[17]);
      const status = await readFile(`/proc/${pid}/status`, 'utf8');
      rssKb += Number(status.match(/^VmRSS:\s+(\d+)/m)?.[1] ?? 0);
    } catch {
      // A process that ended meanwhile counts no more.
    }
  }
  return { rssMb: rssKb / 1024, threads, processes: pids.length };
}

// The page's media elements, and the object URLs it made and has not revoked yet.
async function pageFigures(browser) {
  return browser.execute(() => ({
    media: document.querySelectorAll('audio, video').length,
    urls: window.__benchUrls?.size ?? null,
  }));
}

function countObjectUrls(browser) {
  return browser.execute(() => {
    const live = new Set();
    window.__benchUrls = live;
    const create = URL.createObjectURL.bind(URL);
    const revoke = URL.revokeObjectURL.bind(URL);
    URL.createObjectURL = (object) => {
      const url = create(object);
      live.add(url);
      return url;
    };
    URL.revokeObjectURL = (url) => {
      live.delete(url);
      revoke(url);
    };
  });
}

const app = await launchApp();
try {
  const listening = new Listening(app);
  await countObjectUrls(app.browser);
  await listening.study('smalltalk', 'All');
  console.log(`listening: ${ANSWERS} wrong answers in smalltalk, each card played at once and once slowly`);
  console.log('answers | RSS MB | threads | processes | media elements | object URLs | s per answer');
  let last = performance.now();
  let lastAnswered = 0;
  for (let answered = 0; answered <= ANSWERS; answered += 1) {
    if (answered % EVERY === 0 || answered === ANSWERS) {
      const tree = await treeFigures(app);
      const page = await pageFigures(app.browser);
      const now = performance.now();
      const pace = answered === 0 ? '' : ((now - last) / 1000 / (answered - lastAnswered)).toFixed(2);
      lastAnswered = answered;
      last = now;
      console.log(`${String(answered).padStart(7)} | ${tree.rssMb.toFixed(0).padStart(6)} | ${String(tree.threads).padStart(7)} | ${String(tree.processes).padStart(9)} | ${String(page.media).padStart(14)} | ${String(page.urls).padStart(11)} | ${pace.padStart(12)}`);
    }
    if (answered === ANSWERS) break;
    await listening.waitPlaying(1, `card ${answered + 1}`);
    await listening.waitEnded(`card ${answered + 1}`);
    await listening.slowWithKey();
    await listening.waitPlaying(0.75, `the slow replay of card ${answered + 1}`);
    await listening.waitEnded(`the slow replay of card ${answered + 1}`);
    // Wrong answers keep the session going round the deck.
    await listening.answerWrong('x');
    await listening.nextWithEnter();
  }
} finally {
  await app.close();
}
