// What a screen reader finds in the real program: its accessibility tree, read over AT-SPI on the
// test's own accessibility bus while a learner goes through the deck list, the trainer and the
// settings with real clicks and keys.

import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { after, before, describe, it } from 'node:test';

import { findAll, isControl, isSpokenName, readAccessibilityTree, startAccessibilityBus } from './atspi.mjs';
import { launchApp } from './harness.mjs';
import { DeckList, Header, Keyboard, Settings, Trainer } from './pages.mjs';
import { Listening } from './pages/listening.mjs';
import { generateCleanFileName } from '../../interface/content/audio/audio-names.js';
import { TRANSLATIONS } from '../../interface/ui/translations.js';

// The program starts in German.
const TEXTS = { ...TRANSLATIONS.de, ...TRANSLATIONS.de };
const COMPRAS = JSON.parse(await readFile(new URL('../../interface/data/flashcards/compras.json', import.meta.url), 'utf8')).items;

const WAIT = { timeout: 20_000, interval: 300 };

// The page's document in the window, once it holds what `ready` looks for.
async function pageTree(browser, ready, message) {
  let documentNode = null;
  await browser.waitUntil(async () => {
    const tree = await readAccessibilityTree();
    [documentNode] = findAll(tree, (node) => node.role === 'document web');
    return Boolean(documentNode) && ready(documentNode);
  }, { ...WAIT, timeoutMsg: message });
  return documentNode;
}

const controls = (node) => findAll(node, isControl);
const unspoken = (node) => controls(node).filter((control) => !isSpokenName(control.name))
  .map((control) => `${control.role} "${control.name}"`);
// All the text a node and its descendants hold, as a screen reader would read it out.
const textOf = (node) => findAll(node, () => true).map((each) => each.text ?? '').join(' ');

describe('the window as a screen reader reads it', () => {
  let bus;
  let app;
  before(async () => {
    bus = await startAccessibilityBus();
    app = await launchApp();
  });
  after(async () => {
    await app?.close();
    await bus?.stop();
  });

  it('exposes the page document inside the window named like the page', async () => {
    const title = await app.browser.getTitle();
    const tree = await readAccessibilityTree();
    assert.ok(tree, 'the program is not on the accessibility bus');
    const [frame] = findAll(tree, (node) => node.role === 'frame');
    assert.equal(frame?.name, title);
    const documents = findAll(frame, (node) => node.role === 'document web');
    assert.equal(documents.length, 1);
    assert.equal(documents[0].name, title);
  });

  it('names every deck on the list by its title, and no control there by a symbol alone', async () => {
    const titles = await new DeckList(app).titles();
    assert.ok(titles.length > 1);
    const page = await pageTree(app.browser, (node) => textOf(node).includes(titles.at(-1)), 'the deck list did not reach the tree');
    const names = controls(page).map((control) => control.name);
    for (const title of titles) {
      assert.ok(names.some((name) => name.includes(title)), `no control is named with the deck "${title}"`);
    }
    assert.deepEqual(unspoken(page), []);
  });

  it('names every control of the settings screen', async () => {
    const settings = new Settings(app);
    await settings.open();
    const page = await pageTree(app.browser, (node) => controls(node).length > 5, 'the settings screen did not reach the tree');
    assert.deepEqual(unspoken(page), []);
    await new Header(app).clickLogo();
  });

  it('names the answer and play buttons of a turned card', async () => {
    const trainer = new Trainer(app);
    await trainer.study('smalltalk');
    await trainer.flipWithSpace();
    // The labels the learner sees on the two answer buttons, without their key hints.
    const labels = await app.browser.execute(() => ['.control-btn.right', '.control-btn.wrong']
      .map((selector) => document.querySelector(`#controls ${selector}`).textContent.replace(/\(\d\)/, '').trim()));
    const turned = await pageTree(app.browser, (node) => labels.every((label) => controls(node).some((c) => c.name.includes(label))),
      'the answer buttons did not reach the tree with their labels');
    assert.ok(await trainer.audioButtonsShown(), 'the card shows no play buttons');
    assert.deepEqual(unspoken(turned), []);
  });

  it('says a graded answer and the next card through a polite live region', async () => {
    const trainer = new Trainer(app);
    if (!(await trainer.isFlipped())) await trainer.flipWithSpace();
    await trainer.answerRightWithEnter();
    const prompt = await trainer.frontText();
    const page = await pageTree(app.browser, (node) => findAll(node, (each) => each.live === 'polite')
      .some((region) => textOf(region).includes(prompt)), 'no polite live region announced the next card');
    const announced = findAll(page, (node) => node.live === 'polite').map(textOf).find((text) => text.includes(prompt));
    // The result comes with the next prompt: more than the prompt alone is said.
    assert.ok(announced.replace(prompt, '').trim().length > 0, `only the prompt was announced: "${announced}"`);
  });

  it('reads the listening card without its phrase until the answer, and its controls by what they do', async () => {
    await new Header(app).clickLogo();
    const listening = new Listening(app);
    await listening.study('compras', 'All');
    const phrase = await listening.phrase();
    const secrets = [phrase, generateCleanFileName(phrase), COMPRAS[phrase].de];
    const prompt = TEXTS['tools.listen.prompt'];
    const said = (node) => findAll(node, (each) => each.live === 'polite').map(textOf);
    const card = await pageTree(app.browser, (node) => said(node).includes(prompt), 'the listening card was not announced');
    const everything = findAll(card, () => true).flatMap((node) => [node.name ?? '', node.text ?? '']);
    for (const secret of secrets) {
      assert.deepEqual(everything.filter((text) => text.includes(secret)), [], `the tree names "${secret}" before the answer`);
    }
    const names = controls(card).map((control) => control.name);
    for (const key of ['a11y.play', 'a11y.play_slow']) assert.ok(names.includes(TEXTS[key]), `no control is named "${TEXTS[key]}"`);
    assert.deepEqual(unspoken(card), []);

    // Once answered, the phrase is there to read: the check above could see it.
    await listening.answerWrong('não sei');
    const answered = await pageTree(app.browser, (node) => textOf(node).includes(COMPRAS[phrase].de), 'the answered card did not reach the tree');
    assert.ok(textOf(answered).includes(phrase));
  });

  it('tells whether a header menu is open as the keyboard opens and closes it', async () => {
    await new Header(app).clickLogo();
    const keys = new Keyboard(app);
    await keys.tabTo('#lang-trigger');
    const name = await app.browser.execute(() => document.getElementById('lang-trigger').getAttribute('aria-label'));
    const trigger = (node) => findAll(node, (each) => each.role === 'push button' && each.name === name)[0];
    const expanded = (wanted, message) => pageTree(app.browser, (node) => trigger(node)?.expanded === wanted, message);
    await expanded(true, 'the focused language button did not say its menu is open');
    await keys.pressEscape();
    await expanded(false, 'after Escape the language button still said its menu is open');
  });

  it('follows the keyboard from a deck title to the first button of the box it opens', async () => {
    await new Header(app).clickLogo();
    const keys = new Keyboard(app);
    await keys.tabTo('.deck-card[data-deck-id="smalltalk"] .deck-title');
    await keys.pressEnter();
    await new Trainer(app).setupButtons(3, 'mode choice');
    const first = await app.browser.execute(() => document.querySelector('#trainer-content .setup-box button').textContent.trim());
    // The document holds the focus too; of its controls, only the box's first button has it.
    const focusedControls = (node) => findAll(node, (each) => each.focused && isControl(each));
    const page = await pageTree(app.browser, (node) => focusedControls(node).length > 0,
      'no control of the page has the focus for a screen reader');
    assert.deepEqual(focusedControls(page).map((node) => [node.role, node.name]), [['push button', first]]);
  });
});
