// The accent keys under the writing exercise's answer field, with the real pointer and keyboard:
// letters go in at the caret, the focus stays in the field, and a learner without Portuguese
// keys can type a right answer.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { fillIn } from '../../interface/ui/i18n.js';
import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { launchApp } from './harness.mjs';
import { AccentKeys, DeckList, Header, Stored, Writing } from './pages.mjs';

// The program starts in German.
const TEXTS = TRANSLATIONS.de;
const PORTUGUESE_LETTERS = ['á', 'à', 'â', 'ã', 'ç', 'é', 'ê', 'í', 'ó', 'ô', 'õ', 'ú'];

async function writingSession(t) {
  const app = await launchApp();
  t.after(() => app.close());
  const screens = { app, decks: new DeckList(app), writing: new Writing(app), accents: new AccentKeys(app), header: new Header(app), stored: new Stored(app) };
  await screens.writing.study('smalltalk', 'All');
  return screens;
}

test('accent keys: every Portuguese letter, named in German; a letter goes in at the caret and the focus stays in the field', async (t) => {
  const { app, writing, accents, header } = await writingSession(t);
  const keys = await accents.keys();
  assert.deepEqual(keys.map((key) => key.letter), PORTUGUESE_LETTERS);
  for (const key of keys) assert.equal(key.name, fillIn(TEXTS['tools.accents.insert'], { letter: key.letter }));

  await writing.type('ab');
  await app.pressKey('Left');
  await accents.click('ã');
  let field = await writing.field();
  assert.equal(field.value, 'aãb');
  assert.equal(field.focused, true, 'the pointer took the focus out of the field');
  await app.typeText('x');
  assert.equal((await writing.field()).value, 'aãxb', 'the caret is not after the inserted letter');

  // From the keyboard: Tab to the first key, Enter presses it, the focus comes back to the field.
  await app.pressKey('End', 'Tab');
  assert.equal(await app.browser.execute(() => document.activeElement?.dataset.letter ?? null), 'á');
  await app.pressKey('Return');
  field = await writing.field();
  assert.equal(field.value, 'aãxbá');
  assert.equal(field.focused, true);

  await app.screenshot('accent-keys-dark');
  await header.toggleTheme();
  await app.screenshot('accent-keys-light');
});

test('accent keys: a learner types accented answers with them and each is graded right', async (t) => {
  const { writing, accents, stored } = await writingSession(t);
  // The cards come in random order; answer until two phrases with accents have been typed.
  let accented = 0;
  for (let card = 0; card < 12 && accented < 2; card += 1) {
    const phrase = await writing.phrase();
    const hasAccent = [...phrase.toLowerCase()].some((character) => PORTUGUESE_LETTERS.includes(character));
    await accents.typeWithKeys(phrase);
    assert.equal((await writing.field()).value.toLowerCase(), phrase.toLowerCase());
    await writing.checkWithEnter();
    assert.equal((await writing.result()).kind, 'correct', `"${phrase}" typed with the accent keys was graded wrong`);
    await writing.waitForNextCard('a right answer');
    if (hasAccent) {
      accented += 1;
      assert.equal((await stored.wordProgress('write'))[phrase]?.lvl, 1);
    }
  }
  assert.equal(accented, 2, 'no accented phrase came up');
});
