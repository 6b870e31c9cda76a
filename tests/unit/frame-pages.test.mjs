import { test } from 'node:test';
import assert from 'node:assert/strict';
import { PAGE_ROUTES, registerScreen, routeFor, showScreen } from '../../interface/ui/pages.js';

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

test('a registered screen is drawn for its route only, and a later registration replaces it', () => {
  const drawn = [];
  for (const route of Object.values(PAGE_ROUTES)) registerScreen(route, () => drawn.push(route));
  for (const route of Object.values(PAGE_ROUTES)) showScreen(route);
  assert.deepEqual(drawn, Object.values(PAGE_ROUTES));
  registerScreen('stats', () => drawn.push('new stats'));
  showScreen('stats');
  showScreen('toString');
  assert.deepEqual(drawn.slice(-1), ['new stats']);
});
