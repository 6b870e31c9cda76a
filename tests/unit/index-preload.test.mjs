// The start page names every module frame/app/main.js reaches, so the list of
// <link rel="modulepreload"> in index.html cannot drift from the imports.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';

const INTERFACE = path.resolve('interface');
// Written by the build into the staged web root only; it imports nothing.
const GENERATED = new Set(['frame/site.js']);

// Static imports and re-exports: `import ... from 'x'`, `import 'x'`, `export ... from 'x'`.
const IMPORT = /^\s*import\s+(?:[\w$*{}\s,]+?\s+from\s+)?['"]([^'"]+)['"]/gm;
const REEXPORT = /^\s*export\s+(?:\*(?:\s+as\s+[\w$]+)?|\{[^}]*\})\s*from\s+['"]([^'"]+)['"]/gm;

function importsOf(module) {
  const source = readFileSync(path.join(INTERFACE, module), 'utf8');
  const specifiers = [...source.matchAll(IMPORT), ...source.matchAll(REEXPORT)].map((match) => match[1]);
  return specifiers.map((specifier) => {
    assert.ok(specifier.startsWith('.'), `${module} imports ${specifier}, which is not a relative path`);
    return path.posix.normalize(path.posix.join(path.posix.dirname(module), specifier));
  });
}

function reachableFrom(entry) {
  const seen = new Set();
  const queue = [entry];
  while (queue.length) {
    const module = queue.shift();
    if (seen.has(module)) continue;
    seen.add(module);
    if (GENERATED.has(module)) continue;
    assert.ok(existsSync(path.join(INTERFACE, module)), `${module} is imported but does not exist`);
    queue.push(...importsOf(module));
  }
  seen.delete(entry);
  return seen;
}

function preloadedModules() {
  const html = readFileSync(path.join(INTERFACE, 'index.html'), 'utf8');
  const head = html.slice(0, html.indexOf('</head>'));
  return [...head.matchAll(/<link\s+rel="modulepreload"\s+href="([^"]+)">/g)].map((match) => match[1]);
}

test('the start page preloads exactly the modules frame/app/main.js reaches', () => {
  const preloaded = preloadedModules();
  assert.equal(new Set(preloaded).size, preloaded.length, 'a module is preloaded twice');
  assert.deepEqual([...preloaded].sort(), [...reachableFrom('frame/app/main.js')].sort());
});

test('the entry module is loaded by the start page itself', () => {
  const html = readFileSync(path.join(INTERFACE, 'index.html'), 'utf8');
  assert.match(html, /<script type="module" src="frame\/app\/main\.js"><\/script>/);
});

test('the import scan finds every form the interface uses', () => {
  const found = (source) => [...source.matchAll(IMPORT), ...source.matchAll(REEXPORT)].map((match) => match[1]);
  assert.deepEqual(found("import { a,\n  b } from './x.js';\nimport './y.js';\nimport * as z from \"./z.js\";\n"),
    ['./x.js', './y.js', './z.js']);
  assert.deepEqual(found("export { a } from './r.js';\nexport * from './s.js';\nconst t = 'import x from \"./no.js\"';\n"),
    ['./r.js', './s.js']);
});
