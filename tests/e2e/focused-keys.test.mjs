// Enter and Space on a control the keyboard reached do what that control does; the card's
// shortcuts are for a focus on the card or the page. The confirm dialog owns the keyboard while
// it is open. After each answer the focus stays where the learner can go on from.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { startLearner } from './pages.mjs';
import { Focus } from './pages/focus.mjs';

async function session(stored) {
  return stored.session('smalltalk', 10);
}

// Tab to `selector` on the turned card, press `keysym`; the card on screen is not answered.
async function pressOn(keys, app, selector, keysym) {
  await keys.tabTo(selector);
  assert.equal(await new Focus(app).focusVisible(), true, `${selector} shows no keyboard focus`);
  await app.pressKey(keysym);
}

test('Enter and Space on each focused control of a turned card do what that control does', async (t) => {
  const { app, trainer, keys, stored, confirm, undo } = await startLearner(t);
  await trainer.study('smalltalk');
  await trainer.flipWithSpace();
  const first = await undo.phrase();
  await pressOn(keys, app, '#controls .control-btn.wrong', 'Return');
  await trainer.waitForProgress(0, 10);
  await trainer.waitForCard();
  let record = await session(stored);
  assert.ok(record.ignore.includes(first) && !record.history.includes(first), 'Enter on "Wrong" did not answer wrong');

  await trainer.flipWithSpace();
  const second = await undo.phrase();
  // The turned card plays its recording: the slow button pauses it, the play button plays it.
  await pressOn(keys, app, '#slow-btn', 'Return');
  await trainer.waitPaused('Enter on the slow button');
  await pressOn(keys, app, '#play-btn', 'space');
  await trainer.waitPlaying(1, 'Space on the play button');
  await pressOn(keys, app, '#flashcard .bookmark-btn', 'Return');
  assert.deepEqual(await stored.customList(), [second], 'Enter on the star did not save the phrase');
  await pressOn(keys, app, '#trainer-content .abort-btn', 'Return');
  await confirm.waitOpen();
  await app.pressKey('Escape');
  await confirm.waitClosed('Escape');
  assert.equal(await undo.phrase(), second, 'a control answered the card');
  assert.equal(await trainer.isFlipped(), true);
  record = await session(stored);
  assert.equal(record.history.includes(second) || record.ignore.includes(second), false, 'a control graded the card');

  await pressOn(keys, app, '#trainer-content .undo-btn', 'Return');
  await trainer.waitForCard();
  assert.equal(await undo.phrase(), first, 'Enter on the undo button did not bring back the answer before');
  assert.deepEqual((await session(stored)).ignore, [], 'the undo left the wrong answer in the session');

  // Space on a focused "Wrong" answers wrong, too.
  await trainer.flipWithSpace();
  await pressOn(keys, app, '#controls .control-btn.wrong', 'space');
  await trainer.waitForCard();
  assert.ok((await session(stored)).ignore.includes(first), 'Space on "Wrong" did not answer wrong');
});

test('after a click on ▶, Enter still answers the card as right', async (t) => {
  const { trainer, stored, undo } = await startLearner(t);
  await trainer.study('smalltalk');
  await trainer.flipWithSpace();
  const phrase = await undo.phrase();
  await trainer.clickPlay();
  await trainer.answerRightWithEnter();
  assert.ok((await session(stored)).history.includes(phrase), 'Enter after a click on ▶ did not answer right');
});

test('the quit and reset dialogs own the keyboard: Enter and Space press their focused button, Escape cancels', async (t) => {
  const { app, trainer, confirm, keys, stored, undo, data, settings } = await startLearner(t);
  await trainer.study('smalltalk');
  await trainer.flipWithSpace();
  const phrase = await undo.phrase();
  for (const keysym of ['Return', 'space', 'Escape']) {
    await app.click('#trainer-content .abort-btn');
    await confirm.waitOpen();
    assert.equal((await new Focus(app).focused()).name.includes('#confirm-cancel'), true);
    await app.pressKey(keysym);
    await confirm.waitClosed(keysym);
    assert.equal(await undo.phrase(), phrase, `${keysym} in the dialog answered the card behind it`);
    assert.equal(await trainer.isFlipped(), true, `${keysym} in the dialog changed the card behind it`);
    assert.deepEqual((await session(stored)).history, [], `${keysym} graded the card behind the dialog`);
  }
  await app.click('#trainer-content .abort-btn');
  await confirm.waitOpen();
  await keys.tabTo('#confirm-ok');
  await app.pressKey('Return');
  await keys.waitForPage('page-decks');
  assert.equal(await stored.session('smalltalk', 10), null, 'Enter on "Confirm" kept the session');

  await app.startOn({ 'user_custom.json': [phrase] });
  await data.open();
  for (const keysym of ['Return', 'space', 'Escape']) {
    await settings.askReset();
    await app.pressKey(keysym);
    await confirm.waitClosed(keysym);
    assert.deepEqual(await stored.customList(), [phrase], `${keysym} on "Cancel" reset the data`);
  }
});

test('the focus after each answer, after the order arrows, after leaving a session and after the overview', async (t) => {
  const { app, trainer, keys, decks, overview, confirm } = await startLearner(t);
  const focus = new Focus(app);
  await trainer.study('smalltalk');
  for (const answer of [() => trainer.answerRightWithEnter(), () => trainer.answerWrongWithOne()]) {
    // Turned with a click: Tab put the focus on a control of the card, where Space is its own.
    await trainer.flipByClick();
    await answer();
    assert.match((await focus.focused()).name, /#flashcard/, 'the new card did not get the focus');
    // The overview gives the focus back to the card.
    await overview.openWithKey();
    await overview.closeWith('Escape');
    assert.match((await focus.focused()).name, /#flashcard/, 'the overview did not give the focus back');
    await app.pressKey('Tab');
    assert.equal((await focus.focused('#flashcard')).inside, true, 'Tab after an answer did not reach the card\'s first control');
  }

  await keys.tabTo('#trainer-content .abort-btn');
  await app.pressKey('Return');
  await confirm.waitOpen();
  await keys.tabTo('#confirm-ok');
  await app.pressKey('Return');
  await keys.waitForPage('page-decks');
  await app.browser.waitUntil(async () => (await focus.focused('.deck-card[data-deck-id="smalltalk"] .deck-title')).inside,
    { timeoutMsg: 'leaving the session did not put the focus on its deck\'s title' });

  const before = await decks.deckIds();
  await keys.tabTo('.deck-card[data-deck-id="smalltalk"] .sort-down');
  await app.pressKey('Return');
  await app.browser.waitUntil(async () => (await decks.deckIds()).join() !== before.join(), { timeoutMsg: '▼ did not move the deck' });
  assert.equal((await focus.focused('.deck-card[data-deck-id="smalltalk"] .sort-down')).inside, true, '▼ lost the focus');
  await app.pressKey('Return');
  await app.browser.waitUntil(async () => (await decks.deckIds()).indexOf('smalltalk') === before.indexOf('smalltalk') + 2,
    { timeoutMsg: 'a second Enter on ▼ did not move the deck again' });
});
