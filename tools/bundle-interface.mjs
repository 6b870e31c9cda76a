// Bundles the staged interface's modules into one file, which the start page loads. The engine
// took about 100 ms to load the 64 modules one by one, though fetching and running them took
// a few; one file is ready about 35 ms sooner.
//   node tools/bundle-interface.mjs <web root> <output file> [--test-door]
// With --test-door (test builds only) the bundle also answers
// `window.verboltTestImport('store/store.js')` with the running copy of any interface module, so
// end-to-end tests reach the page's own state: an import() by address would load a second copy
// beside the bundle.
import { readdirSync } from 'node:fs';
import path from 'node:path';
import { build } from 'esbuild';

const ENTRY = 'frame/app/main.js';

const [webRoot, outfile, ...flags] = process.argv.slice(2);
if (!webRoot || !outfile || flags.some((flag) => flag !== '--test-door')) {
  console.error('usage: node tools/bundle-interface.mjs <web root> <output file> [--test-door]');
  process.exit(2);
}
const root = path.resolve(webRoot);
const output = path.resolve(outfile);

function modulesUnder(folder) {
  return readdirSync(path.join(root, folder), { withFileTypes: true }).flatMap((entry) => {
    const relative = path.posix.join(folder, entry.name);
    if (entry.isDirectory()) return modulesUnder(relative);
    return entry.name.endsWith('.js') && path.join(root, relative) !== output ? [relative] : [];
  });
}

// The entry first, so the page starts exactly as without the door; the door's own imports
// are modules the entry has already run.
function doorEntry() {
  // Every script in a sub-folder of the web root is an interface module; the top level holds
  // the pages and app.js.
  const modules = modulesUnder('.').filter((module) => module.includes('/')).sort();
  const lines = [`import './${ENTRY}';`];
  modules.forEach((module, index) => lines.push(`import * as m${index} from './${module}';`));
  lines.push('const modules = {');
  modules.forEach((module, index) => lines.push(`  ${JSON.stringify(module)}: m${index},`));
  lines.push('};');
  // A module is named by its path or, where that is unique, by its file name.
  lines.push('window.verboltTestImport = (name) => {');
  lines.push('  const found = Object.keys(modules).filter((path) => path === name || path.endsWith(`/${name}`));');
  lines.push('  return found.length === 1');
  lines.push('    ? Promise.resolve(modules[found[0]])');
  lines.push('    : Promise.reject(new Error(`no single interface module ${name}`));');
  lines.push('};');
  return lines.join('\n');
}

const testDoor = flags.includes('--test-door');
try {
  await build({
    ...(testDoor
      ? { stdin: { contents: doorEntry(), resolveDir: root, sourcefile: 'test-door.js' } }
      : { entryPoints: [path.join(root, ENTRY)] }),
    outfile: output,
    bundle: true,
    format: 'esm',
    target: 'es2022',
    minify: true,
    // Error names and the like stay as written.
    keepNames: true,
    sourcemap: true,
    logLevel: 'warning',
    absWorkingDir: root,
  });
} catch {
  // esbuild has already printed what failed.
  process.exit(1);
}
