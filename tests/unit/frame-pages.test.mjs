import { test } from 'node:test';
import assert from 'node:assert/strict';
import { routeFor } from '../../interface/frame/ui/pages.js';

test('routeFor maps each route to its screen', () => {
  const cases = [
    ['', 'decks'],
    ['decks', 'decks'],
    ['decks?x=1', 'decks'],
    ['settings', 'settings'],
    ['settings?x', 'settings'],
    ['trainer?deck=a1', 'trainer'],
    ['trainer?deck=a1&limit=10&mode=write&t=5', 'trainer'],
    ['stats', 'stats'],
    ['stats?deck=a1&mode=flash', 'stats'],
    ['nope', 'decks'],
    ['trainers?deck=a1', 'decks'],
    ['Settings', 'decks'],
    ['?settings', 'decks'],
    ['toString', 'decks'],
  ];
  for (const [route, screen] of cases) {
    assert.equal(routeFor(route), screen, `route ${JSON.stringify(route)}`);
  }
});
