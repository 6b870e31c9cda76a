#!/usr/bin/env node
// Benchmark of an answer in the real program, in each study mode: the time from
// the answer (Enter on a turned flip card; the "Check" button of a writing or
// listening card)
// to its saves being durable, i.e. the host's answers to every write of
// app_data.json the answer makes (and to the append of its history line, where the build keeps
// a history) (two bridge commands in older builds, one
// request through the interface scheme now: the whole document, or only its
// edits over the page's own last write), when that request left, and the first
// frame that holds what the answer leads to (the next flip card, a writing or
// listening card's result line: what the learner waits for), for data documents of 756 records
// (every shipped phrase studied in both modes) and of 20,000; then 300 answers in
// a row at 756 records, for flat time and memory; then where the time goes for
// the big document.
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVERBOLT_AUTOMATION=ON && cmake --build build/bench
//   VERBOLT_BIN=build/bench/host/verbolt xvfb-run -a dbus-run-session -- node tools/bench-answer.mjs [answers] [loops] [long run] 2>/dev/null
//
// (The host logs a path line per data file access on standard error, hence 2>/dev/null.)
// Figures are printed, never checked: the run on one machine says nothing about another.

import { closeSync, fsyncSync, openSync, readFileSync, readdirSync, renameSync, unlinkSync, writeSync } from 'node:fs';
import { loadavg } from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

import { descendants, launchApp } from '../tests/e2e/harness.mjs';

const ANSWERS = Number(process.argv[2] ?? 50);
const LOOPS = Number(process.argv[3] ?? 30);
const LONG_RUN = Number(process.argv[4] ?? 300);
const RECORDS = 20_000;
const SMALL_RECORDS = 756;
const DATA_FILE = 'app_data.json';
// The trainer ignores a second flip-card answer within 500 ms; each answer, in both modes, comes
// a little later than that after the one before, as no learner types a writing card's answer any
// faster. (A writing card answered at once has its save share the machine with the sound effect
// of the answer before, which no learner's does.)
const GUARD_WAIT_MS = 550;

// The same shape of records as tools/bench-deck-list.mjs.
// Half the records in each mode's map.
function bigDocument(records) {
  const flash = {};
  const write = {};
  for (let i = 0; i < records; i += 1) (i % 2 ? write : flash)[`frase número ${i}`] = { lvl: i % 7, next: 1_700_000_000 + i };
  return { word_progress: flash, word_progress_write: write };
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return {
    min: sorted[0], median: sorted[Math.floor(sorted.length / 2)],
    p95: sorted[Math.min(sorted.length - 1, Math.ceil(sorted.length * 0.95) - 1)], max: sorted.at(-1),
  };
}

const ms = (value) => `${value.toFixed(2)} ms`;

function line(label, values) {
  const s = summary(values);
  console.log(`  ${label.padEnd(46)} median ${ms(s.median).padStart(10)}   p95 ${ms(s.p95).padStart(10)}   min ${ms(s.min).padStart(10)}   max ${ms(s.max).padStart(10)}`);
  return s;
}

async function invokeOk(app, command, args) {
  const answer = await app.invoke(command, args);
  if (!answer.ok) throw new Error(`${command}: ${answer.error}`);
  return answer.value;
}

// Inside the page: waits for the next card of `mode`, readies it (turns the flip
// card; types a wrong answer into the writing or listening card), waits until GUARD_WAIT_MS after the last answer,
// answers and times until the host has answered every write of the data document
// that the answer makes (`writes`), through the bridge or the scheme. A writing or
// listening card is then left with its "Next word" button.
function answerOnce(browser, mode, writes, guardMs) {
  return browser.executeAsync(async (studyMode, expectedWrites, guard, file, done) => {
    // The listening card takes its answer as the writing card does.
    const typed = studyMode !== 'flash';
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
    const pageFetch = window.fetch;
    const restore = () => { handler.postMessage = post; window.fetch = pageFetch; };
    try {
      const card = () => document.querySelector('#trainer-content #flashcard');
      if (typed) {
        const next = document.querySelector('#trainer-content .write-next');
        if (next) next.click();
        await until(() => card() && card() !== window.__benchCard
          && document.querySelector('#write-input:not([disabled])'), 'the next writing card');
        // As a learner meets it: the field has taken the focus (and been drawn so) before
        // anything could be typed into it.
        await until(() => document.activeElement?.id === 'write-input', 'the focused field');
        await frame();
        document.querySelector('#write-input').value = 'resposta errada';
      } else {
        await until(() => card() && card() !== window.__benchCard
          && card().querySelector('.card-back.hidden'), 'the next card');
        document.body.dispatchEvent(new KeyboardEvent('keydown', { key: ' ', code: 'Space', bubbles: true, cancelable: true }));
        const controls = () => document.querySelector('#trainer-content #controls');
        await until(() => controls() && !controls().classList.contains('hidden'), 'the answer buttons');
      }
      const wait = (window.__benchAnsweredAt ?? 0) + guard - Date.now();
      if (wait > 0) await sleep(wait);
      await frame(); // start on a fresh frame, not inside the drawing one

      let finished = 0;
      let sentAt = null;
      let allSaved;
      const saved = new Promise((resolve, reject) => { allSaved = { resolve, reject }; });
      const track = (answer) => {
        Promise.resolve(answer).then(
          (value) => {
            if (value instanceof Response && !value.ok) allSaved.reject(new Error(`status ${value.status}`));
            else if (++finished === expectedWrites) allSaved.resolve(performance.now());
          },
          (error) => allSaved.reject(error),
        );
        return answer;
      };
      handler.postMessage = function loggingPost(message) {
        const answer = post.call(this, message);
        const write = message?.command === 'write_data_file' && message?.args?.filename === file;
        // The answer's history line, flushed, is one of its saves too.
        const historyLine = message?.command === 'append_history' && message?.args?.file === 'history.jsonl';
        return write || historyLine ? track(answer) : answer;
      };
      window.fetch = function loggingFetch(address, init) {
        const answer = pageFetch.call(this, address, init);
        const writing = init?.method === 'PUT' || init?.method === 'PATCH';
        if (!writing || !String(address).endsWith(`/${file}`)) return answer;
        sentAt ??= performance.now();
        return track(answer);
      };
      window.__benchCard = card();
      window.__benchAnsweredAt = Date.now();
      const start = performance.now();
      if (typed) {
        document.querySelector('#trainer-content .write-submit').click();
      } else {
        const enter = new KeyboardEvent('keydown', { key: 'Enter', code: 'Enter', bubbles: true, cancelable: true });
        document.body.dispatchEvent(enter);
        if (!enter.defaultPrevented) throw new Error('the trainer did not take the Enter key');
      }
      const timeout = sleep(20_000).then(() => { throw new Error('the saves did not finish'); });
      const end = await Promise.race([saved, timeout]);
      restore();
      // The first animation frame that holds what the answer leads to (a writing card's result
      // line, the next flip card) is the frame that draws it.
      if (typed) await until(() => document.querySelector('#trainer-content .write-result.write-wrong'), 'the result');
      else await until(() => card() !== window.__benchCard, 'the next card');
      const drawn = performance.now() - start;
      if (typed) await until(() => document.querySelector('#trainer-content .write-next'), 'the next word button');
      done({ total: end - start, sent: sentAt - start, drawn });
    } catch (error) {
      restore();
      // Not "error": WebdriverIO would take that member for a failure of the command itself.
      done({ failure: String(error?.stack ?? error) });
    }
  }, mode, writes, guardMs, DATA_FILE);
}

// Writes per answer of the build under test: one where the store has its combined save, and
// the history's line where it keeps one.
function writesPerAnswer(browser) {
  return browser.executeAsync(async (done) => {
    const store = await verboltTestImport('store/store.js');
    // The history starts beside the first screen; given a few seconds to.
    const history = await verboltTestImport('history-log.js').then(async (log) => {
      for (let waited = 0; !log.historyComputer() && waited < 5000; waited += 50) await new Promise((resolve) => setTimeout(resolve, 50));
      return log.historyComputer() ? 1 : 0;
    }, () => 0);
    done(('saveAnswer' in store ? 1 : 2) + history);
  });
}

async function openTrainer(app, mode, stamp) {
  await app.browser.execute((m, t) => { location.hash = `#trainer?deck=smalltalk&limit=50&mode=${m}&t=${t}`; }, mode, stamp);
  await app.browser.waitUntil(
    () => app.browser.execute(() => Boolean(document.querySelector('#trainer-content #flashcard'))),
    { timeout: 30_000, timeoutMsg: 'the trainer drew no card' },
  );
}

// Resident memory of the program and its web processes, in MiB.
async function programMemory(app) {
  let total = 0;
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    let environ = '';
    try { environ = readFileSync(`/proc/${pid}/environ`, 'latin1'); } catch { continue; }
    if (!environ.includes(`XDG_DATA_HOME=${app.dataHome}\0`) || !readFileSync(`/proc/${pid}/cmdline`, 'latin1').includes('verbolt')) continue;
    for (const member of [Number(pid), ...(await descendants(Number(pid)))]) {
      try {
        total += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${member}/status`, 'latin1'))?.[1] ?? 0);
      } catch { /* ended meanwhile */ }
    }
    break;
  }
  return total / 1024;
}

async function answers(app, mode, writes, count) {
  const totals = [];
  const sent = [];
  const drawn = [];
  for (let i = 0; i < count; i += 1) {
    const result = await answerOnce(app.browser, mode, writes, GUARD_WAIT_MS);
    if (result.failure) throw new Error(`answer ${i + 1}: ${result.failure}`);
    totals.push(result.total);
    sent.push(result.sent);
    drawn.push(result.drawn);
  }
  return { totals, sent, drawn };
}

const MODE_NAMES = { flash: 'flip card', write: 'writing', listen: 'listening' };
let stamp = 0;
async function scenario(app, name, contents, mode, writes) {
  await invokeOk(app, 'write_data_file', { filename: DATA_FILE, contents });
  stamp += 1;
  await openTrainer(app, mode, stamp);
  const { totals, sent, drawn } = await answers(app, mode, writes, ANSWERS);
  console.log(`\n${name}, ${MODE_NAMES[mode]}: ${ANSWERS} answers`);
  const total = line('answer -> its saves durable', totals);
  line('  of which answer -> the write sent', sent);
  line(`answer -> ${mode === 'flash' ? 'the next card' : 'its result'} drawn`, drawn);
  return total;
}

// 300 answers in a row, in rounds of 25 (a session of 50 would end meanwhile: each
// round starts a new one): times and memory of each round, to see that neither grows.
const ROUND = 25;
async function longRun(app, contents, writes) {
  await invokeOk(app, 'write_data_file', { filename: DATA_FILE, contents });
  console.log(`\n${LONG_RUN} flip-card answers in a row at ${SMALL_RECORDS} records (each round of ${ROUND}: median time, memory of program + web processes):`);
  for (let done = 0; done < LONG_RUN; done += ROUND) {
    await app.browser.executeAsync((finish) => {
      verboltTestImport('store/store.js').then((store) => store.clearSession('smalltalk', 50, 'flash')).then(() => finish(), () => finish());
    });
    stamp += 1;
    await openTrainer(app, 'flash', stamp);
    const { totals } = await answers(app, 'flash', writes, ROUND);
    const s = summary(totals);
    console.log(`  answers ${String(done + 1).padStart(3)}-${String(done + ROUND).padStart(3)}: median ${ms(s.median).padStart(9)}   p95 ${ms(s.p95).padStart(9)}   memory ${(await programMemory(app)).toFixed(0)} MiB`);
  }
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

// Inside the page: what a write over the page's own last write computes, the document's members
// as JSON text and the edits of one changed record (store/document-edits.js).
function pageEdits(browser, loops, file) {
  return browser.executeAsync(async (count, name, done) => {
    const { documentEdits, documentMembers, memberBytes } = await verboltTestImport('store/files/document-edits.js');
    const document = JSON.parse(await window.verboltHost.invoke('read_data_file', { filename: name }));
    const keys = Object.keys(document.word_progress);
    let before = documentMembers(document);
    before.bytes = memberBytes(before);
    const members = [];
    const edits = [];
    for (let i = 0; i < count; i += 1) {
      document.word_progress[keys[Math.floor(keys.length / 2) + i]] = { lvl: 6, next: i };
      let t = performance.now();
      const after = documentMembers(document);
      members.push(performance.now() - t);
      t = performance.now();
      const changed = documentEdits(before, after);
      edits.push(performance.now() - t);
      before = { ...after, bytes: changed.bytes };
    }
    done({ members, edits });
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
// trainer or sound: saveAnswer where the store has it, else saveWordProgress then saveSession.
function storeSaves(browser, loops) {
  return browser.executeAsync(async (count, done) => {
    try {
      const { saveAnswer, saveWordProgress, saveSession } = await verboltTestImport('store/store.js');
      const times = [];
      const record = { cardIds: ['Como está?'], history: [], ignore: [] };
      for (let i = 0; i < count; i += 1) {
        const t = performance.now();
        if (saveAnswer) {
          await saveAnswer('Como está?', 1, Math.floor(Date.now() / 1000) + 60, 'flash', { deckId: 'smalltalk', limit: 50, record });
        } else {
          await saveWordProgress('Como está?', 1, Math.floor(Date.now() / 1000) + 60, 'flash');
          await saveSession('smalltalk', 50, record, 'flash');
        }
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

  const writes = await writesPerAnswer(app.browser);
  console.log(`saves per answer in this build (writes of ${DATA_FILE}, history lines): ${writes}`);
  const smallText = JSON.stringify(bigDocument(SMALL_RECORDS));
  const bigText = JSON.stringify(bigDocument(RECORDS));
  const results = {};
  // Every phrase of smalltalk has a recording, so the listening session is as long as the others.
  for (const mode of ['flash', 'write', 'listen']) {
    results[`${mode} ${SMALL_RECORDS}`] = await scenario(app, `${SMALL_RECORDS} records (${(Buffer.byteLength(smallText) / 1024).toFixed(0)} KiB)`, smallText, mode, writes);
    results[`${mode} ${RECORDS}`] = await scenario(app, `${RECORDS.toLocaleString('en')} records (${(Buffer.byteLength(bigText) / 1024).toFixed(0)} KiB)`, bigText, mode, writes);
  }
  if (LONG_RUN > 0) await longRun(app, smallText, writes);
  await invokeOk(app, 'write_data_file', { filename: DATA_FILE, contents: bigText });

  // Breakdown for the big document, each part measured on its own.
  const stored = bigText;
  const storedBytes = Buffer.byteLength(stored);
  console.log(`\nbreakdown for ${RECORDS.toLocaleString('en')} records (document of ${(storedBytes / 1024).toFixed(0)} KiB, ${stored.length} characters), ${LOOPS} runs each:`);
  console.log(' page (JavaScriptCore):');
  const json = await pageJson(app.browser, LOOPS, DATA_FILE);
  line('JSON.parse of the document', json.parse);
  line('JSON.stringify of the document', json.stringify);
  const edits = await pageEdits(app.browser, LOOPS, DATA_FILE);
  line('its members as JSON text, one by one', edits.members);
  line('the edits of one changed record against them', edits.edits);
  const direct = await storeSaves(app.browser, LOOPS);
  if (direct.failure) throw new Error(`store saves: ${direct.failure}`);
  line(`the answer's saves through the store, no trainer`, direct.times);

  console.log(' bridge round trips (page -> host -> page, one at a time):');
  await bridge(app, 'get_app_version (no data, main thread)', 'get_app_version', {});
  const tinyText = JSON.stringify({ word_progress: { a: { lvl: 1, next: 1 } } });
  await invokeOk(app, 'write_data_file', { filename: 'bench_small.json', contents: tinyText });
  await bridge(app, `read_data_file ${tinyText.length} B`, 'read_data_file', { filename: 'bench_small.json' });
  await bridge(app, `read_data_file ${(storedBytes / 1024).toFixed(0)} KiB`, 'read_data_file', { filename: DATA_FILE });
  await bridge(app, `write_data_file ${tinyText.length} B`, 'write_data_file', { filename: 'bench_small.json', contents: tinyText });
  await bridge(app, `write_data_file ${(storedBytes / 1024).toFixed(0)} KiB (same text back)`, 'write_data_file', { filename: DATA_FILE, contents: stored });

  console.log(' disk, same directory, without the host (Node, same system calls as its write):');
  const replicaBig = replicaWrite(app.dataDir, stored, LOOPS);
  line(`temp+write+fsync+rename+dir fsync ${(storedBytes / 1024).toFixed(0)} KiB`, replicaBig.whole);
  line(`  of which fsync of the ${(storedBytes / 1024).toFixed(0)} KiB file`, replicaBig.fsyncs);
  const replicaSmall = replicaWrite(app.dataDir, tinyText, LOOPS);
  line(`temp+write+fsync+rename+dir fsync ${tinyText.length} B`, replicaSmall.whole);
  line(`  of which fsync of the ${tinyText.length} B file`, replicaSmall.fsyncs);
  line(`read of the ${(storedBytes / 1024).toFixed(0)} KiB file`, readTimes(path.join(app.dataDir, DATA_FILE), LOOPS));

  console.log('\nsummary (median / p95):');
  for (const [key, value] of Object.entries(results)) console.log(`  ${key.padEnd(12)} ${ms(value.median).padStart(10)} / ${ms(value.p95).padStart(10)}`);
  console.log(`load average after: ${load()}`);
} finally {
  await app.close();
}
