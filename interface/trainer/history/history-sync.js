// The history at work: started with the program, replayed into the stored progress at every
// start (which also puts right a state write cut short after its history line), and, with a
// sync folder, this computer's history copied there and the other computers' merged in at
// start, when the window gets the focus and when one of their files changes.

import {
  MERGED_FILE, appendHistoryFile, compactHistory, historyComputer, historySequence, onHistoryAppended,
  readHistoryFile, startHistory,
} from '../../store/history/history-log.js';
import { HISTORY_FILE, historyLine, parseHistoryText } from '../../store/history/history-lines.js';
import { loadSyncFolder, saveSyncFolder } from '../../store/history/sync-folder-setting.js';
import { computerOfSyncFile } from '../../store/history/sync-file-names.js';
import { loadProgressState, storeReplayedState } from '../../store/store.js';
import { recordEvent } from '../../store/history/history-record.js';
import { dailyCounts } from './history-daily.js';
import { replayHistory, snapshotContent } from './history-merge.js';

// Own lines after which the history is compacted at the next start.
export const COMPACT_AFTER_LINES = 2000;

const status = {
  folder: null,
  // When the other computers' files were last read and merged (ms), and how many computers.
  mergedAt: null,
  computers: 0,
  // What went wrong with the folder ("missing", "read-only", "full", ...), or null.
  problem: null,
  // Lines of the other computers' files that were refused: { file, line, reason }.
  refused: [],
  // Whether this computer's file in the folder holds all of its history.
  published: false,
};
const statusListeners = new Set();
const mergedListeners = new Set();
let started = false;
let merging = Promise.resolve();
let watching = null;

/** A copy of where syncing stands (see `status` above). */
export function syncStatus() {
  return structuredClone(status);
}

/** Runs `listener(syncStatus())` whenever it changes. */
export function onSyncStatus(listener) {
  statusListeners.add(listener);
  return () => statusListeners.delete(listener);
}

/** Runs `listener()` after each merge that changed the stored progress. */
export function onProgressMerged(listener) {
  mergedListeners.add(listener);
}

function tell() {
  for (const listener of statusListeners) listener(syncStatus());
}

function host(command, args) {
  return globalThis.verboltHost.invoke(command, args);
}

// The events of the others' files in the folder, with what was refused; null when the folder
// could not be read (status.problem says why).
async function readFolder(computer) {
  const answer = await host('read_sync_histories', { folder: status.folder, computer });
  if (!answer.ok) {
    status.problem = answer.problem;
    return null;
  }
  const events = [];
  const refused = [];
  for (const file of answer.files) {
    const owner = computerOfSyncFile(file.name);
    if (!owner || owner === computer) continue;
    if (file.problem) {
      refused.push({ file: file.name, line: 0, reason: file.problem });
      continue;
    }
    const parsed = parseHistoryText(file.text, { computer: owner });
    events.push(...parsed.events);
    for (const { line, reason } of parsed.refused) refused.push({ file: file.name, line, reason });
  }
  status.refused = refused;
  for (const { file, line, reason } of refused) console.warn(`[history] ${file}, line ${line}: refused (${reason})`);
  return events;
}

// Brings this computer's file in the folder up to its history.
async function publish(computer) {
  if (!status.folder) return;
  const answer = await host('publish_history', { folder: status.folder, computer });
  status.published = answer.ok;
  if (!answer.ok) status.problem = answer.problem;
}

// Changes recorded while a merge reads and replays make its replay stale: it starts again.
const MERGE_TRIES = 5;

async function mergeOnce(atStart = false) {
  for (let tries = 1; ; tries += 1) {
    const merged = await mergeAtSequence(historySequence(), atStart);
    if (merged.stored !== 'stale' || tries === MERGE_TRIES) return merged;
  }
}

// The same progress, whatever order the maps' members are in.
function canonical(value) {
  if (Array.isArray(value)) return value.map(canonical);
  if (value === null || typeof value !== 'object') return value;
  return Object.fromEntries(Object.keys(value).sort().map((key) => [key, canonical(value[key])]));
}

function sameState(a, b) {
  return JSON.stringify(canonical({ ...a, words: null })) === JSON.stringify(canonical({ ...b, words: null }))
    && JSON.stringify(a.words) === JSON.stringify(b.words);
}

// At start, with no other computer's events, what this computer's history replays to is only
// stored when the stored state is the history's but for its last event: a kill between the
// history's write and the state's. A stored state that differs otherwise was changed outside
// the history (an older program, an edit of the file): it wins, and a snapshot of it starts the
// history again from there. Answers whether the replayed progress is to be stored.
async function putRightAtStart(own, replayed, sequence) {
  const stored = await loadProgressState();
  if (sameState(stored, replayed)) return false;
  const last = own.reduce((latest, event) => (event.s > latest.s ? event : latest));
  if (last.e !== 'snapshot' && sameState(stored, replayHistory(own.filter((event) => event !== last)))) return true;
  if (historySequence() === sequence) {
    const previous = own.filter((event) => event.e === 'snapshot').at(-1);
    const daily = dailyCounts(previous?.daily, own.filter((event) => event.s > (previous?.s ?? 0)), historyComputer(), Date.now());
    await recordEvent({ e: 'snapshot', ...stored, daily });
  }
  return false;
}

async function mergeAtSequence(sequence, atStart) {
  const computer = historyComputer();
  if (!computer) return null;
  const [ownText, mergedText] = await Promise.all([readHistoryFile(HISTORY_FILE), readHistoryFile(MERGED_FILE)]);
  const own = parseHistoryText(ownText, { computer }).events;
  const merged = parseHistoryText(mergedText).events.filter((event) => event.c !== computer);
  const known = new Set(merged.map((event) => `${event.c}:${event.s}`));
  if (status.folder) {
    status.problem = null;
    const fromFolder = await readFolder(computer);
    if (fromFolder) {
      const fresh = [];
      for (const event of fromFolder) {
        const id = `${event.c}:${event.s}`;
        if (!known.has(id)) {
          known.add(id);
          fresh.push(event);
        }
      }
      // Kept before they count: a file that is later replaced by an older copy takes nothing back.
      if (fresh.length) await appendHistoryFile(MERGED_FILE, fresh.map(historyLine).join(''));
      merged.push(...fresh);
      status.mergedAt = Date.now();
    }
    await publish(computer);
  }
  status.computers = new Set(merged.map((event) => event.c)).size;
  const replayed = replayHistory([...own, ...merged]);
  if (atStart && !merged.length && !(await putRightAtStart(own, replayed, sequence))) {
    tell();
    return { own, merged, stored: false, sequence };
  }
  const stored = await storeReplayedState(replayed, () => historySequence() === sequence);
  tell();
  if (stored === true) for (const listener of mergedListeners) listener();
  return { own, merged, stored, sequence };
}

/**
 * Merges every computer's history into the stored progress now (one merge at a time). Answers
 * { own, merged, stored } (stored: whether the stored progress changed), or null without a history.
 */
export function mergeHistories() {
  return inMergeTurn(() => mergeOnce());
}

// Merges and compaction read and write the same files: one at a time.
function inMergeTurn(task) {
  const run = merging.then(task);
  merging = run.catch((error) => console.error('[history] merge failed:', error));
  return run;
}

// A snapshot in place of this computer's lines once they are many; what it stands for of the
// others' is dropped from the merged file too.
async function compactIfLong({ own, merged, sequence }) {
  if (own.length <= COMPACT_AFTER_LINES) return;
  const computer = historyComputer();
  const events = [...own, ...merged];
  const previous = own.filter((event) => event.e === 'snapshot').at(-1);
  const { progress, words, order, seen } = snapshotContent(events);
  const daily = dailyCounts(previous?.daily, own.filter((event) => event.s > (previous?.s ?? 0)), computer, Date.now());
  if (!(await compactHistory({ progress, words, order, daily, seen }, sequence))) return;
  const left = merged.filter((event) => event.s > (seen[event.c] ?? 0));
  await globalThis.verboltHost.invoke('write_data_file', { filename: MERGED_FILE, contents: left.map(historyLine).join('') });
}

function watchFolder() {
  watching?.stop();
  watching = null;
  if (!status.folder) return;
  let stopped = false;
  const channel = globalThis.verboltHost.invoke('watch_sync_folder', { folder: status.folder, computer: historyComputer() }, () => {
    if (!stopped) mergeHistories();
  });
  channel.catch(() => {});
  watching = {
    stop() {
      stopped = true;
      globalThis.verboltHost.invoke('stop_watching_sync_folder', {}).catch(() => {});
    },
  };
}

let publishing = null;
let publishAgain = false;
// After each line this computer appends, its file in the folder catches up (one copy at a time;
// lines that come meanwhile go with the next).
function publishSoon() {
  if (!status.folder) return;
  if (publishing) {
    publishAgain = true;
    return;
  }
  publishing = publish(historyComputer())
    .catch((error) => console.error('[history] publishing failed:', error))
    .finally(() => {
      publishing = null;
      tell();
      if (publishAgain) {
        publishAgain = false;
        publishSoon();
      }
    });
}

/**
 * Starts the history with the program: this computer's id, a first snapshot for data without
 * a history, the replay into the stored progress, compaction, and syncing when a folder is set.
 */
export async function startHistorySync() {
  if (typeof globalThis.verboltHost?.invoke !== 'function' || started) return;
  started = true;
  if (!(await startHistory(loadProgressState))) return;
  status.folder = await loadSyncFolder();
  const seen = await inMergeTurn(() => mergeOnce(true));
  if (seen) await inMergeTurn(() => compactIfLong(seen));
  onHistoryAppended(publishSoon);
  watchFolder();
}

/** Sets the sync folder (null: stop syncing) and merges with it at once. */
export async function setSyncFolder(folder) {
  await saveSyncFolder(folder);
  status.folder = folder;
  status.mergedAt = null;
  status.problem = null;
  status.refused = [];
  status.published = false;
  if (!folder) status.computers = 0;
  watchFolder();
  tell();
  if (folder) await mergeHistories();
}

/** Asks the learner for the sync folder in the system's dialog; answers the folder or null. */
export async function chooseSyncFolder() {
  const answer = await host('choose_sync_folder', {});
  return answer.chosen ? answer.folder : null;
}

