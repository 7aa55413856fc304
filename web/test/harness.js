// SPDX-License-Identifier: GPL-3.0-or-later
// What the server and browser tests share: named checks that report "ok" or
// "FAIL" with their time and go on, and a count of the failures.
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

module.exports = { check, expect, results };
