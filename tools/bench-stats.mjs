#!/usr/bin/env node
// Benchmark of the statistics screen in the real program: the time from a tab
// switch (the address changing to the other study mode's route) to the six level
// bars drawn for the new route, and how many times the data document was read per
// drawing, for the biggest deck (a1) with 20,000 progress records on file. With a
// second argument, an answer history of that many answers to a1's phrases over the
// last twelve weeks lies beside it (the screen draws its calendar with the bars).
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVERBOLT_AUTOMATION=ON && cmake --build build/bench
//   VERBOLT_BIN=build/bench/host/verbolt xvfb-run -a dbus-run-session -- node tools/bench-stats.mjs [runs] [answers] 2>/dev/null
//
// (The host logs a path line per data file command on standard error, hence 2>/dev/null.)

import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';

import { launchApp } from '../tests/e2e/harness.mjs';

const RUNS = Number(process.argv[2] ?? 21);
const HISTORY_ANSWERS = Number(process.argv[3] ?? 0);
const RECORDS = 20_000;
const DECK = 'a1';
const BARS = 6;

// a1's phrases with spread levels in both modes, then filler records up to RECORDS
// (the same shape as tools/bench-deck-list.mjs) so the document has its full size.
function bigDocument() {
  const deck = JSON.parse(readFileSync(new URL(`../interface/data/flashcards/${DECK}.json`, import.meta.url), 'utf8'));
  const phrases = Object.keys(deck.items);
  const flash = {};
  const write = {};
  phrases.forEach((phrase, i) => {
    flash[phrase] = { lvl: i % 7, next: 1_700_000_000 + i };
    write[phrase] = { lvl: (i + 3) % 7, next: 1_700_000_000 + i };
  });
  for (let i = 0; i < RECORDS - 2 * phrases.length; i += 1) {
    flash[`frase número ${i}`] = { lvl: i % 7, next: 1_700_000_000 + i };
  }
  return { word_progress: flash, word_progress_write: write };
}

// One computer's answers, one line each, spread over the last 84 days in both modes.
function bigHistory() {
  const deck = JSON.parse(readFileSync(new URL(`../interface/data/flashcards/${DECK}.json`, import.meta.url), 'utf8'));
  const phrases = Object.keys(deck.items);
  const now = Date.now();
  const step = Math.max(1, Math.floor((84 * 86_400_000) / Math.max(1, HISTORY_ANSWERS)));
  const lines = [];
  for (let i = 0; i < HISTORY_ANSWERS; i += 1) {
    const t = now - 84 * 86_400_000 + i * step;
    lines.push(JSON.stringify({
      c: 'bench-computer-01', s: i + 1, t, e: 'answer', k: phrases[i % phrases.length],
      m: i % 2 ? 'write' : 'flash', ok: i % 3 > 0, lvl: i % 6, next: Math.floor(t / 1000) + 600,
    }));
  }
  return lines.length ? `${lines.join('\n')}\n` : '';
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return { min: sorted[0], median: sorted[Math.floor(sorted.length / 2)], max: sorted.at(-1) };
}

const route = (mode) => `#stats?deck=${DECK}&mode=${mode}`;

// Inside the page: changes the address to `target` and waits for the drawing of
// that route (its mode on the screen and six bars), counting data document reads.
function switchOnce(browser, target, mode, bars) {
  return browser.executeAsync((hash, wanted, barCount, done) => {
    const handler = window.webkit.messageHandlers.verbolt;
    const post = handler.postMessage;
    const pageFetch = window.fetch;
    const content = document.getElementById('stats-content');
    let reads = 0;
    let readPost = null;
    let readReply = null;
    let observer = null;
    const finish = (result) => {
      observer?.disconnect();
      handler.postMessage = post;
      window.fetch = pageFetch;
      done(result);
    };
    const drawn = () => {
      const stats = content.querySelector('.stats-container');
      return stats?.dataset.mode === wanted && stats.querySelectorAll('.bar-fill').length === barCount;
    };
    const counted = (answer) => {
      reads += 1;
      readPost ??= performance.now() - start;
      Promise.resolve(answer).finally(() => { readReply ??= performance.now() - start; }).catch(() => {});
    };
    handler.postMessage = function countingPost(message) {
      const answer = post.call(this, message);
      if (message?.command === 'read_data_file' && message.args?.filename === 'app_data.json') counted(answer);
      return answer;
    };
    // The store reads through the interface scheme now (a version check, or the whole file).
    window.fetch = function countingFetch(address, init) {
      const answer = pageFetch.call(this, address, init);
      if ((init?.method ?? 'GET') === 'GET' && String(address).endsWith('/data-files/app_data.json')) counted(answer);
      return answer;
    };
    const timer = setTimeout(() => finish({ failure: `${hash} was not drawn` }), 30_000);
    let start = 0;
    // Mutation callbacks run right after the script that changed the screen.
    observer = new MutationObserver(() => {
      if (!drawn()) return;
      const inDom = performance.now() - start;
      observer.disconnect();
      clearTimeout(timer);
      requestAnimationFrame(() => finish({ inDom, frame: performance.now() - start, reads, readPost, readReply }));
    });
    observer.observe(content, { childList: true, subtree: true });
    start = performance.now();
    location.hash = hash;
  }, target, mode, bars);
}

console.log(`load average before: ${loadavg().map((v) => v.toFixed(2)).join(' ')} (other work on the machine skews every figure)`);
const app = await launchApp();
try {
  await app.browser.waitUntil(() => app.browser.execute(() => Boolean(window.verboltHost)), { timeout: 30_000 });
  const contents = JSON.stringify(bigDocument());
  const written = await app.invoke('write_data_file', { filename: 'app_data.json', contents });
  if (!written.ok) throw new Error(written.error);
  const history = bigHistory();
  if (history) {
    const kept = await app.invoke('write_data_file', { filename: 'history.jsonl', contents: history });
    if (!kept.ok) throw new Error(kept.error);
  }

  // Start on the flash tab, drawn, then switch back and forth; one switch of warm-up.
  await app.browser.execute((hash) => { location.hash = hash; }, route('flash'));
  await app.browser.waitUntil(() => app.browser.execute(
    () => document.querySelectorAll('#stats-content .bar-fill').length === 6
      && document.querySelector('#stats-content .stats-container')?.dataset.mode === 'flash',
  ), { timeout: 30_000, timeoutMsg: 'the statistics screen was not drawn' });

  const inDom = [];
  const frames = [];
  const reads = [];
  const phases = { beforeRead: [], read: [], afterRead: [] };
  let mode = 'flash';
  for (let i = -1; i < RUNS; i += 1) {
    mode = mode === 'flash' ? 'write' : 'flash';
    const result = await switchOnce(app.browser, route(mode), mode, BARS);
    if (result.failure) throw new Error(result.failure);
    if (i < 0) continue;
    inDom.push(result.inDom);
    frames.push(result.frame);
    reads.push(result.reads);
    phases.beforeRead.push(result.readPost);
    phases.read.push(result.readReply - result.readPost);
    phases.afterRead.push(result.inDom - result.readReply);
  }
  const d = summary(inDom);
  const f = summary(frames);
  console.log(`statistics, deck ${DECK}, ${RECORDS.toLocaleString('en')} records (${(Buffer.byteLength(contents) / 1024).toFixed(0)} KiB), `
    + `${HISTORY_ANSWERS.toLocaleString('en')} answers in the history (${(Buffer.byteLength(history) / 1024).toFixed(0)} KiB), ${RUNS} tab switches:`);
  console.log(`  tab switch -> six bars in the page     median ${d.median.toFixed(1)} ms, min ${d.min.toFixed(1)} ms, max ${d.max.toFixed(1)} ms`);
  console.log(`  tab switch -> next animation frame      median ${f.median.toFixed(1)} ms, min ${f.min.toFixed(1)} ms, max ${f.max.toFixed(1)} ms`);
  const part = (label, values) => {
    const s = summary(values);
    if (!Number.isFinite(s.median)) { console.log(`    ${label.padEnd(36)} no read of the data document`); return; }
    console.log(`    ${label.padEnd(36)} median ${s.median.toFixed(1)} ms, min ${s.min.toFixed(1)} ms, max ${s.max.toFixed(1)} ms`);
  };
  console.log('  of which:');
  part('switch -> read posted (deck fetch)', phases.beforeRead);
  part('read round trip', phases.read);
  part('read reply -> bars (parse, merge, draw)', phases.afterRead);
  console.log(`  data document reads per drawing: ${[...new Set(reads)].join('/')}`);
  console.log(`load average after: ${loadavg().map((v) => v.toFixed(2)).join(' ')}`);
} finally {
  await app.close();
}
