// SPDX-License-Identifier: GPL-3.0-or-later
// The linter's rules for the page and its scripts: ESLint's recommended set,
// which finds faults (unused or undefined names, unreachable code, duplicate
// keys) and leaves the layout to the formatter (.prettierrc).
'use strict';
const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  { ignores: ['node_modules/', 'dist/'] },
  js.configs.recommended,
  {
    rules: {
      // Faults the recommended set leaves out, none of which the code has.
      eqeqeq: ['error', 'smart'],
      'no-var': 'error',
      'prefer-const': 'error',
      'no-self-compare': 'error',
      'no-template-curly-in-string': 'error',
      'array-callback-return': 'error',
      'no-unreachable-loop': 'error',
      // Style, not faults: the page turns library errors into messages of its
      // own on purpose, and an escape that is not needed does no harm.
      'preserve-caught-error': 'off',
      'no-useless-escape': 'off',
    },
  },
  // The page's modules run in the browser; only the views, main.js and the
  // engine's worker wrapper reach the page and the browser. The controllers
  // and the modules under them draw nothing: they have the timers, no
  // element, and import no view.
  {
    files: ['src/**/*.js'],
    languageOptions: {
      sourceType: 'module',
      globals: { setTimeout: 'readonly', clearTimeout: 'readonly', setInterval: 'readonly', clearInterval: 'readonly' },
    },
  },
  { files: ['src/view/**/*.js', 'src/main.js', 'src/engine.js'], languageOptions: { globals: globals.browser } },
  {
    files: ['src/*.js'],
    ignores: ['src/main.js'],
    rules: { 'no-restricted-imports': ['error', { patterns: ['./view/*'] }] },
  },
  // The engine's worker is a classic worker script.
  { files: ['public/**/*.js'], languageOptions: { sourceType: 'script', globals: globals.worker } },
  // The build, server, bench and browser tests are Node scripts; the tests and
  // the bench also hand functions to the page, which run there.
  { files: ['*.js', 'test/**/*.js'], languageOptions: { sourceType: 'commonjs', globals: globals.node } },
  { files: ['bench.js', 'test/**/*.js'], languageOptions: { globals: { ...globals.node, ...globals.browser } } },
  { files: ['test/**/*.mjs'], languageOptions: { sourceType: 'module', globals: globals.node } },
  // The engine's test page is a module of the page's kind, served only by the tests.
  { files: ['test/engine-page/**/*.js'], languageOptions: { sourceType: 'module', globals: globals.browser } },
  // troskav-annotate runs under Node; its build defines TROSKAV_VERSION.
  {
    files: ['annotate/**/*.js'],
    languageOptions: { sourceType: 'module', globals: { ...globals.node, TROSKAV_VERSION: 'readonly' } },
  },
];
