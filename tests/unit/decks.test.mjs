import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  deckIdFromFile, deckPath, readDeck, deckTitle, deckSort, deckInfo, hasInfo, fetchDeck, DeckMissingError,
} from '../../interface/content/decks/decks.js';

test('catalogue entries name decks with or without ".json"', () => {
  assert.equal(deckIdFromFile('smalltalk.json'), 'smalltalk');
  assert.equal(deckIdFromFile('legacy'), 'legacy');
  assert.equal(deckIdFromFile('a.json.json'), 'a.json');
  assert.equal(deckPath(deckIdFromFile('legacy')), 'data/flashcards/legacy.json');
});

test('deck files: full form, no _metadata, flat form', () => {
  const full = readDeck({ _metadata: { sort: 2 }, items: { 'Olá': { de: 'Hallo' } } });
  assert.deepEqual(full, { metadata: { sort: 2 }, items: { 'Olá': { de: 'Hallo' } } });

  const bare = readDeck({ items: { E: { en: 'And' } } });
  assert.deepEqual(bare.metadata, {});
  assert.equal(deckTitle(bare.metadata, 'en', 'mine'), 'mine');
  assert.equal(deckSort(bare.metadata), 999);

  const flat = readDeck({ 'Bom dia': { en: 'Good morning' }, E: { en: 'And' } });
  assert.deepEqual(Object.keys(flat.items), ['Bom dia', 'E']);
  assert.deepEqual(flat.metadata, {});
  // A stray _metadata in a flat file is not a phrase.
  assert.deepEqual(Object.keys(readDeck({ _metadata: { sort: 1 }, E: {} }).items), ['E']);

  assert.throws(() => readDeck([1, 2]), TypeError);
});

test('titles fall back to German, then the deck id; empty texts count as absent', () => {
  const meta = { titles: { de: 'Liebe', en: '', fr: 'Amour' } };
  assert.equal(deckTitle(meta, 'fr', 'love'), 'Amour');
  assert.equal(deckTitle(meta, 'en', 'love'), 'Liebe');
  assert.equal(deckTitle({ titles: { en: 'x', de: '' } }, 'it', 'love'), 'love');
});

test('sort: absent, null or not a number counts as 999', () => {
  assert.deepEqual([{ sort: -1 }, { sort: 0 }, { sort: null }, {}, { sort: '3' }].map(deckSort), [-1, 0, 999, 999, 999]);
});

test('info: object form per language without fallback, text form for all', () => {
  const obj = { info: { de: '<p>Hallo</p>', en: '   ' } };
  assert.equal(deckInfo(obj, 'de'), '<p>Hallo</p>');
  assert.equal(deckInfo(obj, 'fr'), '');
  assert.equal(hasInfo(deckInfo(obj, 'en')), false, 'blank text shows no button');
  assert.equal(deckInfo({ info: '<p>all</p>' }, 'it'), '<p>all</p>');
  assert.equal(deckInfo({ info: 42 }, 'it'), '');
  assert.equal(hasInfo(deckInfo({}, 'de')), false);
});

test('fetchDeck rejects a missing deck and a non-JSON body', async () => {
  const respond = (status, body, headers = {}) => async () => new Response(body, { status, headers });
  await assert.rejects(fetchDeck('x', respond(404, 'nope')), DeckMissingError);
  // The host answers a path it does not hold with the start page.
  await assert.rejects(
    fetchDeck('x', respond(200, '<!DOCTYPE html><html></html>', { 'content-type': 'text/html; charset=utf-8' })),
    DeckMissingError);
  await assert.rejects(fetchDeck('x', respond(200, '<html>')), (error) => !(error instanceof DeckMissingError));
  await assert.rejects(fetchDeck('x', respond(200, '{"items":', { 'content-type': 'application/json' })), SyntaxError);
  const deck = await fetchDeck('x', respond(200, '{"items":{"E":{}}}'));
  assert.deepEqual(Object.keys(deck.items), ['E']);
});
