// SPDX-License-Identifier: GPL-3.0-or-later
// The page's engine in Chromium: the page loads, names its engine and links
// its licence and the notices of the libraries it bundles; both builds
// bench the native build's node count and search (on the engine's test page,
// test/engine-page/, which runs the page's engine wrapper alone); a Hash the
// browser cannot give is refused in words; an engine that rejects a
// position and ends is restarted and the page says why; two threads switch
// the page to the threaded build; and a page that is not cross-origin
// isolated runs one thread and says why.
'use strict';
const fs = require('fs');
const path = require('path');
const { describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { createServer } = require('../../server.js');
const { browserSession, engineLog, engineReady, noticeOf, serveEnginePage, waitForStatus } = require('../harness.js');

// The node count of the engine's bench, which every build of it gives.
const benchNodes = Number(
  fs.readFileSync(path.join(__dirname, '..', '..', '..', 'tests', 'bench_nodes.txt'), 'utf8').trim()
);

// Analyse shows lines of a search of the start position.
async function analyseStart(page) {
  await page.click('#tab-analyse');
  await page.fill('#analyse-fen', '');
  await page.click('#analyse-set');
  await page.waitForFunction(() => document.querySelectorAll('#analyse-lines li').length > 0);
  await waitForStatus(page, 'analyse', /^Analysing: depth ([6-9]|\d\d)/);
  await page.click('#analyse-stop');
}

describe("the page's engine", () => {
  const session = browserSession();
  let page, log;
  before(async () => {
    page = await session.open();
    log = await engineLog(page);
  });

  session.test('the page loads with no console error and names its engine once it answered uciok', async () => {
    assert.match(await page.textContent('#engine-state'), /^TROSKAV \S+.* · one thread$/);
    assert.ok((await log.received()).includes('uciok'), 'no uciok in the engine log');
  });

  session.test('the page links its licence and the notices of the libraries it bundles', async () => {
    const [notices] = await Promise.all([page.waitForEvent('popup'), page.click('#notices-link')]);
    await notices.waitForLoadState();
    const text = await notices.textContent('body');
    assert.match(text, /chessops [\d.]+ \(GPL-3\.0-or-later\)/);
    assert.match(text, /@badrap\/result [\d.]+ \(MIT\)/);
    assert.match(text, /chessground [\d.]+ \(GPL-3\.0-or-later\)/);
    assert.match(
      text,
      /Permission is hereby granted, free of charge/,
      'the MIT licence text of @badrap/result is missing'
    );
    await notices.close();
    const licence = await (await page.request.get(`${session.url}LICENSE.txt`)).text();
    assert.match(licence, /SPDX-License-Identifier: GPL-3\.0-or-later/);
    assert.match(licence, /GNU GENERAL PUBLIC LICENSE/);
  });

  session.test('a Hash the browser cannot give is refused with a message', async () => {
    await page.click('#tab-play');
    await page.click('#settings summary');
    await page.selectOption('#hash', '2048');
    await page.waitForFunction(() =>
      /the table 2048 MB; it has \d+ MB/.test(document.getElementById('play-notice').textContent)
    );
    await page.selectOption('#hash', '64');
    await page.click('#settings summary');
  });

  session.test(
    'an engine that rejects a position and ends is restarted, and the page says why in plain words',
    async () => {
      // The page refuses such a position itself: this page's worker hands
      // the engine a position with a castling right and no rook in place of
      // the one analysed.
      const other = await session.browser.newPage();
      session.watch(other);
      try {
        const asked = '8/8/8/4k3/8/8/4P3/4K3 w - - 0 1';
        const given = '4k3/8/8/8/8/8/8/4K2R w Qk - 0 1';
        await other.route('**/engine-worker.js*', async (route) => {
          const response = await route.fetch();
          const swap = `;{ const pageLine = self.onmessage; self.onmessage = (e) => pageLine({ data: String(e.data).split(${JSON.stringify(asked)}).join(${JSON.stringify(given)}) }); }`;
          await route.fulfill({ response, body: (await response.text()) + swap });
        });
        await other.goto(session.url);
        await engineReady(other);
        await other.click('#tab-analyse');
        await other.fill('#analyse-fen', asked);
        await other.click('#analyse-set');
        await other
          .waitForFunction(
            () =>
              /^The engine ended: the engine refused the position \(castling rights without the rook or king at home\) and was restarted/.test(
                document.getElementById('analyse-notice').textContent
              ),
            null,
            { timeout: 30000 }
          )
          .catch(async () => {
            throw new Error(`the notice says "${await noticeOf(other, 'analyse')}"`);
          });
        // The new engine searches again.
        await other.fill('#analyse-fen', '');
        await analyseStart(other);
      } finally {
        await other.close();
      }
    }
  );

  session.test('with two threads the page switches to the threaded build, which searches', async () => {
    assert.ok(await page.evaluate(() => self.crossOriginIsolated), "the server's page is not cross-origin isolated");
    const start = await log.mark();
    await page.click('#settings summary');
    await page.selectOption('#threads', '2');
    await page.click('#settings summary');
    await page.waitForFunction(() => document.getElementById('engine-state').textContent.includes('2 threads'));
    await analyseStart(page);
    const said = await log.received(start);
    assert.ok(said.includes('uciok'), 'no new engine was started');
    assert.ok(
      !said.some((l) => /could be started/.test(l)),
      `the second thread could not be started: ${said.join(' | ')}`
    );
    assert.ok((await log.sent(start)).includes('setoption name Threads value 2'), 'Threads 2 was not set');
    await page.click('#settings summary');
    await page.selectOption('#threads', '1');
    await page.click('#settings summary');
    await page.waitForFunction(() => document.getElementById('engine-state').textContent.includes('one thread'));
  });

  session.test('a page that is not cross-origin isolated runs one thread, says why, and searches', async () => {
    const plain = createServer({ isolated: false });
    await new Promise((resolve) => plain.listen(0, '127.0.0.1', resolve));
    const other = await session.browser.newPage();
    session.watch(other);
    try {
      await other.goto(`http://127.0.0.1:${plain.address().port}/`);
      await engineReady(other);
      const s = await other.evaluate(() => ({
        disabled: document.getElementById('threads').disabled,
        note: document.getElementById('threads-note').textContent,
      }));
      assert.ok(
        s.disabled && /threads are unavailable: the page is not cross-origin isolated/.test(s.note),
        `threads offered: ${JSON.stringify(s)}`
      );
      await analyseStart(other);
    } finally {
      await other.close();
      plain.close();
    }
  });

  describe("the engine's builds on the engine's test page", () => {
    let served, tester;
    before(async () => {
      served = await serveEnginePage();
      tester = await session.browser.newPage();
      session.watch(tester);
      await tester.goto(served.url);
      await tester.waitForFunction(() => window.engineTest);
    });
    after(async () => {
      await tester.close();
      served.close();
    });

    session.test('the one-thread build benches the native node count and searches', async () => {
      const { result } = await tester.evaluate(() => window.engineTest.bench(1));
      assert.equal(result.nodes, benchNodes);
      console.log(`      bench in the browser: ${result.nodes} nodes ${result.nps} nps`);
      const search = await tester.evaluate(() => window.engineTest.search(1, 'depth 8'));
      assert.match(search.result.bestmove, /^[a-h][1-8][a-h][1-8]/);
    });

    session.test('the threaded build with two threads benches the native node count and searches', async () => {
      assert.ok(
        await tester.evaluate(() => window.engineTest.isolated()),
        'the test page is not cross-origin isolated'
      );
      const bench = await tester.evaluate(() => window.engineTest.bench(2));
      assert.equal(bench.result.nodes, benchNodes);
      console.log(`      bench in the threaded build: ${bench.result.nodes} nodes ${bench.result.nps} nps`);
      const search = await tester.evaluate(() => window.engineTest.search(2, 'depth 14'));
      assert.match(search.result.bestmove, /^[a-h][1-8][a-h][1-8]/);
      const lines = [...bench.lines, ...search.lines];
      assert.ok(
        !lines.some((l) => /could be started/.test(l)),
        `the second thread could not be started: ${lines.join(' | ')}`
      );
    });
  });
});
