// Shift+Tab pressed as a physical keyboard sends it (Shift_L down, Tab, Shift_L up), several
// times in a row, in every window that keeps the focus inside it, and through a header menu.

import assert from 'node:assert/strict';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { startLearner } from './pages.mjs';
import { Focus } from './pages/focus.mjs';

const PRESSES = 5;

// Every press keeps the focus inside `within`, and the focus goes round its `controls` backwards.
function assertGoesRoundBackwards(trail, within, controls, start) {
  for (const [index, step] of trail.entries()) assert.ok(step.inside, `press ${index + 1} left ${within}: ${step.name}`);
  if (controls < 2) {
    assert.equal(new Set(trail.map((step) => step.name)).size, 1, 'the one control lost the focus');
    return;
  }
  const names = [start, ...trail].map((step) => step.name);
  for (let index = controls; index < names.length; index += 1) {
    assert.equal(names[index], names[index - controls], `Shift+Tab did not go round the ${controls} controls: ${names.join(' | ')}`);
  }
  assert.equal(new Set(names.slice(0, controls)).size, controls, `Shift+Tab skipped a control: ${names.join(' | ')}`);
}

async function assertTrapHolds(focus, within, controls) {
  const start = await focus.focused(within);
  assert.ok(start.inside, `the focus was not in ${within} when it opened: ${start.name}`);
  assertGoesRoundBackwards(await focus.shiftTabTrail(PRESSES, within), within, controls, start);
}

test('Shift+Tab stays inside the quit dialog, the conjugation window and the key overview of a session', async (t) => {
  const { app, trainer, confirm, overview } = await startLearner(t);
  const focus = new Focus(app);
  await trainer.study('smalltalk');
  await trainer.flipWithSpace();
  await app.click('#trainer-content .abort-btn');
  await confirm.waitOpen();
  await assertTrapHolds(focus, '#confirm-overlay', 2);
  await app.pressKey('Escape');
  await confirm.waitClosed('Escape');

  await trainer.answerUntilMarkedVerb();
  await trainer.clickVerb();
  await assertTrapHolds(focus, '.verb-popup-overlay', 1);
  await trainer.closePopupWithEscape();

  await overview.openWithKey();
  await assertTrapHolds(focus, '#key-overview', 1);
  await overview.closeWith('Escape');
});

test('Shift+Tab stays inside the deck description and steps back through a header menu', async (t) => {
  const { app, decks, keys, header } = await startLearner(t);
  const focus = new Focus(app);
  await decks.waitForCards();
  await decks.openInfo('love');
  await assertTrapHolds(focus, '.deck-info-popup', 1);
  await decks.closeInfoWithEscape();

  // The language menu opens for the keyboard focus; from its last entry the focus goes back
  // entry by entry to its button, and the menu stays open all the way.
  await keys.tabTo('#lang-menu [data-lang="it"]');
  const trail = await focus.shiftTabTrail(4, '.lang-dropdown');
  assert.deepEqual(trail.map((step) => step.inside), [true, true, true, true]);
  assert.match(trail.at(-1).name, /#lang-trigger/);
  assert.equal(new Set(trail.map((step) => step.name)).size, 4, 'a Shift+Tab skipped or repeated an entry');
  assert.equal(await header.menuShown('lang-menu'), true, 'the menu closed on the way back');
});

test('Shift+Tab stays inside the reset and the import dialogs of the settings', async (t) => {
  const dir = await mkdtemp(path.join(tmpdir(), 'verbolt-chooser-'));
  t.after(() => rm(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'progress.json');
  await writeFile(file, JSON.stringify({ format: 'verbolt-progress', version: 1, files: { 'app_data.json': {}, 'user_custom.json': [] } }));
  const { app, settings, data, confirm } = await startLearner(t, { env: { VERBOLT_TEST_CHOOSER_FILE: file } });
  const focus = new Focus(app);
  await data.open();
  await settings.askReset();
  await assertTrapHolds(focus, '#confirm-overlay', 2);
  await app.pressKey('Escape');
  await confirm.waitClosed('Escape');

  assert.notEqual(await data.startImport(), null, 'the import asked nothing');
  await assertTrapHolds(focus, '#confirm-overlay', 2);
  await app.pressKey('Escape');
  await confirm.waitClosed('Escape');
});

test('Tab past the page\'s last control and Shift+Tab before its first go round the page, with no empty stop', async (t) => {
  const { app, decks, keys } = await startLearner(t);
  const focus = new Focus(app);
  await decks.waitForCards();
  await keys.tabTo('.app-footer a:last-of-type');
  await app.pressKey('Tab');
  assert.match((await focus.focused()).name, /^a\.logo/, 'Tab after the footer did not come round to the logo');
  const [back] = await focus.shiftTabTrail(1);
  assert.match(back.name, /^a/, `Shift+Tab from the logo went to ${back.name}`);
  assert.equal((await focus.focused('.app-footer')).inside, true, 'Shift+Tab from the logo did not go to the footer');
});
