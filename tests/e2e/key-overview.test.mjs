// The key overview: "?" outside a text field shows the keys of the screen on view, Escape closes
// it; the focus moves into it and back, and no key reaches the screen underneath meanwhile.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { startLearner } from './pages.mjs';

const TEXTS = TRANSLATIONS.de;

const described = (state) => state.rows.map(([, does]) => does);

test('key overview on the deck list and on a flip card: opens with "?", closes with Escape, "?" and its button', async (t) => {
  const { app, decks, trainer, overview, header } = await startLearner(t);
  await decks.waitForCards();
  await overview.openWithKey();
  let state = await overview.state();
  assert.equal(state.title, TEXTS['tools.keys.title']);
  assert.equal(state.focusInside, true);
  assert.equal(state.focusName, TEXTS['tools.keys.close']);
  assert.ok(described(state).includes(TEXTS['tools.keys.help']));
  assert.ok(!described(state).includes(TEXTS['tools.keys.flip']), 'the deck list does not turn cards');
  await app.screenshot('key-overview-dark');
  await overview.closeWith('Escape');
  await header.toggleTheme();
  await overview.openWithKey();
  await app.screenshot('key-overview-light');
  await overview.closeWith('question');
  await overview.openWithKey();
  await overview.closeByClick();

  await trainer.study('smalltalk');
  await overview.openWithKey();
  state = await overview.state();
  for (const key of ['tools.keys.flip', 'tools.keys.right', 'tools.keys.wrong']) assert.ok(described(state).includes(TEXTS[key]), key);
  assert.ok(state.rows.some(([keys]) => keys.includes(TEXTS['tools.keys.name_space'])), 'Space is named in German');
  // Keys meant for the card do nothing while the overview is open.
  // (Space would press the focused close button, as on any button.)
  await app.pressKey('Down', '1', 'Tab');
  assert.equal(await trainer.isFlipped(), false, 'the down arrow reached the card under the overview');
  assert.equal((await overview.state()).focusInside, true, 'Tab left the overview');
  await overview.closeWith('Escape');
  await trainer.flipWithSpace();
});

test('key overview in the writing exercise: "?" types into the answer field; outside it opens the overview, and the focus comes back to the field', async (t) => {
  const { app, overview, writing } = await startLearner(t);
  await writing.study('smalltalk');
  await writing.type('?');
  assert.equal(await overview.state(), null, '"?" in the answer field opened the overview');

  // The first accent key has the focus: "?" there is outside a text field.
  await app.pressKey('Tab');
  const before = await overview.focused();
  assert.deepEqual(before.classes, ['accent-key']);
  await overview.openWithKey();
  assert.ok(described(await overview.state()).includes(TEXTS['tools.keys.check']));
  await overview.closeWith('Escape');
  assert.deepEqual(await overview.focused(), before, 'the focus did not go back where it was');
});
