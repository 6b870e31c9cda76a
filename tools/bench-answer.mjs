#!/usr/bin/env node
// Benchmark of an answer in the real program: the time from the Enter key on a
// turned flip card to both of its saves being done (the word progress record and
// the session record, i.e. the bridge replies of the two write_data_file messages
// for app_data.json), for an empty data document and for one with 20,000 progress
// records; then where that time goes for the big document: JSON work in the page,
// bridge round trips of a read and a write of that size, and the disk.
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVERBOLT_AUTOMATION=ON && cmake --build build/bench
//   VERBOLT_BIN=build/bench/host/verbolt xvfb-run -a dbus-run-session -- node tools/bench-answer.mjs [answers] [loops] 2>/dev/null
//
// (The host logs a path line per data file command on standard error, hence 2>/dev/null.)
// Figures are printed, never checked: the run on one machine says nothing about another.

import { closeSync, fsyncSync, openSync, readFileSync, renameSync, unlinkSync, writeSync } from 'node:fs';
import { loadavg } from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

import { launchApp } from '../tests/e2e/harness.mjs';

const ANSWERS = Number(process.argv[2] ?? 50);
const LOOPS = Number(process.argv[3] ?? 30);
const RECORDS = 20_000;
const DATA_FILE = 'app_data.json';
// The trainer ignores a second answer within 500 ms; each answer waits a little longer.
const GUARD_WAIT_MS = 550;

// The same shape of records as tools/bench-deck-list.mjs.
function bigDocument(records) {
  const progress = {};
  for (let i = 0; i < records; i += 1) progress[`frase número ${i}`] = { lvl: i % 7, next: 1_700_000_000 + i };
  return { word_progress: progress, word_progress_write: {} };
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return { min: sorted[0], median: sorted[Math.floor(sorted.length / 2)], max: sorted.at(-1) };
}

const ms = (value) => `${value.toFixed(2)} ms`;

function line(label, values) {
  const s = summary(values);
  console.log(`  ${label.padEnd(46)} median ${ms(s.median).padStart(10)}   min ${ms(s.min).padStart(10)}   max ${ms(s.max).padStart(10)}`);
  return s;
}

async function invokeOk(app, command, args) {
  const answer = await app.invoke(command, args);
  if (!answer.ok) throw new Error(`${command}: ${answer.error}`);
  return answer.value;
}

// Inside the page: waits for a new unturned card, turns it with Space, waits out the
// answer guard, presses Enter and times until the second app_data.json write has its
// reply. Every bridge message meanwhile is logged with its post and reply times.
function answerOnce(browser, guardMs) {
  return browser.executeAsync(async (guard, file, done) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const sleep = (time) => new Promise((resolve) => setTimeout(resolve, time));
    async function until(condition, what) {
      const end = performance.now() + 20_000;
      while (!condition()) {
        if (performance.now() > end) throw new Error(`timed out waiting for ${what}`);
        await frame();
      }
    }
    const handler = window.webkit.messageHandlers.verbolt;
    const post = handler.postMessage;
    try {
      const card = () => document.querySelector('#trainer-content #flashcard');
      await until(() => card() && card() !== window.__benchCard
        && card().querySelector('.card-back.hidden'), 'the next card');
      const flashcard = card();
      document.body.dispatchEvent(new KeyboardEvent('keydown', { key: ' ', code: 'Space', bubbles: true, cancelable: true }));
      const controls = () => document.querySelector('#trainer-content #controls');
      await until(() => controls() && !controls().classList.contains('hidden'), 'the answer buttons');
      const wait = (window.__benchAnsweredAt ?? 0) + guard - Date.now();
      if (wait > 0) await sleep(wait);
      await frame(); // start on a fresh frame, not inside the turning one

      const messages = [];
      let writes = 0;
      let bothSaved;
      const saved = new Promise((resolve, reject) => { bothSaved = { resolve, reject }; });
      handler.postMessage = function loggingPost(message) {
        const entry = { command: message?.command, file: message?.args?.filename, post: performance.now(), reply: null };
        messages.push(entry);
        const answer = post.call(this, message);
        const second = entry.command === 'write_data_file' && entry.file === file && ++writes === 2;
        Promise.resolve(answer).then(
          () => { entry.reply = performance.now(); if (second) bothSaved.resolve(entry.reply); },
          (error) => { entry.reply = performance.now(); if (second) bothSaved.reject(error); },
        );
        return answer;
      };
      window.__benchCard = flashcard;
      window.__benchAnsweredAt = Date.now();
      const enter = new KeyboardEvent('keydown', { key: 'Enter', code: 'Enter', bubbles: true, cancelable: true });
      const start = performance.now();
      document.body.dispatchEvent(enter);
      if (!enter.defaultPrevented) throw new Error('the trainer did not take the Enter key');
      const timeout = sleep(20_000).then(() => { throw new Error('the two saves did not finish'); });
      const end = await Promise.race([saved, timeout]);
      handler.postMessage = post;
      done({
        total: end - start,
        messages: messages.map((m) => ({ ...m, post: m.post - start, reply: m.reply === null ? null : m.reply - start })),
      });
    } catch (error) {
      handler.postMessage = post;
      // Not "error": WebdriverIO would take that member for a failure of the command itself.
      done({ failure: String(error?.stack ?? error) });
    }
  }, guardMs, DATA_FILE);
}

async function openTrainer(app, stamp) {
  await app.browser.execute((t) => { location.hash = `#trainer?deck=smalltalk&limit=50&mode=flash&t=${t}`; }, stamp);
  await app.browser.waitUntil(
    () => app.browser.execute(() => Boolean(document.querySelector('#trainer-content #flashcard'))),
    { timeout: 30_000, timeoutMsg: 'the trainer drew no card' },
  );
}

// The phases of one answer from its logged messages: two saves, each a read of the
// document, page work (parse, change, stringify), and a write.
function phases(messages) {
  const doc = messages.filter((m) => m.file === DATA_FILE && (m.command === 'read_data_file' || m.command === 'write_data_file'));
  const [read1, write1, read2, write2] = doc;
  if (!(read1?.command === 'read_data_file' && write1?.command === 'write_data_file'
    && read2?.command === 'read_data_file' && write2?.command === 'write_data_file')) {
    throw new Error(`unexpected message order: ${doc.map((m) => m.command).join(', ')}`);
  }
  return {
    beforeFirstRead: read1.post,
    readRoundTrips: (read1.reply - read1.post) + (read2.reply - read2.post),
    pageWorkBetweenReadAndWrite: (write1.post - read1.reply) + (write2.post - read2.reply),
    writeRoundTrips: (write1.reply - write1.post) + (write2.reply - write2.post),
    betweenSaves: read2.post - write1.reply,
  };
}

async function scenario(app, name, contents, stamp) {
  await invokeOk(app, 'write_data_file', { filename: DATA_FILE, contents });
  await openTrainer(app, stamp);
  const totals = [];
  const parts = [];
  for (let i = 0; i < ANSWERS; i += 1) {
    const result = await answerOnce(app.browser, GUARD_WAIT_MS);
    if (result.failure) throw new Error(`answer ${i + 1}: ${result.failure}`);
    totals.push(result.total);
    parts.push(phases(result.messages));
  }
  const stored = await invokeOk(app, 'read_data_file', { filename: DATA_FILE });
  console.log(`\n${name}: ${ANSWERS} answers, document on file afterwards ${(Buffer.byteLength(stored) / 1024).toFixed(0)} KiB`);
  const total = line('Enter -> both saves done', totals);
  console.log('  of which (sum over both saves, per answer):');
  const keys = [
    ['beforeFirstRead', 'key press -> first read posted'],
    ['readRoundTrips', 'read_data_file round trips (2)'],
    ['pageWorkBetweenReadAndWrite', 'page: read reply -> write posted (2)'],
    ['writeRoundTrips', 'write_data_file round trips (2)'],
    ['betweenSaves', 'first write reply -> second read posted'],
  ];
  const medians = {};
  for (const [key, label] of keys) medians[key] = line(`  ${label}`, parts.map((p) => p[key])).median;
  return { total, medians, stored };
}

// Inside the page: JSON.parse and JSON.stringify of the stored document, as a save does them.
function pageJson(browser, loops, file) {
  return browser.executeAsync(async (count, name, done) => {
    const text = await window.verboltHost.invoke('read_data_file', { filename: name });
    const parse = [];
    const stringify = [];
    for (let i = 0; i < count; i += 1) {
      let t = performance.now();
      const document = JSON.parse(text);
      parse.push(performance.now() - t);
      t = performance.now();
      JSON.stringify(document);
      stringify.push(performance.now() - t);
    }
    done({ parse, stringify, length: text.length });
  }, loops, file);
}

// Inside the page: round trips of one host command, one at a time, as the store makes them.
function roundTrips(browser, loops, command, args) {
  return browser.executeAsync(async (count, name, commandArgs, done) => {
    const times = [];
    try {
      for (let i = 0; i < count; i += 1) {
        const t = performance.now();
        await window.verboltHost.invoke(name, commandArgs);
        times.push(performance.now() - t);
      }
      done({ times });
    } catch (error) {
      done({ failure: String(error?.message ?? error) });
    }
  }, loops, command, args);
}

// Inside the page: the two saves of an answer through the store itself, without key,
// trainer or sound: saveWordProgress then saveSession, each awaited.
function storeSaves(browser, loops) {
  return browser.executeAsync(async (count, done) => {
    try {
      const { saveWordProgress, saveSession } = await import('./store/store.js');
      const times = [];
      for (let i = 0; i < count; i += 1) {
        const t = performance.now();
        await saveWordProgress('Como está?', 1, Math.floor(Date.now() / 1000) + 60, 'flash');
        await saveSession('smalltalk', 50, { cardIds: ['Como está?'], history: [], ignore: [] }, 'flash');
        times.push(performance.now() - t);
      }
      done({ times });
    } catch (error) {
      done({ failure: String(error?.stack ?? error) });
    }
  }, loops);
}

async function bridge(app, label, command, args) {
  const result = await roundTrips(app.browser, LOOPS, command, args);
  if (result.failure) throw new Error(`${command}: ${result.failure}`);
  return line(label, result.times);
}

// The host's write without the host: the same system calls as its replace_file
// (temporary file, write, fsync, close, rename, fsync of the directory), in the
// program's data directory, from Node.
function replicaWrite(directory, contents, loops) {
  const target = path.join(directory, 'bench-replica.json');
  const bytes = Buffer.from(contents);
  const whole = [];
  const fsyncs = [];
  for (let i = 0; i < loops; i += 1) {
    const temporary = path.join(directory, `.bench-replica.json.${i}.tmp`);
    const t0 = performance.now();
    const fd = openSync(temporary, 'wx');
    writeSync(fd, bytes);
    const t1 = performance.now();
    fsyncSync(fd);
    const t2 = performance.now();
    closeSync(fd);
    renameSync(temporary, target);
    const dir = openSync(directory, 'r');
    fsyncSync(dir);
    closeSync(dir);
    const t3 = performance.now();
    whole.push(t3 - t0);
    fsyncs.push(t2 - t1);
  }
  unlinkSync(target);
  return { whole, fsyncs };
}

function readTimes(file, loops) {
  const times = [];
  for (let i = 0; i < loops; i += 1) {
    const t = performance.now();
    readFileSync(file);
    times.push(performance.now() - t);
  }
  return times;
}

const load = () => loadavg().map((value) => value.toFixed(2)).join(' ');
console.log(`load average before: ${load()} (other work on the machine skews every figure)`);
console.log('page times come from performance.now(), which WebKit rounds to whole milliseconds');
const app = await launchApp();
try {
  await app.browser.setTimeout({ script: 120_000 });
  await app.browser.waitUntil(() => app.browser.execute(() => Boolean(window.verboltHost)), { timeout: 30_000 });

  const empty = await scenario(app, 'empty data document', '{}', 1);
  const bigText = JSON.stringify(bigDocument(RECORDS));
  const big = await scenario(app, `${RECORDS.toLocaleString('en')} progress records (${(Buffer.byteLength(bigText) / 1024).toFixed(0)} KiB seeded)`, bigText, 2);

  // Breakdown for the big document, each part measured on its own.
  const stored = big.stored;
  const storedBytes = Buffer.byteLength(stored);
  console.log(`\nbreakdown for ${RECORDS.toLocaleString('en')} records (document of ${(storedBytes / 1024).toFixed(0)} KiB, ${stored.length} characters), ${LOOPS} runs each:`);
  console.log(' page (JavaScriptCore):');
  const json = await pageJson(app.browser, LOOPS, DATA_FILE);
  const parse = line('JSON.parse of the document', json.parse);
  const stringify = line('JSON.stringify of the document', json.stringify);
  const direct = await storeSaves(app.browser, LOOPS);
  if (direct.failure) throw new Error(`store saves: ${direct.failure}`);
  line('saveWordProgress + saveSession, no trainer', direct.times);

  console.log(' bridge round trips (page -> host -> page, one at a time):');
  await bridge(app, 'get_app_version (no data, main thread)', 'get_app_version', {});
  const smallText = JSON.stringify({ word_progress: { a: { lvl: 1, next: 1 } } });
  await invokeOk(app, 'write_data_file', { filename: 'bench_small.json', contents: smallText });
  const smallRead = await bridge(app, `read_data_file ${smallText.length} B`, 'read_data_file', { filename: 'bench_small.json' });
  const bigRead = await bridge(app, `read_data_file ${(storedBytes / 1024).toFixed(0)} KiB`, 'read_data_file', { filename: DATA_FILE });
  const smallWrite = await bridge(app, `write_data_file ${smallText.length} B`, 'write_data_file', { filename: 'bench_small.json', contents: smallText });
  const bigWrite = await bridge(app, `write_data_file ${(storedBytes / 1024).toFixed(0)} KiB (same text back)`, 'write_data_file', { filename: DATA_FILE, contents: stored });

  console.log(' disk, same directory, without the host (Node, same system calls as its write):');
  const replicaBig = replicaWrite(app.dataDir, stored, LOOPS);
  const hostWrite = line(`temp+write+fsync+rename+dir fsync ${(storedBytes / 1024).toFixed(0)} KiB`, replicaBig.whole);
  line(`  of which fsync of the ${(storedBytes / 1024).toFixed(0)} KiB file`, replicaBig.fsyncs);
  const replicaSmall = replicaWrite(app.dataDir, smallText, LOOPS);
  line(`temp+write+fsync+rename+dir fsync ${smallText.length} B`, replicaSmall.whole);
  line(`  of which fsync of the ${smallText.length} B file`, replicaSmall.fsyncs);
  const diskRead = line(`read of the ${(storedBytes / 1024).toFixed(0)} KiB file`, readTimes(path.join(app.dataDir, DATA_FILE), LOOPS));

  // One answer = two saves = 2 x (read round trip + parse + stringify + write round trip).
  const m = (s) => s.median;
  const perSave = {
    'read: file read (page cache)': m(diskRead),
    'read: bridge transport (round trip - disk read)': m(bigRead) - m(diskRead),
    'page: JSON.parse': m(parse),
    'page: JSON.stringify': m(stringify),
    'write: disk (temp file, fsync, rename)': m(hostWrite),
    'write: bridge transport (round trip - disk write)': m(bigWrite) - m(hostWrite),
  };
  const modelTotal = 2 * Object.values(perSave).reduce((a, b) => a + b, 0);
  console.log(`\nestimated share of one answer at ${RECORDS.toLocaleString('en')} records (medians; 2 saves x parts):`);
  for (const [label, value] of Object.entries(perSave)) {
    console.log(`  ${label.padEnd(52)} 2 x ${ms(value).padStart(9)} = ${ms(2 * value).padStart(9)}  (${((200 * value) / modelTotal).toFixed(0)} %)`);
  }
  console.log(`  ${'sum of the parts'.padEnd(52)}       ${' '.repeat(9)}   ${ms(modelTotal).padStart(9)}   measured Enter -> both saves: median ${ms(big.total.median)}`);
  console.log(`  (empty document: median ${ms(empty.total.median)}; small read round trip ${ms(m(smallRead))}, small write round trip ${ms(m(smallWrite))})`);
  console.log(`\ngoal: Enter -> both saves under 16 ms at ${RECORDS.toLocaleString('en')} records: ${big.total.median < 16 ? 'met' : 'not met'} (median ${ms(big.total.median)})`);
  console.log(`load average after: ${load()}`);
} finally {
  await app.close();
}
