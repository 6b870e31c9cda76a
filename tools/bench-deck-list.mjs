#!/usr/bin/env node
// Benchmark of the deck list in the real program: the time from showDecks to the
// last deck card drawn, and how many times the data document was read, for the
// shipped decks with an empty store and with 20,000 progress records.
//
//   VERBOLT_BIN=build/test/host/verbolt xvfb-run -a dbus-run-session -- node tools/bench-deck-list.mjs [runs]

import { launchApp } from '../tests/e2e/harness.mjs';

const RUNS = Number(process.argv[2] ?? 7);
const DECK_COUNT = 7;

function bigDocument(records) {
  const progress = {};
  for (let i = 0; i < records; i += 1) progress[`frase número ${i}`] = { lvl: i % 7, next: 1_700_000_000 + i };
  return { word_progress: progress, word_progress_write: {} };
}

// One drawing inside the page: counts the reads of the data document (bridge
// read_data_file messages in older builds, requests through the interface scheme
// now, of which those answered whole rather than "unchanged") and waits for the
// last card.
async function measureOnce(browser, deckCount) {
  return browser.executeAsync(async (expected, done) => {
    const handler = window.webkit.messageHandlers.verbolt;
    const post = handler.postMessage;
    const pageFetch = window.fetch;
    let reads = 0;
    let whole = 0;
    handler.postMessage = function countingPost(message) {
      if (message?.command === 'read_data_file' && message.args?.filename === 'app_data.json') {
        reads += 1;
        whole += 1;
      }
      return post.call(this, message);
    };
    window.fetch = function countingFetch(address, init) {
      const answer = pageFetch.call(this, address, init);
      if ((init?.method ?? 'GET') === 'GET' && String(address).endsWith('/data-files/app_data.json')) {
        reads += 1;
        answer.then((response) => { if (response.status === 200) whole += 1; }, () => {});
      }
      return answer;
    };
    try {
      const { showDecks } = await verboltTestImport('content/deck-list/deck-list.js');
      const list = document.getElementById('deck-list');
      list.innerHTML = '';
      const start = performance.now();
      showDecks();
      while (list.querySelectorAll('.deck-card').length < expected) {
        await new Promise((resolve) => requestAnimationFrame(resolve));
      }
      done({ ms: performance.now() - start, reads, whole });
    } finally {
      handler.postMessage = post;
      window.fetch = pageFetch;
    }
  }, deckCount);
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return { min: sorted[0], median: sorted[Math.floor(sorted.length / 2)], max: sorted.at(-1) };
}

async function scenario(app, name) {
  const times = [];
  const reads = [];
  await measureOnce(app.browser, DECK_COUNT); // warm-up
  for (let i = 0; i < RUNS; i += 1) {
    const result = await measureOnce(app.browser, DECK_COUNT);
    times.push(result.ms);
    reads.push(`${result.reads} (${result.whole} whole)`);
  }
  const t = summary(times);
  console.log(`${name.padEnd(28)} showDecks -> last card: min ${t.min.toFixed(1)} ms, median ${t.median.toFixed(1)} ms, max ${t.max.toFixed(1)} ms; data document reads per drawing: ${[...new Set(reads)].join(' / ')}`);
}

const app = await launchApp();
try {
  await scenario(app, 'empty store');
  const contents = JSON.stringify(bigDocument(20_000));
  const written = await app.invoke('write_data_file', { filename: 'app_data.json', contents });
  if (!written.ok) throw new Error(written.error);
  await scenario(app, `20,000 records (${(contents.length / 1024).toFixed(0)} KiB)`);
} finally {
  await app.close();
}
