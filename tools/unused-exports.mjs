#!/usr/bin/env node
// Lists the exports of the interface's modules that nothing uses: no other module of the
// interface imports them, and no test or tool that names the module's file names them either
// (the tests, like a knip entry, count as users: the rule modules' tables test exported
// helpers). Exits 1 when there are any.
//
// The modules are ES modules served as they are, with static imports only, so reading their
// import and export statements is enough: `import { a, b as c } from './x.js'`,
// `export { a } from './x.js'`, `import * as x from './x.js'` (every export of x counts as used)
// and `export function|const|let|class|async function name`, `export { name }`. The tests load
// modules in several ways (from the staged copy, through the test build's door), so there a
// name counts as used where it stands in a file that names the module.
//
// Usage: node tools/unused-exports.mjs [repository folder]

import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';

const repository = path.resolve(process.argv[2] ?? path.join(import.meta.dirname, '..'));
const root = path.join(repository, 'interface');

function modules(dir, ending = '.js') {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) return entry.name === 'node_modules' ? [] : modules(full, ending);
    return entry.name.endsWith(ending) ? [full] : [];
  });
}

// Comments out of the way, so an example in one is not read as code.
function withoutComments(text) {
  return text.replace(/\/\*[\s\S]*?\*\//g, '').replace(/(^|[^:'"`\\])\/\/.*$/gm, '$1');
}

const DECLARED = /^export\s+(?:async\s+)?(?:function\*?|const|let|var|class)\s+([\w$]+)/gm;
const LISTED = /^export\s*\{([^}]*)\}\s*(?:from\s*['"]([^'"]+)['"])?/gm;
const IMPORTED = /^import\s+([\w$]+\s*,\s*)?(\{[^}]*\}|\*\s+as\s+[\w$]+)?\s*(?:from\s+)?['"]([^'"]+)['"]/gm;

function names(list) {
  return list.split(',').map((item) => item.trim()).filter(Boolean).map((item) => {
    const [name, alias] = item.split(/\s+as\s+/);
    return { name: name.trim(), alias: (alias ?? name).trim() };
  });
}

const exported = new Map();  // module -> Set of its export names
const used = new Map();      // module -> Set of names other modules import ('*' for all)
const use = (module, name) => {
  if (!used.has(module)) used.set(module, new Set());
  used.get(module).add(name);
};

for (const file of modules(root)) {
  const text = withoutComments(readFileSync(file, 'utf8'));
  const own = new Set();
  for (const [, name] of text.matchAll(DECLARED)) own.add(name);
  for (const [, list, from] of text.matchAll(LISTED)) {
    for (const { name, alias } of names(list)) {
      own.add(alias);
      if (from) use(path.resolve(path.dirname(file), from), name);
    }
  }
  if (/^export\s+default\b/m.test(text)) own.add('default');
  exported.set(file, own);
  for (const [, defaultName, bindings, from] of text.matchAll(IMPORTED)) {
    if (!from.startsWith('.')) continue;
    const target = path.resolve(path.dirname(file), from);
    if (defaultName) use(target, 'default');
    if (!bindings) continue;
    if (bindings.startsWith('*')) use(target, '*');
    else for (const { name } of names(bindings.slice(1, -1))) use(target, name);
  }
}

const users = ['tests', 'tools'].flatMap((folder) => modules(path.join(repository, folder), '.mjs'))
  .map((file) => withoutComments(readFileSync(file, 'utf8')));
const namedBy = (text, name) => new RegExp(`(^|[^\\w$])${name.replace(/\$/g, '\\$')}($|[^\\w$])`).test(text);

const unused = [];
for (const [file, own] of exported) {
  const taken = used.get(file) ?? new Set();
  if (taken.has('*')) continue;
  const module = path.relative(root, file).split(path.sep).join('/');
  const testsOfIt = users.filter((text) => text.includes(path.basename(file)));
  for (const name of own) {
    if (taken.has(name) || testsOfIt.some((text) => namedBy(text, name))) continue;
    unused.push(`${module}: ${name}`);
  }
}

if (unused.length > 0) {
  console.log(unused.sort().join('\n'));
  console.log(`unused-exports: ${unused.length} exports no module of the interface imports`);
  process.exit(1);
}
console.log(`unused-exports: every export of ${exported.size} modules is imported`);
