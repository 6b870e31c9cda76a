import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildCustomItems } from '../../interface/content/decks/custom-deck.js';

// Serves a small set of interface files; anything else answers 404.
function fakeFiles(files) {
  const asked = [];
  const fetchImpl = async (path) => {
    asked.push(path);
    if (!Object.hasOwn(files, path)) return new Response('', { status: 404 });
    const body = files[path];
    return new Response(typeof body === 'string' ? body : JSON.stringify(body), { status: 200 });
  };
  return { fetchImpl, asked };
}

const catalogue = {
  decks: [{ file: 'first.json' }, { file: 'gone.json' }, { file: 'user_custom.json' }, { file: 'second' }],
};

test('a shared phrase comes from the first catalogue deck; unknown phrases are left out', async () => {
  const { fetchImpl, asked } = fakeFiles({
    'data/flashcards/index.json': catalogue,
    'data/flashcards/first.json': { items: { 'Olá': { en: 'Hello (first)', lvl: 2, next: 5 } } },
    'data/flashcards/second.json': { 'Olá': { en: 'Hello (second)' }, Sim: { en: 'Yes' } },
    'data/flashcards/user_custom.json': { items: { Sim: { en: 'never taken from here' } } },
  });
  const items = await buildCustomItems(['Sim', 'nowhere', 'Olá', 'Sim'], fetchImpl);
  // First deck's phrases first, then the next deck's, each in list order.
  assert.deepEqual(Object.keys(items), ['Olá', 'Sim']);
  assert.deepEqual(items['Olá'], { en: 'Hello (first)', lvl: 2, next: 5 });
  assert.equal(items.Sim.en, 'Yes');
  assert.ok(!asked.includes('data/flashcards/user_custom.json'), 'the personal deck is not a source');
});

test('an empty list reads nothing; an unreadable file gives no phrases', async () => {
  const empty = fakeFiles({});
  assert.deepEqual(await buildCustomItems([], empty.fetchImpl), {});
  assert.deepEqual(empty.asked, []);

  const broken = fakeFiles({
    'data/flashcards/index.json': catalogue,
    'data/flashcards/first.json': '{ not json',
    'data/flashcards/second.json': { Sim: { en: 'Yes' } },
  });
  assert.deepEqual(await buildCustomItems(['Sim'], broken.fetchImpl), {});
  assert.deepEqual(await buildCustomItems(['Sim'], fakeFiles({}).fetchImpl), {}, 'no catalogue');
});
