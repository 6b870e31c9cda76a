// What a screen reader learns of languages and windows over AT-SPI: the Portuguese phrases are
// marked Portuguese (read with that voice), the translations carry the interface language, and
// every popup is a dialog with a name.

import assert from 'node:assert/strict';
import { test } from 'node:test';

import { findAll, readAccessibilityTree, startAccessibilityBus } from './atspi.mjs';
import { startLearner } from './pages.mjs';

const WAIT = { timeout: 20_000, interval: 300 };

// Every node with the language it is read in: its own, else the nearest ancestor's.
function withLanguages(node, inherited = '', out = []) {
  if (!node) return out;
  const lang = node.lang ?? inherited;
  out.push({ node, lang });
  for (const child of node.children ?? []) withLanguages(child, lang, out);
  return out;
}

const portuguese = (lang) => /^pt[-_]PT/.test(lang);

// The deepest nodes whose text holds `text`, with their language.
function nodesHolding(tree, text) {
  const holding = withLanguages(tree).filter(({ node }) => (node.text ?? '').includes(text));
  return holding.filter(({ node }) => !(node.children ?? []).some((child) => (child.text ?? '').includes(text)));
}

async function treeWith(browser, ready, message) {
  let tree = null;
  await browser.waitUntil(async () => {
    tree = await readAccessibilityTree();
    return Boolean(tree) && ready(tree);
  }, { ...WAIT, timeoutMsg: message });
  return tree;
}

const dialogs = (tree) => findAll(tree, (node) => node.role === 'dialog');

test('card phrases are read as Portuguese, their prompts in the interface language; verb marks are buttons; popups are named dialogs', async (t) => {
  const bus = await startAccessibilityBus();
  t.after(() => bus.stop());
  const { app, trainer, decks, confirm, overview } = await startLearner(t);

  await decks.waitForCards();
  await decks.openInfo('love');
  let tree = await treeWith(app.browser, (found) => dialogs(found).length === 1, 'the deck description is no dialog');
  assert.match(dialogs(tree)[0].name, /\p{L}/u, 'the deck description dialog has no name');
  await decks.closeInfoWithEscape();

  await trainer.study('smalltalk');
  await trainer.flipWithSpace();
  await trainer.answerUntilMarkedVerb();
  const front = await trainer.frontText();
  const back = await trainer.backText();
  const marks = await trainer.markedVerbs();
  // A word of the phrase that is no marked verb: a mark is a node of its own.
  const tail = back.split(' ').find((word) => !marks.some((mark) => word.includes(mark.text)));
  assert.ok(tail, `"${back}" has no word besides its marked verbs`);
  tree = await treeWith(app.browser, (found) => nodesHolding(found, tail).length > 0, 'the turned card did not reach the tree');
  for (const { node, lang } of nodesHolding(tree, tail)) assert.ok(portuguese(lang), `"${node.text}" is read as ${lang || 'no language'}`);
  for (const { node, lang } of nodesHolding(tree, front)) assert.equal(lang.slice(0, 2), 'de', `the prompt "${node.text}" is read as ${lang}`);
  const markNodes = findAll(tree, (node) => node.name === marks[0].text || node.text === marks[0].text)
    .filter((node) => node.role !== 'section' && node.role !== 'paragraph' && node.role !== 'static');
  assert.ok(markNodes.length > 0, 'the marked verb is not in the tree');
  for (const node of markNodes) assert.equal(node.role, 'push button', `the marked verb is read as a ${node.role}`);

  await trainer.clickVerb();
  tree = await treeWith(app.browser, (found) => dialogs(found).length === 1, 'the conjugation window is no dialog');
  const [verbWindow] = dialogs(tree);
  assert.match(verbWindow.name, /\p{L}/u);
  const forms = withLanguages(verbWindow, 'de').filter(({ node }) => node.role === 'table cell' || node.role === 'table');
  assert.ok(forms.length > 0, 'the conjugation window has no table');
  for (const { lang } of forms) assert.ok(portuguese(lang), `a conjugation table is read as ${lang}`);
  await trainer.closePopupWithEscape();

  await app.click('#trainer-content .abort-btn');
  await confirm.waitOpen();
  const message = (await confirm.shown()).message;
  tree = await treeWith(app.browser, (found) => dialogs(found).length === 1, 'the quit dialog is no dialog');
  assert.equal(dialogs(tree)[0].name, message, 'the quit dialog is not named by its question');
  await app.pressKey('Escape');
  await confirm.waitClosed('Escape');

  await overview.openWithKey();
  tree = await treeWith(app.browser, (found) => dialogs(found).length === 1, 'the key overview is no dialog');
  assert.match(dialogs(tree)[0].name, /\p{L}/u);
});
