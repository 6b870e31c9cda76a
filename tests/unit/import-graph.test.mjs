// The interface's imports run one way: no module reaches itself again, and
// no folder imports one above it. Lowest first; a module belongs to the
// longest folder of this list its path starts with.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';

const INTERFACE = path.resolve(import.meta.dirname, '../../interface');
// The shared interface pieces (ui) sit under every screen; the schedule's rules under the deck
// list that counts by them; the frame's screens and its composition root on top.
const LAYERS = [
  'store', 'ui', 'trainer/schedule', 'content', 'trainer', 'progress',
  'frame/update', 'frame/settings', 'frame/app',
];

const SPECIFIER = /^\s*(?:import|export)\s+(?:[\w$*{}\s,]+?\s+from\s+)?['"](\.[^'"]+)['"]/gm;

function modules(dir = INTERFACE) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return modules(full);
    return entry.name.endsWith('.js') ? [path.relative(INTERFACE, full).split(path.sep).join('/')] : [];
  });
}

function importGraph() {
  const graph = new Map();
  for (const module of modules()) {
    const source = readFileSync(path.join(INTERFACE, module), 'utf8');
    graph.set(module, [...source.matchAll(SPECIFIER)]
      .map((match) => path.posix.normalize(path.posix.join(path.posix.dirname(module), match[1]))));
  }
  return graph;
}

function layerOf(module) {
  const matches = LAYERS.filter((layer) => module.startsWith(`${layer}/`));
  return matches.length ? LAYERS.indexOf(matches.reduce((a, b) => (b.length > a.length ? b : a))) : -1;
}

// A path from `start` back to itself, or null.
function circleFrom(start, graph) {
  const stack = [[start, [start]]];
  const seen = new Set();
  while (stack.length) {
    const [module, trail] = stack.pop();
    for (const next of graph.get(module) ?? []) {
      if (next === start) return [...trail, start];
      if (!seen.has(next)) {
        seen.add(next);
        stack.push([next, [...trail, next]]);
      }
    }
  }
  return null;
}

test('no module imports itself, directly or through others', () => {
  const graph = importGraph();
  assert.ok(graph.size > 30, 'the scan found the interface modules');
  for (const module of graph.keys()) {
    const circle = circleFrom(module, graph);
    assert.equal(circle, null, circle?.join(' -> '));
  }
});

test('every module sits in a known folder, and none imports from a folder above its own', () => {
  const climbs = [];
  for (const [module, imports] of importGraph()) {
    assert.notEqual(layerOf(module), -1, `${module} is in no known folder`);
    for (const target of imports) {
      if (layerOf(target) > layerOf(module)) climbs.push(`${module} -> ${target}`);
    }
  }
  assert.deepEqual(climbs, []);
});

test('nothing imports the entry module or the router', () => {
  for (const [module, imports] of importGraph()) {
    for (const root of ['frame/app/main.js', 'frame/app/router.js']) {
      if (module !== 'frame/app/main.js') assert.ok(!imports.includes(root), `${module} imports ${root}`);
    }
  }
});
