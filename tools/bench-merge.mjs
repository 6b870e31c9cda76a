#!/usr/bin/env node
// Benchmark of the merge at start: two computers' histories of 50,000 answers each (over the
// 378 shipped phrases in both modes), read from their lines and replayed into one progress, as
// the program does at every start. Printed for the histories as the program keeps them
// (compacted: a snapshot and the lines since, at most COMPACT_AFTER_LINES) and, for scale,
// uncompacted.
//
//   node tools/bench-merge.mjs [answers per computer] [runs]
//   VERBOLT_BIN=build/bench/host/verbolt xvfb-run -a dbus-run-session -- node tools/bench-merge.mjs [answers] [runs] 2>/dev/null
//
// With VERBOLT_BIN set (a test build: -DVERBOLT_AUTOMATION=ON), the same runs in the program's
// page too (JavaScriptCore, the modules of its bundle), after Node's.
//
// Figures are printed, never checked: the run on one machine says nothing about another.

import { performance } from 'node:perf_hooks';

import { historyLine, parseHistoryText } from '../interface/store/history/history-lines.js';
import { dailyCounts } from '../interface/trainer/history/history-daily.js';
import { replayHistory, snapshotContent } from '../interface/trainer/history/history-merge.js';
import { COMPACT_AFTER_LINES } from '../interface/trainer/history/history-sync.js';

const ANSWERS = Number(process.argv[2] ?? 50_000);
const RUNS = Number(process.argv[3] ?? 20);
const COMPUTERS = ['aaaaaaaa-0000-4000-8000-000000000001', 'bbbbbbbb-0000-4000-8000-000000000002'];
const PHRASES = Array.from({ length: 378 }, (_, i) => `frase número ${i} do baralho`);
const START = Date.UTC(2026, 0, 1);

// One computer's answers, one every 30 s, a wrong one in five, an undo in fifty.
function answers(c, offset) {
  const events = [];
  for (let i = 0; i < ANSWERS; i += 1) {
    const k = PHRASES[(i * 11 + offset) % PHRASES.length];
    const m = i % 3 ? 'flash' : 'write';
    const t = START + i * 30_000 + offset;
    events.push({ c, s: events.length + 1, t, e: 'answer', k, m, ok: i % 5 !== 0, lvl: 1, next: Math.floor(t / 1000) });
    if (i % 50 === 49) events.push({ c, s: events.length + 1, t: t + 1000, e: 'undo', k, m, lvl: 0, next: 0 });
  }
  return events;
}

// The file as the program leaves it: every line but the last COMPACT_AFTER_LINES / 2 stood for
// by a snapshot (of both computers' events so far).
function compacted(own, others) {
  const cut = own.length - Math.floor(COMPACT_AFTER_LINES / 2);
  const before = own.slice(0, cut);
  const lastTime = before.at(-1).t;
  const seenOthers = others.filter((event) => event.t <= lastTime);
  const content = snapshotContent([...before, ...seenOthers]);
  const snapshot = { c: own[0].c, s: cut + 1, t: lastTime, e: 'snapshot', ...content, daily: dailyCounts({}, before, own[0].c, lastTime) };
  return [snapshot, ...own.slice(cut).map((event) => ({ ...event, s: event.s + 1 }))];
}

function measure(label, texts) {
  const times = [];
  let records = 0;
  for (let run = 0; run < RUNS; run += 1) {
    const started = performance.now();
    const events = texts.flatMap((text, index) => parseHistoryText(text, { computer: COMPUTERS[index] }).events);
    const replayed = replayHistory(events);
    times.push(performance.now() - started);
    records = Object.values(replayed.progress).reduce((sum, map) => sum + Object.keys(map).length, 0);
  }
  times.sort((a, b) => a - b);
  const bytes = texts.reduce((sum, text) => sum + Buffer.byteLength(text), 0);
  console.log(`  ${label.padEnd(44)} ${(bytes / 1024).toFixed(0).padStart(7)} KiB   median ${times[Math.floor(RUNS / 2)].toFixed(1).padStart(7)} ms   max ${times.at(-1).toFixed(1).padStart(7)} ms   (${records} records)`);
}

// The same in the program's page; its clock rounds to whole milliseconds.
async function measureInProgram(cases) {
  const { launchApp } = await import('../tests/e2e/harness.mjs');
  const app = await launchApp();
  try {
    await app.browser.setTimeout({ script: 300_000 });
    for (const [label, texts] of cases) {
      const { times, records } = await app.browser.executeAsync(async (files, computers, runs, done) => {
        const lines = await verboltTestImport('history-lines.js');
        const merge = await verboltTestImport('history-merge.js');
        const times = [];
        let records = 0;
        for (let run = 0; run < runs; run += 1) {
          const started = performance.now();
          const events = files.flatMap((text, index) => lines.parseHistoryText(text, { computer: computers[index] }).events);
          const replayed = merge.replayHistory(events);
          times.push(performance.now() - started);
          records = Object.values(replayed.progress).reduce((sum, map) => sum + Object.keys(map).length, 0);
        }
        done({ times: times.sort((x, y) => x - y), records });
      }, texts, COMPUTERS, RUNS);
      console.log(`  ${label.padEnd(44)} median ${times[Math.floor(RUNS / 2)].toFixed(1).padStart(7)} ms   max ${times.at(-1).toFixed(1).padStart(7)} ms   (${records} records)`);
    }
  } finally {
    await app.close();
  }
}

const [a, b] = [answers(COMPUTERS[0], 0), answers(COMPUTERS[1], 15_000)];
const cases = [
  ['compacted (snapshot + lines since)', [compacted(a, b), compacted(b, a)].map((lines) => lines.map(historyLine).join(''))],
  ['uncompacted (every line)', [a, b].map((lines) => lines.map(historyLine).join(''))],
];
console.log(`merge of ${COMPUTERS.length} computers x ${ANSWERS} answers, ${RUNS} runs (read the lines, replay), Node:`);
for (const [label, texts] of cases) measure(label, texts);
if (process.env.VERBOLT_BIN) {
  console.log('in the program\'s page:');
  await measureInProgram(cases);
}
