// The learner's data when its files fail: an answer whose save fails does not count and can be
// given again with one grade; a data file that cannot be read is never replaced unawares; an
// import replaces both files or neither; a deck whose data cannot be loaded says so.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { chmod, mkdir, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { test } from 'node:test';

import { TRANSLATIONS } from '../../interface/ui/translations.js';
import { fillIn } from '../../interface/ui/i18n.js';
import { startLearner } from './pages.mjs';
import { DataFaults } from './pages/data-faults.mjs';

const run = promisify(execFile);
const TEXTS = { ...TRANSLATIONS.de, ...TRANSLATIONS.de };
const isRoot = process.getuid?.() === 0;

async function storedDocument(app) {
  return JSON.parse(await readFile(path.join(app.dataDir, 'app_data.json'), 'utf8'));
}

// Makes the data directory read-only (a read-only bind mount as root, else its mode bits);
// answers the function that makes it writable again.
async function readOnly(dataDir) {
  if (isRoot) {
    await run('mount', ['--bind', dataDir, dataDir]);
    await run('mount', ['-o', 'remount,ro,bind', dataDir]);
    return () => run('umount', ['-l', dataDir]);
  }
  await chmod(dataDir, 0o555);
  return () => chmod(dataDir, 0o755);
}

// A session on the smalltalk deck with its data directory in place and written once.
async function studying(t, mode) {
  const learner = await startLearner(t);
  const { app } = learner;
  await app.startOn({ 'app_data.json': {} });
  await learner[mode === 'write' ? 'writing' : 'trainer'].study('smalltalk');
  return learner;
}

test('a flip card answered while the data folder is read-only stays turned, says so, and counts once when answered again', async (t) => {
  const learner = await studying(t, 'flash');
  const { app, trainer } = learner;
  const faults = new DataFaults(app);
  const phrase = await trainer.backText();
  await trainer.flipWithSpace();
  const progressBefore = await trainer.progressLine();

  let writable = await readOnly(app.dataDir);
  t.after(() => writable?.());
  for (let attempt = 0; attempt < 2; attempt += 1) {
    assert.equal(await faults.answerFailing(trainer, 'Return'), TEXTS['data.answer_not_saved']);
    assert.equal(await trainer.isFlipped(), true, 'the card did not stay turned');
    assert.equal(await trainer.backText(), phrase, 'another card came');
    assert.equal(await trainer.progressLine(), progressBefore, 'the progress line counted the failed answer');
  }
  assert.equal((await storedDocument(app)).word_progress?.[phrase], undefined, 'a failed answer reached the file');
  await app.screenshot('data-faults-answer-not-saved');

  await writable();
  writable = null;
  await trainer.answerRightWithEnter();
  assert.equal(await faults.saveFailure(), null, 'the failure line stayed on the next card');
  assert.equal((await storedDocument(app)).word_progress[phrase].lvl, 1, 'the answer given again was graded more than once');
  assert.deepEqual(await trainer.progress(), [1, 10]);
});

test('a written answer whose save fails shows no result, keeps the field, and counts once when checked again', async (t) => {
  const learner = await studying(t, 'write');
  const { app, writing } = learner;
  const faults = new DataFaults(app);
  const phrase = await writing.phrase();
  await writing.type(phrase);

  let writable = await readOnly(app.dataDir);
  t.after(() => writable?.());
  await app.pressKey('Return');
  assert.equal(await faults.waitForSaveFailure('Enter in the answer field'), TEXTS['data.answer_not_saved']);
  assert.equal((await writing.result()).kind, null, 'a result was drawn though nothing was stored');
  const field = await writing.field();
  assert.equal(field.disabled, false, 'the field was disabled');
  assert.equal(field.value, phrase);
  assert.equal(field.focused, true, 'the field lost the keyboard focus');
  assert.equal(await writing.checkButtonShown(), true);

  await writable();
  writable = null;
  await writing.checkWithEnter();
  assert.equal((await writing.result()).kind, 'correct');
  assert.equal(await faults.saveFailure(), null);
  assert.equal((await storedDocument(app)).word_progress_write[phrase].lvl, 1);
  await writing.waitForNextCard('a right answer saved at the second try');
});

test('a wrong written answer whose save fails leads to "Next word" once it is saved', async (t) => {
  const learner = await studying(t, 'write');
  const { app, writing } = learner;
  const faults = new DataFaults(app);
  const phrase = await writing.phrase();
  await writing.type('xyz');
  let writable = await readOnly(app.dataDir);
  t.after(() => writable?.());
  await app.pressKey('Return');
  await faults.waitForSaveFailure('a wrong answer checked');
  assert.equal(await writing.nextButtonText(), null);
  await writable();
  writable = null;
  assert.equal(await writing.answerWrong(''), phrase);
  assert.equal((await storedDocument(app)).word_progress_write[phrase].lvl, 0);
});

test('an undo whose save fails takes nothing back, says so, and works once saving works', async (t) => {
  const learner = await studying(t, 'flash');
  const { app, trainer, undo } = learner;
  const faults = new DataFaults(app);
  const answered = await trainer.backText();
  await trainer.flipAndAnswerRight();
  await undo.waitForButton();
  const onScreen = await undo.phrase();

  let writable = await readOnly(app.dataDir);
  t.after(() => writable?.());
  await app.click('#trainer-content .undo-btn');
  assert.equal(await faults.waitForSaveFailure('the undo button'), TEXTS['data.undo_not_saved']);
  assert.equal(await undo.offered(), true, 'the undo is no longer offered');
  assert.equal(await undo.phrase(), onScreen, 'the card on screen changed');
  assert.equal((await storedDocument(app)).word_progress[answered].lvl, 1);

  await writable();
  writable = null;
  await undo.click(answered);
  assert.equal(Object.hasOwn((await storedDocument(app)).word_progress, answered), false);
  assert.equal(await faults.saveFailure(), null);
});

test('a word list that is not a list: the star asks before a new list starts, and the old text is kept', async (t) => {
  const learner = await studying(t, 'flash');
  const { app, trainer, confirm } = learner;
  const faults = new DataFaults(app);
  const broken = '["Olá","Bom dia"';
  const listFile = path.join(app.dataDir, 'user_custom.json');
  await writeFile(listFile, broken);

  await app.click('#flashcard .bookmark-btn:not(.remove-btn)');
  await confirm.waitOpen();
  const copyNamed = async () => {
    const asked = (await confirm.shown()).message;
    const named = asked.match(/user_custom\.corrupt-[0-9TZ-]+\.json/)?.[0];
    assert.ok(named, `the question names no copy: ${asked}`);
    assert.equal(asked, fillIn(TEXTS['data.list_new_confirm'], { file: 'user_custom.json', copy: named }));
    return named;
  };
  await copyNamed();
  await confirm.cancel();
  assert.equal(await readFile(listFile, 'utf8'), broken, 'the list was replaced though the learner said no');
  assert.equal(await trainer.listButton(), 'add');

  await app.click('#flashcard .bookmark-btn:not(.remove-btn)');
  await confirm.waitOpen();
  const copy = await copyNamed();
  await confirm.confirm();
  const [notice] = await faults.waitForNotice('the copy kept');
  assert.equal(notice.role, 'alert');
  assert.ok(notice.text.includes(copy) && notice.text.includes('user_custom.json'), notice.text);
  assert.equal(notice.close, TEXTS['data.notice_close']);
  assert.equal(await readFile(path.join(app.dataDir, copy), 'utf8'), broken, 'the old text was not kept');
  assert.deepEqual(JSON.parse(await readFile(listFile, 'utf8')), [await trainer.backText()]);
  await app.screenshot('data-faults-list-kept-aside');
  await faults.closeNotice();
});

test('a word list that cannot be read at all is left as it is, and the learner is told', async (t) => {
  const learner = await studying(t, 'flash');
  const { app, trainer } = learner;
  const faults = new DataFaults(app);
  const listFile = path.join(app.dataDir, 'user_custom.json');
  const bytes = Buffer.from([0x5b, 0x22, 0x4f, 0x6c, 0xe1, 0x22, 0x5d]); // ["Olá"] in Latin-1: not UTF-8
  await writeFile(listFile, bytes);

  await app.click('#flashcard .bookmark-btn:not(.remove-btn)');
  const notices = await faults.waitForNotice('a list that cannot be read');
  assert.deepEqual(notices.map((notice) => notice.text), [fillIn(TEXTS['data.unreadable'], { file: 'user_custom.json' })]);
  assert.deepEqual(await readFile(listFile), bytes);
  assert.equal(await trainer.listButton(), 'add');
  assert.deepEqual((await readdir(app.dataDir)).filter((name) => name.startsWith('user_custom.corrupt-')), []);
});

test('a data document that cannot be parsed is kept aside at the next answer, and the learner is told where', async (t) => {
  const learner = await studying(t, 'flash');
  const { app, trainer } = learner;
  const faults = new DataFaults(app);
  const broken = '{"word_progress":{"Olá":{"lvl":3,';
  await writeFile(path.join(app.dataDir, 'app_data.json'), broken);
  await trainer.flipAndAnswerRight();
  const [notice] = await faults.waitForNotice('the data document kept aside');
  const copy = notice.text.match(/app_data\.corrupt-[0-9TZ-]+\.json/)?.[0];
  assert.ok(copy, notice.text);
  assert.equal(await readFile(path.join(app.dataDir, copy), 'utf8'), broken);
});

test('a deck whose data document is a directory shows the data error and a way back', async (t) => {
  const learner = await startLearner(t);
  const { app, trainer, decks } = learner;
  const faults = new DataFaults(app);
  await mkdir(path.join(app.dataDir, 'app_data.json'), { recursive: true });
  await app.browser.refresh();
  await decks.openDeck('smalltalk');
  await trainer.chooseMode('flash');
  await trainer.chooseCount('10');
  const shown = await faults.waitForTrainerError();
  assert.deepEqual(shown, {
    lines: [TEXTS['page.trainer.error'], fillIn(TEXTS['data.unreadable'], { file: 'app_data.json' })],
    back: TEXTS['common.back'],
  });
  await app.screenshot('data-faults-trainer-error');
  await app.pressKey('Return');
  await decks.waitForCards();
});

test('an import whose word list cannot be written replaces nothing and says so', async (t) => {
  const dir = await mkdtemp(path.join(tmpdir(), 'verbolt-chooser-'));
  t.after(() => rm(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'progress.json');
  const imported = {
    format: 'verbolt-progress', version: 1, exportedAt: new Date().toISOString(),
    files: { 'app_data.json': { word_progress: { Sim: { lvl: 4, next: 1 } } }, 'user_custom.json': ['Sim'] },
    local: { vb_settings: { muted: false } },
  };
  await writeFile(file, JSON.stringify(imported));
  const learner = await startLearner(t, { env: { VERBOLT_TEST_CHOOSER_FILE: file } });
  const { app, data } = learner;
  const before = { word_progress: { Olá: { lvl: 2, next: 5 } } };
  await app.browser.execute(() => localStorage.setItem('vb_settings', '{"muted":true}'));
  await app.startOn({ 'app_data.json': before });
  // The word list's place is taken by a directory: it cannot be written.
  await mkdir(path.join(app.dataDir, 'user_custom.json'));

  await data.open();
  assert.ok(await data.startImport(), 'the import asked nothing');
  const status = await data.confirm();
  assert.equal(status.failed, true);
  assert.ok(status.text.startsWith(fillIn(TEXTS['data.import_nothing'], { reason: '' }).split(':')[0]), status.text);
  assert.deepEqual(await storedDocument(app), before, 'the data document was replaced');
  assert.equal(await app.browser.execute(() => localStorage.getItem('vb_settings')), '{"muted":true}', 'the imported settings were applied');
});

// "Import progress" of the chooser's file `contents`; answers the status and the program.
async function importFile(t, contents) {
  const dir = await mkdtemp(path.join(tmpdir(), 'verbolt-chooser-'));
  t.after(() => rm(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'progress.json');
  await writeFile(file, contents);
  const learner = await startLearner(t, { env: { VERBOLT_TEST_CHOOSER_FILE: file } });
  await learner.app.startOn({ 'app_data.json': { word_progress: { Olá: { lvl: 2, next: 5 } } } });
  await learner.data.open();
  const asked = await learner.data.startImport();
  const status = asked ? await learner.data.confirm() : await learner.data.status();
  return { status, app: learner.app };
}

test('an export behind a byte-order mark imports whole, a phrase named "__proto__" too', async (t) => {
  const exported = {
    format: 'verbolt-progress', version: 1, exportedAt: new Date().toISOString(),
    files: { 'app_data.json': { word_progress: { ['__proto__']: { lvl: 3, next: 7 }, Sim: { lvl: 1, next: 2 } } }, 'user_custom.json': ['__proto__'] },
  };
  // A computed key is an own member, which JSON.stringify writes as any other.
  const { status, app } = await importFile(t, `\uFEFF${JSON.stringify(exported)}`);
  assert.equal(status.failed, false, status.text);
  const stored = await storedDocument(app);
  assert.deepEqual(Object.keys(stored.word_progress), ['__proto__', 'Sim']);
  assert.deepEqual(JSON.parse(await readFile(path.join(app.dataDir, 'user_custom.json'), 'utf8')), ['__proto__']);
});

test('a file of control characters is refused for what it is, and nothing changes', async (t) => {
  const { status, app } = await importFile(t, Buffer.alloc(16 * 1024 * 1024, 1));
  assert.equal(status.failed, true);
  assert.match(status.text, /control characters/);
  assert.doesNotMatch(status.text, /MiB/);
  assert.deepEqual(await storedDocument(app), { word_progress: { Olá: { lvl: 2, next: 5 } } });
});
