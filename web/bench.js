// SPDX-License-Identifier: GPL-3.0-or-later
// The page's bench in headless Chromium, to compare built pages:
//
//   node web/bench.js [--rounds 4] [--runs 4] [WEB_DIR ...]
//
// Each WEB_DIR is a web folder of some checkout whose page is built (its
// dist/), this one by default. Round after round, each page is served and
// loaded in turn and runs the engine's bench `runs` times, in a worker of
// the page's one-thread build as the page starts it; at the end the
// median and mean nodes per second of each page are printed. The page's
// bench varies by several percent from run to run, so compare pages only
// within one call, on an idle machine.
'use strict';
const { chromium } = require('playwright-core');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

function options(argv) {
  const o = { rounds: 4, runs: 4, dirs: [] };
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--rounds' || argv[i] === '--runs') o[argv[i].slice(2)] = Number(argv[++i]);
    else o.dirs.push(path.resolve(argv[i]));
  }
  if (!o.dirs.length) o.dirs.push(__dirname);
  if (!(o.rounds >= 1 && o.runs >= 1))
    throw new Error('usage: node web/bench.js [--rounds N] [--runs N] [WEB_DIR ...]');
  return o;
}

async function benchPage(browser, dir, runs) {
  const { createServer } = require(path.join(dir, 'server.js'));
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const page = await browser.newPage();
  page.setDefaultTimeout(600000);
  try {
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    const nps = [];
    for (let i = 0; i < runs; ++i)
      nps.push(
        await page.evaluate(
          () =>
            new Promise((resolve, reject) => {
              const worker = new Worker('engine-worker.js?build=troskav.js');
              worker.onmessage = (e) => {
                const done = /^\d+ nodes (\d+) nps$/.exec(e.data.line || '');
                if (done) {
                  worker.terminate();
                  resolve(Number(done[1]));
                }
              };
              worker.onerror = (e) => reject(new Error(e.message));
              worker.postMessage('bench');
            })
        )
      );
    return nps;
  } finally {
    await page.close();
    await new Promise((resolve) => server.close(resolve));
  }
}

const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function main() {
  const o = options(process.argv.slice(2));
  const executable = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'troskav-bench-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await chromium.launchPersistentContext(profile, { executablePath: executable, headless: true, args });
  const results = new Map(o.dirs.map((d) => [d, []]));
  try {
    for (let round = 0; round < o.rounds; ++round) {
      for (const dir of o.dirs) {
        const nps = await benchPage(browser, dir, o.runs);
        results.get(dir).push(...nps);
        console.log(`round ${round + 1}: ${dir}: ${nps.join(' ')} nps`);
      }
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  for (const [dir, nps] of results) {
    const mean = nps.reduce((a, b) => a + b, 0) / nps.length;
    console.log(`${dir}: ${nps.length} runs, median ${Math.round(median(nps))} nps, mean ${Math.round(mean)} nps`);
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
