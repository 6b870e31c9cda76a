// What sync services and other programs do to the files in a sync folder, one case each, with
// nothing lost: A answers and syncs; B, on a data home of its own, merges what the folder holds.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFile, mkdir, readFile, readdir, rename, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import { fillIn } from '../../interface/ui/i18n.js';
import { APP_DIR, answerSome, closeAll, computer, twoComputers, waitMerged } from './sync-homes.mjs';

// A folder where A has answered two phrases; answers { folder, homes, aFile, aLines, progress }.
async function aHasAnswered(t) {
  const shared = await twoComputers(t);
  const a = await computer(t, shared.homes.A, shared.folder, { choose: true });
  await answerSome(a, 2);
  const progress = await a.stored.wordProgress();
  await closeAll(a);
  const [name] = await readdir(path.join(shared.folder, 'Verbolt'));
  const aFile = path.join(shared.folder, 'Verbolt', name);
  const aLines = (await readFile(aFile, 'utf8')).trim().split('\n');
  return { ...shared, aFile, aLines, progress, aId: name.replace(/\.jsonl$/, '') };
}

// B joins the folder and merges.
async function bJoins(t, { folder, homes }) {
  const b = await computer(t, homes.B, folder);
  await b.settings.open();
  await b.sync.choose();
  const count = await waitMerged(b);
  return { b, count };
}

const nextAnswer = (aId, aLines, k, s) => JSON.stringify({ c: aId, s, t: JSON.parse(aLines.at(-1)).t + 1000, e: 'answer', k, m: 'flash', ok: false, lvl: 0, next: 0 });

test('a last line still being written counts once it is complete', async (t) => {
  const shared = await aHasAnswered(t);
  const line = nextAnswer(shared.aId, shared.aLines, 'Phrase being written', shared.aLines.length + 1);
  await appendFile(shared.aFile, line.slice(0, 30));
  const { b, count } = await bJoins(t, shared);
  assert.equal(count, 1);
  assert.deepEqual(await b.stored.wordProgress(), shared.progress);
  assert.ok((await b.sync.lines()).every(({ failed }) => !failed), 'an incomplete line was refused');
  await appendFile(shared.aFile, `${line.slice(30)}\n`);
  // Either the folder watch or the focus coming back merges it.
  await b.sync.focusAgain();
  await b.browser.waitUntil(async () => Object.hasOwn(await b.stored.wordProgress(), 'Phrase being written'),
    { timeoutMsg: 'the completed line did not count' });
});

test('a file replaced by an older copy takes nothing back', async (t) => {
  const shared = await aHasAnswered(t);
  const first = await bJoins(t, shared);
  assert.deepEqual(await first.b.stored.wordProgress(), shared.progress);
  await closeAll(first.b);
  await writeFile(shared.aFile, `${shared.aLines[0]}\n`);
  const b = await computer(t, shared.homes.B, shared.folder);
  await b.settings.open();
  await waitMerged(b);
  assert.deepEqual(await b.stored.wordProgress(), shared.progress);
});

test('conflict copies are read as their computer; files on their way in are left alone', async (t) => {
  const shared = await aHasAnswered(t);
  const extra = nextAnswer(shared.aId, shared.aLines, 'Phrase from a conflict copy', shared.aLines.length + 1);
  const folder = path.dirname(shared.aFile);
  await writeFile(path.join(folder, `${shared.aId}.sync-conflict-20260105-101500-ABCDEFG.jsonl`), `${[...shared.aLines, extra].join('\n')}\n`);
  await writeFile(path.join(folder, `${shared.aId} (Laptop's conflicted copy 2026-01-05).jsonl`), `${shared.aLines.join('\n')}\n`);
  await writeFile(path.join(folder, `.syncthing.${shared.aId}.jsonl.tmp`), '{"c":"garbage');
  await writeFile(path.join(folder, `${shared.aId}.jsonl.part`), 'half a file');
  const { b, count } = await bJoins(t, shared);
  assert.equal(count, 1, 'a copy counted as another computer');
  const progress = await b.stored.wordProgress();
  assert.deepEqual(Object.keys(progress).sort(), [...Object.keys(shared.progress), 'Phrase from a conflict copy'].sort());
  assert.ok((await b.sync.lines()).every(({ failed }) => !failed), 'a file on its way in was refused');
});

test('a hostile file is refused line by line, said so, and changes nothing of this computer\'s', async (t) => {
  const shared = await aHasAnswered(t);
  const hostile = [
    'not json at all',
    JSON.stringify({ c: 'cccccccc-3333', s: 1, t: Date.now(), e: 'answer', k: '__proto__', m: 'flash', ok: true, lvl: 1, next: 0 }),
    JSON.stringify({ c: 'cccccccc-3333', s: 2, t: Date.now(), e: 'import', progress: { word_progress: 'everything' }, words: [], order: null }),
    JSON.stringify({ c: shared.aId, s: 99, t: Date.now(), e: 'reset' }),
    JSON.stringify({ c: 'cccccccc-3333', s: 3, t: 1e300, e: 'reset' }),
    '{"c":"cccccccc-3333","s":4,"t":1,"e":"reset"',
  ];
  await writeFile(path.join(path.dirname(shared.aFile), 'cccccccc-3333.jsonl'), `${hostile.join('\n')}\n`);
  await writeFile(path.join(path.dirname(shared.aFile), 'cccccccc-4444.jsonl'), Buffer.from([0xff, 0xfe, 0x0a]));
  const { b } = await bJoins(t, shared);
  assert.deepEqual(await b.stored.wordProgress(), shared.progress);
  const refused = (await b.sync.lines()).filter(({ failed }) => failed).map(({ text }) => text);
  assert.deepEqual(refused, [
    fillIn(b.texts['sync.refused'], { file: 'cccccccc-3333.jsonl', count: hostile.length }),
    fillIn(b.texts['sync.refused_one'], { file: 'cccccccc-4444.jsonl' }),
  ]);
  const own = path.join(path.dirname(shared.aFile), `${(await readFile(path.join(shared.homes.B, APP_DIR, 'computer-id'), 'utf8')).trim()}.jsonl`);
  const ownLines = (await readFile(own, 'utf8')).trim().split('\n').map((line) => JSON.parse(line));
  assert.ok(ownLines.every((line) => line.c === ownLines[0].c), 'B\'s file holds another computer\'s lines');
  assert.deepEqual(ownLines.map((line) => line.e), ['snapshot']);
});

test('a missing sync folder is told; answering goes on and the folder catches up when it is back', async (t) => {
  const shared = await aHasAnswered(t);
  const { b } = await bJoins(t, shared);
  await b.settings.back();
  const away = `${shared.folder}-unplugged`;
  await rename(shared.folder, away);
  await answerSome(b, 1, 'love');
  await b.settings.open();
  await b.sync.focusAgain();
  await b.sync.waitForLines((lines) => lines.some(({ text, failed }) => failed && text === b.texts['sync.problem_missing']), 'the missing folder');
  const progress = await b.stored.wordProgress();
  assert.equal(Object.keys(progress).length, 3);
  await rename(away, shared.folder);
  await b.sync.focusAgain();
  await b.sync.waitForLines((lines) => lines.every(({ failed }) => !failed), 'the folder back');
  const bId = (await readFile(path.join(shared.homes.B, APP_DIR, 'computer-id'), 'utf8')).trim();
  const bLines = (await readFile(path.join(shared.folder, 'Verbolt', `${bId}.jsonl`), 'utf8')).trim().split('\n');
  assert.ok(bLines.some((line) => JSON.parse(line).e === 'answer'), 'B\'s answer did not reach the folder');
});

// A small file system of its own, when this machine lets the test mount one; the caller
// unmounts it (before the test's folders go).
async function smallFileSystem(t, where) {
  await mkdir(where, { recursive: true });
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=128k', 'tmpfs', where], { stdio: 'ignore' });
  } catch {
    return false;
  }
  return true;
}

test('a full or read-only sync folder is told; answers stay on this computer and catch up', async (t) => {
  const shared = await twoComputers(t);
  const folder = path.join(shared.root, 'small');
  if (!(await smallFileSystem(t, folder))) {
    t.skip('mounting a file system needs privileges this run does not have');
    return;
  }
  try {
    // Full before this computer ever wrote there: its file cannot even be made.
    const filler = path.join(folder, 'filler');
    await writeFile(filler, Buffer.alloc(256 * 1024)).catch(() => {});
    const a = await computer(t, shared.homes.A, folder);
    await a.settings.open();
    await a.sync.choose();
    await a.sync.waitForLines((lines) => lines.some(({ text, failed }) => failed && text === a.texts['sync.problem_full']), 'the full disk');
    await a.settings.back();
    await answerSome(a, 1);
    assert.equal(Object.keys(await a.stored.wordProgress()).length, 1);
    await rm(filler);
    execFileSync('mount', ['-o', 'remount,ro', folder]);
    await a.settings.open();
    await a.sync.focusAgain();
    await a.sync.waitForLines((lines) => lines.some(({ text, failed }) => failed && text === a.texts['sync.problem_read_only']), 'the read-only folder');
    await a.settings.back();
    await answerSome(a, 1, 'love');
    execFileSync('mount', ['-o', 'remount,rw', folder]);
    await a.settings.open();
    await a.sync.focusAgain();
    await a.sync.waitForLines((lines) => lines.every(({ failed }) => !failed), 'the folder writable again');
    const [name] = (await readdir(path.join(folder, 'Verbolt'))).filter((file) => file.endsWith('.jsonl'));
    const lines = (await readFile(path.join(folder, 'Verbolt', name), 'utf8')).trim().split('\n');
    assert.equal(lines.filter((line) => JSON.parse(line).e === 'answer').length, 2);
  } finally {
    execFileSync('umount', ['-l', folder], { stdio: 'ignore' });
  }
});
