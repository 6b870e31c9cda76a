// What a screen reader gets from the real program, driven with the real pointer and keyboard:
// the deck rows' buttons named after their deck in the interface language, marked verbs that
// open and close their window from the keyboard, and the trainer's live region announcing each
// graded answer with the card that follows. Last, both themes drawn for more contrast.

import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { test } from 'node:test';

import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { drawnContrast, preferMoreContrast, startLearner } from './pages.mjs';

const readJson = async (relative) => JSON.parse(await readFile(new URL(relative, import.meta.url), 'utf8'));
const SMALLTALK = await readJson('../../interface/data/flashcards/smalltalk.json');
const MY_WORDS = 'user_custom';

const fill = (text, values) => text.replace(/\{(\w+)\}/g, (whole, name) => values[name] ?? whole);

test('each deck row names its buttons after the deck, in the interface language', async (t) => {
  const { decks, header } = await startLearner(t);
  // The program starts in German; then English, chosen from the header's menu.
  for (const lang of ['de', 'en']) {
    if (lang !== 'de') await header.chooseLanguage(lang);
    const texts = TRANSLATIONS[lang];
    const title = SMALLTALK._metadata.titles[lang];
    const expected = {
      up: fill(texts['a11y.deck_up'], { deck: title }),
      down: fill(texts['a11y.deck_down'], { deck: title }),
      info: null,
      stats: fill(texts['a11y.deck_stats'], { deck: title }),
    };
    // The list is drawn anew after a language change; wait for it.
    await decks.app.browser.waitUntil(async () => (await decks.title('smalltalk')) === title,
      { timeoutMsg: `the deck list did not show ${title}` });
    const smalltalk = await decks.rowButtonNames('smalltalk');
    assert.deepEqual({ ...smalltalk, info: null }, expected, lang);
    // An info button, where a deck has one, names that deck too.
    if (smalltalk.info !== null) assert.equal(smalltalk.info, fill(texts['a11y.deck_info'], { deck: title }), lang);

    // My Words has no order arrows, and its statistics button names it.
    const myWords = await decks.rowButtonNames(MY_WORDS);
    assert.equal(myWords.up, null);
    assert.equal(myWords.down, null);
    assert.equal(myWords.stats, fill(texts['a11y.deck_stats'], { deck: await decks.title(MY_WORDS) }), lang);
  }
});

test('a marked verb opens its window with Enter, Escape closes it and the focus comes back', async (t) => {
  const { trainer } = await startLearner(t);
  await trainer.study('smalltalk');
  await trainer.flipWithSpace();
  // Nearly every phrase of the deck has a verb.
  await trainer.answerUntilMarkedVerb();
  const progress = await trainer.progressLine();
  const [first] = await trainer.markedVerbs();

  assert.equal(await trainer.tabToVerb(), first.text);
  await trainer.openFocusedVerbWithEnter();
  assert.equal((await trainer.focused()).inPopup, true, 'the window takes the focus');
  const dialog = await trainer.popupDialog();
  assert.equal(dialog.role, 'dialog');
  assert.equal(dialog.name, fill(TRANSLATIONS.de['a11y.verb_popup'], { verb: await trainer.popupInfinitive() }));
  assert.equal(await trainer.progressLine(), progress, 'Enter on the verb graded nothing');

  // Enter on the window's close button closes it; it does not grade the card below.
  await trainer.app.pressKey('Return');
  await trainer.app.browser.waitUntil(async () => !(await trainer.popupShown()), { timeoutMsg: 'Enter on × left the window open' });
  assert.equal(await trainer.progressLine(), progress, 'Enter in the window graded nothing');
  assert.equal((await trainer.focused()).text, first.text, 'the focus is back on the verb');

  await trainer.openFocusedVerbWithEnter();
  await trainer.app.screenshot('verb-popup-from-keyboard');
  await trainer.closePopupWithEscape();
  await trainer.app.screenshot('verb-focused-after-escape');
  const back = await trainer.focused();
  assert.ok(back.classes.includes('verb-highlight'), 'the focus is back on a marked verb');
  assert.equal(back.text, first.text);
  assert.equal(await trainer.isFlipped(), true, 'the card stays turned');
  assert.equal(await trainer.progressLine(), progress, 'no answer was given');
});

test('the live region says the result of each answer and the prompt of the next card', async (t) => {
  const { trainer } = await startLearner(t);
  const texts = TRANSLATIONS.de;
  const label = texts['card.label.de'];
  const promptOf = async () => fill(texts['a11y.card_prompt'], { label, prompt: await trainer.frontText() });

  await trainer.study('smalltalk');
  // The first card is announced by itself.
  const firstPrompt = await promptOf();
  assert.equal(await trainer.waitForAnnouncement((said) => said === firstPrompt, 'the first card'), firstPrompt);

  for (const [answer, resultKey] of [['right', 'a11y.answer_right'], ['wrong', 'a11y.answer_wrong']]) {
    await trainer.flipWithSpace();
    await (answer === 'right' ? trainer.answerRightWithEnter() : trainer.answerWrongWithOne());
    const expected = `${texts[resultKey]} ${await promptOf()}`;
    await trainer.waitForAnnouncement((said) => said === expected, `"${expected}"`);
  }
  assert.equal((await trainer.liveRegions()).length, 1, 'one live region on the trainer page');
});

test('more contrast: the engine draws the variant of both themes, text and controls above the bar', async (t) => {
  const { app, decks, header, trainer } = await startLearner(t);
  await decks.waitForCards();
  await preferMoreContrast(app);
  // As the engine computes them, on the deck list: footer links (drawn dimmed at normal contrast)
  // and the statistics button's outline against the page.
  const deckListPairs = [
    ['.app-footer a', 'color', 'body', 'background-color', 4.5],
    ['.icon-btn.stats-btn', 'border-top-color', 'body', 'background-color', 3],
    // The first row's down arrow: an arrow at the end of the list is dimmed as unusable.
    ['.sort-down', 'color', 'body', 'background-color', 4.5],
  ];
  for (const theme of ['dark', 'light']) {
    if ((await header.theme()) !== theme) await header.toggleTheme();
    for (const [fg, fgProperty, bg, bgProperty, needed] of deckListPairs) {
      const ratio = await drawnContrast(app, [fg, fgProperty], [bg, bgProperty]);
      assert.ok(ratio >= needed, `${theme}: ${fg} ${fgProperty} ${ratio.toFixed(2)} < ${needed}`);
    }
    await app.screenshot(`contrast-more-decks-${theme}`);
  }
  await trainer.study('smalltalk');
  await trainer.flipWithSpace();
  const cardPairs = [
    ['.control-btn.right', 'color', '.control-btn.right', 'background-color', 4.5],
    ['.card-label', 'color', '#flashcard', 'background-color', 4.5],
    ['.abort-btn', 'border-top-color', 'body', 'background-color', 3],
  ];
  for (const theme of ['light', 'dark']) {
    if ((await header.theme()) !== theme) await header.toggleTheme();
    for (const [fg, fgProperty, bg, bgProperty, needed] of cardPairs) {
      const ratio = await drawnContrast(app, [fg, fgProperty], [bg, bgProperty]);
      assert.ok(ratio >= needed, `${theme}: ${fg} ${fgProperty} ${ratio.toFixed(2)} < ${needed}`);
    }
    await app.screenshot(`contrast-more-card-${theme}`);
  }
});
