// The daily reminder on the settings screen of the real program: off at first; turned on, its
// timer and service are written, pass `systemd-analyze verify` and run in a real systemd user
// manager of the test's own; a new time reaches the timer; turned off or after a reset of all
// data they are gone. Without a user manager the screen says the reminder works only while the
// program is open. Real clicks and keys through the page objects.

import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { ConfirmDialog, startLearner } from './pages.mjs';
import { DailyReminder } from './pages/daily-reminder.mjs';
import { startUserManager, userManagerUnavailable } from './user-systemd.mjs';

const TIMER = 'verbolt-reminder.timer';
const SERVICE = 'verbolt-reminder.service';
const unavailable = userManagerUnavailable();

async function withManager(t) {
  const manager = await startUserManager();
  t.after(() => manager.stop());
  const learner = await startLearner(t, { env: manager.env });
  await learner.settings.open();
  return { ...learner, manager, reminder: new DailyReminder(learner.app) };
}

function timerState(manager) {
  const show = manager.systemctl('show', TIMER, '-p', 'UnitFileState', '-p', 'ActiveState', '-p', 'TimersCalendar');
  return Object.fromEntries(show.stdout.trim().split('\n').map((line) => {
    const at = line.indexOf('=');
    return [line.slice(0, at), line.slice(at + 1)];
  }));
}

test('the switch installs the timer in the user\'s systemd, a new time reaches it, and off removes it', { skip: unavailable ?? false }, async (t) => {
  const { reminder, manager } = await withManager(t);
  const first = await reminder.shown();
  assert.equal(first.on, false, 'the reminder is off until chosen');
  assert.equal(first.label, TRANSLATIONS.de['tools.reminder.title']);
  assert.equal(first.timeLabel, TRANSLATIONS.de['tools.reminder.time']);
  assert.equal(existsSync(path.join(manager.unitDir, TIMER)), false);

  const on = await reminder.toggle('timer');
  assert.equal(on.on, true);
  assert.equal(on.status, '', 'nothing to explain while the timer carries the reminder');
  const files = [TIMER, SERVICE].map((name) => path.join(manager.unitDir, name));
  const verified = manager.analyze('verify', ...files);
  assert.equal(verified.status, 0, verified.stderr);
  let state = timerState(manager);
  assert.equal(state.UnitFileState, 'enabled');
  assert.equal(state.ActiveState, 'active');
  assert.match(state.TimersCalendar, new RegExp(`OnCalendar=\\*-\\*-\\* ${on.time}:00`));
  // The service runs this very program to remind.
  assert.match(readFileSync(files[1], 'utf8'), new RegExp(`ExecStart="${process.env.VERBOLT_BIN.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}" --remind`));

  const later = await reminder.stepHourUp(1, 'timer');
  assert.notEqual(later.time, on.time);
  state = timerState(manager);
  assert.match(state.TimersCalendar, new RegExp(`OnCalendar=\\*-\\*-\\* ${later.time}:00`));
  assert.equal(state.ActiveState, 'active');

  const off = await reminder.toggleByKeyboard('off');
  assert.equal(off.on, false);
  for (const file of files) assert.equal(existsSync(file), false, file);
  state = timerState(manager);
  assert.notEqual(state.UnitFileState, 'enabled');
  assert.notEqual(state.ActiveState, 'active');
});

test('a reset of all data removes the timer with the settings', { skip: unavailable ?? false }, async (t) => {
  const { app, reminder, manager, settings } = await withManager(t);
  await reminder.toggle('timer');
  assert.ok(existsSync(path.join(manager.unitDir, TIMER)));
  await settings.askReset();
  await new ConfirmDialog(app).confirm();
  await app.browser.waitUntil(() => !existsSync(path.join(manager.unitDir, TIMER)), {
    timeoutMsg: 'the timer outlived the reset',
  });
  assert.equal(existsSync(path.join(manager.unitDir, SERVICE)), false);
  assert.notEqual(timerState(manager).UnitFileState, 'enabled');
  assert.equal(existsSync(path.join(app.dataDir, 'reminder.json')), false);
});

test('without a systemd user session the screen says the reminder works only while the program is open', async (t) => {
  // A runtime directory without a manager's socket, on a session bus without a manager.
  const runtimeDir = await mkdtemp(path.join(tmpdir(), 'verbolt-runtime-'));
  t.after(() => rm(runtimeDir, { recursive: true, force: true }));
  const { app, settings, trainer } = await startLearner(t, { env: { XDG_RUNTIME_DIR: runtimeDir } });
  await settings.open();
  const reminder = new DailyReminder(app);
  const on = await reminder.toggle('window');
  assert.equal(on.status, TRANSLATIONS.de['tools.reminder.no_systemd']);
  // The reminder's file is there for the run the window starts at the time.
  const recordFile = path.join(app.dataDir, 'reminder.json');
  const record = JSON.parse(readFileSync(recordFile, 'utf8'));
  assert.equal(record.time, on.time);
  assert.equal(record.studiedOn, null, 'nothing studied yet');
  assert.equal(record.texts.action, TRANSLATIONS.de['tools.reminder.open']);

  // The day's first graded answer reaches the file, so the run of that day stays quiet.
  await settings.back();
  await trainer.study('smalltalk');
  await trainer.flipAndAnswerRight();
  const today = new Date().toISOString().slice(0, 10);
  await app.browser.waitUntil(() => JSON.parse(readFileSync(recordFile, 'utf8')).studiedOn === today, {
    timeoutMsg: 'the day of the answer did not reach the reminder\'s file',
  });
});
