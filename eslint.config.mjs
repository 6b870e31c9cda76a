// ESLint's recommended rules for the interface, its tests and the tools: above all names used
// but never defined (a missing import shows otherwise only when that code runs) and names
// defined but never used.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['build/', 'node_modules/'] },
  js.configs.recommended,
  { files: ['interface/**/*.js'], languageOptions: { globals: globals.browser } },
  // The command bridge's scripts, which the host injects into its pages.
  { files: ['host/shell/bridge/*.js'], languageOptions: { globals: globals.browser } },
  {
    files: ['tests/**/*.mjs', 'tools/**/*.mjs'],
    languageOptions: {
      // Scripts the tests and benchmarks hand to the page run there, where test builds also
      // offer verboltTestImport (tools/bundle-interface.mjs --test-door).
      globals: { ...globals.node, ...globals.browser, verboltTestImport: 'readonly' },
    },
  },
  // `const { dropped, ...kept } = value` is how a member is left out of a copy.
  { rules: { 'no-unused-vars': ['error', { ignoreRestSiblings: true }] } },
];
