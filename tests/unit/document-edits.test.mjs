// A document change sent as edits gives exactly the text of the changed
// document once the host applies them to the text before it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { documentEdits, documentMembers, documentText, memberBytes, utf8Length, watchMembers } from '../../interface/store/files/document-edits.js';
import { applyEdits } from './store-fakes.mjs';

function written(value) {
  const members = documentMembers(value);
  return { ...members, bytes: memberBytes(members) };
}

const history = Object.fromEntries(Array.from({ length: 200 }, (_, i) => [`frase número ${i}`, { lvl: i % 7, next: i }]));

test('a document\'s text member by member is its JSON text', () => {
  for (const value of [{}, { a: 1 }, { skipped: undefined, 'ключ "x"': ['ã', '😀'], n: null }, { word_progress: history }]) {
    assert.equal(documentText(documentMembers(value)), JSON.stringify(value));
  }
  for (const text of ['', 'abc', 'pão', 'ação €', '😀x', '"\\u0000"']) {
    assert.equal(utf8Length(text), Buffer.byteLength(text), text);
  }
});

test('edits turn the text before into exactly the text after', () => {
  const cases = [
    ['a record changed in place', { word_progress: { ...history }, s: 1 }, (d) => { d.word_progress['frase número 100'] = { lvl: 6, next: 99999 }; }],
    ['a record added and the session changed', { word_progress: { ...history }, 'vb_session:a:10:flash': { cardIds: ['x'] } },
      (d) => { d.word_progress['nova çã'] = { lvl: 1, next: 2 }; d['vb_session:a:10:flash'].cardIds.push('y'); }],
    ['a record removed', { word_progress: { ...history } }, (d) => { delete d.word_progress['frase número 0']; }],
    ['characters outside ASCII around the change', { p: { ...history, 'pão 😀': 'ã' } }, (d) => { d.p['pão 😀'] = 'õ'; }],
    ['a character differing in its second half only', { p: { ...history, e: '😀' } }, (d) => { d.p.e = '😁'; }],
    ['nothing changed', { p: { ...history } }, () => {}],
  ];
  for (const [name, before, change] of cases) {
    const after = structuredClone(before);
    change(after);
    const edits = documentEdits(written(before), documentMembers(after));
    assert.ok(edits, name);
    assert.equal(applyEdits(JSON.stringify(before), edits.header, edits.inserted), JSON.stringify(after), name);
    assert.deepEqual(edits.bytes, written(after).bytes, name);
    assert.ok(Buffer.byteLength(edits.inserted) < 100, `${name}: sends only what changed`);
  }
});

test('members added, removed or reordered, or a change of most of the text, are sent whole', () => {
  const before = { a: { ...history }, b: 1 };
  for (const after of [{ ...before, c: 2 }, { a: before.a }, { b: 1, a: before.a }, { a: { x: 'y'.repeat(8000) }, b: 1 }]) {
    assert.equal(documentEdits(written(before), documentMembers(after)), null);
  }
});

test('a change touches the members it reaches; the others are written as they were', () => {
  const changes = [
    ['a record set', (d) => { d.word_progress.x = { lvl: 1, next: 2 }; }, ['word_progress']],
    ['a member read only', (d) => Object.hasOwn(d.word_progress_write, 'y'), ['word_progress_write']],
    ['a member added and one removed', (d) => { d['vb_session:a'] = { cardIds: [] }; delete d.s; }, ['vb_session:a', 's']],
    ['the names listed', (d) => Object.getOwnPropertyNames(d).length, []],
    ['every value listed', (d) => Object.values(d).length, ['word_progress', 'word_progress_write', 's']],
  ];
  for (const [name, change, expected] of changes) {
    const document = { word_progress: { ...history }, word_progress_write: { y: 1 }, s: 1 };
    const previous = written(document);
    const { view, touched } = watchMembers(document);
    change(view);
    assert.deepEqual([...touched].sort(), [...expected].sort(), name);
    // Made again only where touched, the text is still exactly the document's.
    assert.equal(documentText(documentMembers(document, { previous, touched })), JSON.stringify(document), name);
  }
});
