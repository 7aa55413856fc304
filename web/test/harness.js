// SPDX-License-Identifier: GPL-3.0-or-later
// What the server and browser tests share: named checks that report "ok" or
// "FAIL" with their time and go on, a count of the failures, and the end.
'use strict';

const results = { failures: 0 };

async function check(name, body) {
  const started = Date.now();
  try {
    await body();
    console.log(`ok    ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (e) {
    results.failures += 1;
    console.log(`FAIL  ${name}: ${e.message}`);
  }
}

function expect(condition, message) {
  if (!condition) throw new Error(message);
}

// Runs `main` (async) and ends the process: 0 when every check passed.
function run(kind, main) {
  main().then(() => {
    if (results.failures) {
      console.log(`${results.failures} ${kind} test(s) failed`);
      process.exit(1);
    }
    console.log(`all ${kind} tests passed`);
  }, (e) => {
    console.error(e);
    process.exit(1);
  });
}

module.exports = { check, expect, results, run };
