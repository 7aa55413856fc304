// SPDX-License-Identifier: GPL-3.0-or-later
// What the server and browser tests share: named checks that report "ok" or
// "FAIL" with their time and go on, a count of the failures, the end, and
// for the browser tests Debian's Chromium on the page's server and clicks
// on the board's squares.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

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
  main().then(
    () => {
      if (results.failures) {
        console.log(`${results.failures} ${kind} test(s) failed`);
        process.exit(1);
      }
      console.log(`all ${kind} tests passed`);
    },
    (e) => {
      console.error(e);
      process.exit(1);
    }
  );
}

// The page's server on a free port of 127.0.0.1 and Debian's Chromium,
// headless, through playwright-core (no browser is downloaded):
// { browser, server, url, close }.
async function startBrowser({ viewport = { width: 1366, height: 768 } } = {}) {
  const { chromium } = require('playwright-core');
  const { createServer } = require('../server.js');
  const executable = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'troskav-chromium-'));
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: executable,
    headless: true,
    args,
    viewport,
  });
  const close = async () => {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, server, url, close };
}

// What a browser test does with its pages: `watch(page)` collects the
// page's console errors and sets its waits to `timeout`; `shot(page, name)`
// writes a screenshot into `shots`; `report()` counts the console errors
// (other than an engine's rejection) as a failure and lists the screenshots.
function pageTools({ shots, timeout }) {
  fs.mkdirSync(shots, { recursive: true });
  const taken = [];
  const errors = [];
  return {
    errors,
    watch(page) {
      page.on('console', (m) => {
        if (m.type() === 'error') errors.push(m.text());
      });
      page.on('pageerror', (e) => errors.push(e.message));
      page.setDefaultTimeout(timeout);
    },
    async shot(page, name) {
      await page.waitForTimeout(300); // the board's last move has ended its slide
      await page.screenshot({ path: path.join(shots, name) });
      taken.push(name);
    },
    report() {
      const unexpected = errors.filter((e) => !/NYET/.test(e));
      if (unexpected.length) {
        results.failures += 1;
        console.log(`FAIL  console errors during the tests: ${unexpected.join(' | ')}`);
      }
      console.log(`screenshots: ${taken.map((f) => path.join(shots, f)).join(' ')}`);
    },
  };
}

// The centre of a square on screen, with the board as it is turned.
async function squareCentre(page, square) {
  const box = await page.locator('#board cg-board').boundingBox();
  const white = await page.evaluate(() => !document.querySelector('#board').classList.contains('orientation-black'));
  const file = square.charCodeAt(0) - 97,
    rank = Number(square[1]) - 1;
  const col = white ? file : 7 - file,
    row = white ? 7 - rank : rank;
  return { x: box.x + (col + 0.5) * (box.width / 8), y: box.y + (row + 0.5) * (box.height / 8) };
}

// Clicks the squares in turn, as a person makes a move.
async function clickSquares(page, ...squares) {
  for (const sq of squares) {
    const c = await squareCentre(page, sq);
    await page.mouse.click(c.x, c.y);
  }
}

// The text of a view's notice as the person sees it ('' while it is hidden).
const noticeOf = (page, view) =>
  page.evaluate((v) => {
    const n = document.getElementById(`${v}-notice`);
    return n.hidden ? '' : n.textContent;
  }, view);

module.exports = { check, expect, results, run, startBrowser, pageTools, clickSquares, noticeOf };
