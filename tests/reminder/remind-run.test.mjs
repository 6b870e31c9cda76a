// The reminder's run without a window: `verbolt --remind` against a notification service of the
// test's own on a private session bus, each case with its own data directory.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const HERE = dirname(fileURLToPath(import.meta.url));
const PROGRAM = process.env.VERBOLT_BIN;
const IDENTIFIER = 'com.verbolt.desktop';
const NOW = Math.floor(Date.now() / 1000);
const TODAY = new Date().toISOString().slice(0, 10);
const YESTERDAY = new Date(Date.now() - 86_400_000).toISOString().slice(0, 10);
const TEXTS = { one: '{count} phrase waits', other: '{count} phrases wait', body: 'Keep <going> & on', action: 'Open it' };

function reminderRecord(studiedOn) {
  return JSON.stringify({ time: '19:00', studiedOn, texts: TEXTS });
}

function progress(dueCount, laterCount) {
  const map = {};
  for (let i = 0; i < dueCount; i += 1) map[`due ${i}`] = { lvl: 1, next: NOW - 60 };
  for (let i = 0; i < laterCount; i += 1) map[`later ${i}`] = { lvl: 3, next: NOW + 86_400 };
  return map;
}

/** Runs the reminder once; answers its exit status and the notifications the service saw. */
function remind(t, { record, document, behaviour = 'close' }) {
  const home = mkdtempSync(join(tmpdir(), 'verbolt-remind-'));
  t.after(() => rmSync(home, { recursive: true, force: true }));
  const dataDir = join(home, IDENTIFIER);
  mkdirSync(dataDir, { recursive: true });
  if (record !== undefined) writeFileSync(join(dataDir, 'reminder.json'), record);
  if (document !== undefined) writeFileSync(join(dataDir, 'app_data.json'), document);
  const seen = join(home, 'notifications.jsonl');
  const run = spawnSync('dbus-run-session', ['--', 'bash', join(HERE, 'run-remind.sh'), behaviour, seen], {
    // No display: the program an action starts must not open a window on the runner's.
    env: { ...process.env, XDG_DATA_HOME: home, VERBOLT_BIN: PROGRAM, DISPLAY: '', WAYLAND_DISPLAY: '' },
    encoding: 'utf8',
    timeout: 90_000,
  });
  const notifications = existsSync(seen)
    ? readFileSync(seen, 'utf8').trim().split('\n').filter(Boolean).map((line) => JSON.parse(line))
    : [];
  return { status: run.status, signal: run.signal, stderr: run.stderr, notifications };
}

test('due phrases on a day not yet studied give one notification with the count and the action', (t) => {
  for (const [due, studiedOn] of [[12, YESTERDAY], [1, null]]) {
    const run = remind(t, {
      record: reminderRecord(studiedOn),
      document: JSON.stringify({ word_progress: progress(due - Math.floor(due / 2), 4), word_progress_write: progress(Math.floor(due / 2), 0) }),
    });
    assert.equal(run.status, 0, run.stderr);
    assert.equal(run.notifications.length, 1, run.stderr);
    const [note] = run.notifications;
    assert.equal(note.summary, (due === 1 ? TEXTS.one : TEXTS.other).replace('{count}', String(due)));
    // The body may be read as markup; it reaches the service escaped.
    assert.equal(note.body, 'Keep &lt;going&gt; &amp; on');
    assert.deepEqual(note.actions, ['default', TEXTS.action, 'open', TEXTS.action]);
    assert.equal(note.desktop_entry, IDENTIFIER);
  }
});

test('no notification when nothing is due, the day is studied, or a file is missing or malformed', (t) => {
  const due = JSON.stringify({ word_progress: progress(5, 0) });
  const cases = {
    'nothing due': { record: reminderRecord(YESTERDAY), document: JSON.stringify({ word_progress: progress(0, 7) }) },
    'no progress yet': { record: reminderRecord(null) },
    'studied today': { record: reminderRecord(TODAY), document: due },
    'no reminder file': { document: due },
    'reminder file cut short': { record: reminderRecord(YESTERDAY).slice(0, 30), document: due },
    'reminder file not JSON': { record: '\u0000\u00ff garbage', document: due },
    'reminder time unreadable': { record: reminderRecord(YESTERDAY).replace('19:00', '31:99'), document: due },
    'data document cut short': { record: reminderRecord(YESTERDAY), document: due.slice(0, 25) },
    'progress map not an object': { record: reminderRecord(YESTERDAY), document: '{"word_progress":[1,2]}' },
  };
  for (const [name, files] of Object.entries(cases)) {
    const run = remind(t, files);
    assert.equal(run.signal, null, `${name}: ${run.stderr}`);
    assert.equal(run.status, 0, `${name}: ${run.stderr}`);
    assert.deepEqual(run.notifications, [], name);
  }
});

test('without a notification service the run fails cleanly; an answered action ends it', (t) => {
  const files = { record: reminderRecord(YESTERDAY), document: JSON.stringify({ word_progress: progress(3, 0) }) };
  const absent = remind(t, { ...files, behaviour: 'none' });
  assert.equal(absent.signal, null, absent.stderr);
  assert.equal(absent.status, 1, absent.stderr);
  // The action starts the program (no display here, so its window cannot open): the run
  // itself still ends at once rather than at the bound.
  const started = Date.now();
  const opened = remind(t, { ...files, behaviour: 'open' });
  assert.equal(opened.status, 0, opened.stderr);
  assert.equal(opened.notifications.length, 1);
  assert.ok(Date.now() - started < 60_000);
});
