// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the built page (dist/) in Debian's Chromium, headless, through
// playwright-core (no browser is downloaded): the engine starts and benches,
// a game is played to mate by clicking squares, an analysis shows three
// lines, a game is reviewed, bad input is refused, and an engine that ends
// after rejecting a position is restarted, two threads work where the page
// is cross-origin isolated, and elsewhere one does and the page says why. Screenshots of the three views go
// to SCREENSHOTS (default ../build-wasm/screenshots).
'use strict';
const { chromium } = require('playwright-core');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { createServer } = require('../server.js');

const shots = path.resolve(process.env.SCREENSHOTS || path.join(__dirname, '..', '..', 'build-wasm', 'screenshots'));
// Bounds for a cold, busy two-core machine.
const long = 180000;

let failures = 0;
async function check(name, body) {
  const started = Date.now();
  try {
    await body();
    console.log(`ok    ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (e) {
    failures += 1;
    console.log(`FAIL  ${name}: ${e.message}`);
  }
}
function expect(condition, message) {
  if (!condition) throw new Error(message);
}

// The mate in two of the play test: White to move, every defence mated.
const mateFen = '6k1/8/5K2/8/8/8/8/R7 w - - 0 1';
const reviewPgn = '1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0';

async function main() {
  const { Chess } = await import('chess.js');
  const executable = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'troskav-chromium-'));
  const server = createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await chromium.launchPersistentContext(profile, { executablePath: executable, headless: true, args,
    viewport: { width: 1200, height: 820 } });
  fs.mkdirSync(shots, { recursive: true });
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('pageerror', (e) => errors.push(e.message));
    page.setDefaultTimeout(long);

    const notice = async () => page.evaluate(() => (document.getElementById('notice').hidden ? '' : document.getElementById('notice').textContent));

    await check('the page loads with no console error; the engine answers uciok and bench', async () => {
      await page.goto(url);
      await page.evaluate(() => window.troskav.engine.ready);
      const log = await page.evaluate(() => window.troskav.engine.lastLines.join('\n'));
      expect(/uciok/.test(log) || (await page.evaluate(() => window.troskav.engine.options.size)) > 0, 'no uciok');
      const bench = await page.evaluate(() => window.troskav.engine.bench());
      expect(bench.nodes === 6526140, `bench gave ${bench.nodes} nodes`);
      console.log(`      bench in the browser: ${bench.nodes} nodes ${bench.nps} nps`);
      expect(errors.length === 0, `console errors: ${errors.join(' | ')}`);
    });

    // The centre of a square on screen, with the board as it is turned.
    async function squareCentre(square) {
      const box = await page.locator('#board cg-board').boundingBox();
      const white = await page.evaluate(() => !document.querySelector('#board .cg-wrap, #board').classList.contains('orientation-black'));
      const file = square.charCodeAt(0) - 97, rank = Number(square[1]) - 1;
      const col = white ? file : 7 - file, row = white ? 7 - rank : rank;
      return { x: box.x + (col + 0.5) * (box.width / 8), y: box.y + (row + 0.5) * (box.height / 8) };
    }
    async function clickMove(from, to) {
      for (const sq of [from, to]) {
        const p = await squareCentre(sq);
        await page.mouse.click(p.x, p.y);
      }
    }
    // A move of `fen` that mates at once, or one after which every reply allows that.
    function matingMove(fen) {
      const c = new Chess(fen);
      const mates = (g) => g.moves({ verbose: true }).find((m) => { g.move(m); const r = g.isCheckmate(); g.undo(); return r; });
      const now = mates(c);
      if (now) return now;
      return c.moves({ verbose: true }).find((m) => {
        c.move(m);
        const ok = !c.isGameOver() && c.moves({ verbose: true }).every((r) => { c.move(r); const y = !!mates(c); c.undo(); return y; });
        c.undo();
        return ok;
      });
    }

    await check('a game from a mate in two is played to its end by clicking squares', async () => {
      const game = new Chess(mateFen);
      expect(!matingMove(mateFen).san.includes('#'), 'the fixture has a mate in one');
      await page.click('#tab-play');
      await page.fill('#play-fen', mateFen);
      await page.fill('#play-time', '0.3');
      await page.click('#play-new');
      for (let moveNumber = 0; moveNumber < 2; ++moveNumber) {
        await page.waitForFunction(() => document.getElementById('play-status').textContent === 'Your move.' &&
          window.troskav.play.chess.turn() === window.troskav.play.person);
        const fen = await page.evaluate(() => window.troskav.play.chess.fen());
        const move = matingMove(fen);
        expect(move, `no mating line in ${fen}`);
        await clickMove(move.from, move.to);
        // The board hands the move to the page a moment after the click.
        await page.waitForFunction((before) => window.troskav.play.chess.fen() !== before, fen);
        game.load(fen);
        game.move(move);
        if (game.isCheckmate()) break;
      }
      await page.waitForFunction(() => /^Checkmate: White wins/.test(document.getElementById('play-status').textContent), null, { timeout: 30000 });
      const pgn = await page.inputValue('#play-pgn');
      expect(/#\s+1-0\s*$/.test(pgn), `PGN does not end in mate: ${pgn}`);
      await page.waitForTimeout(400);  // the board's last move has ended its slide
      await page.screenshot({ path: path.join(shots, 'play.png') });
    });

    await check('a bad FEN is refused with a message, and the page keeps working', async () => {
      await page.fill('#play-fen', 'rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1');
      await page.click('#play-new');
      const text = await notice();
      expect(/^Illegal FEN: /.test(text), `notice: "${text}"`);
      await page.click('#tab-analyse');
      await page.fill('#analyse-fen', '8/8/8/8/8/8/8/8 w - - 0 1');
      await page.click('#analyse-set');
      expect(/^Illegal FEN: /.test(await notice()), 'no message for a board without kings');
    });

    await check('the analysis shows three lines, live, and stops', async () => {
      await page.fill('#analyse-fen', 'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3');
      await page.selectOption('#analyse-multipv', '3');
      await page.click('#analyse-set');
      await page.waitForFunction(() => {
        const lines = [...document.querySelectorAll('#analyse-lines li')];
        return lines.length === 3 && lines.every((l) => /depth ([6-9]|\d\d)/.test(l.textContent));
      });
      const lines = await page.$$eval('#analyse-lines li', (l) => l.map((x) => x.textContent));
      for (const l of lines) expect(/^[+-]?\d+\.\d\d |^#-?\d+ /.test(l) && / 3\. [KQRBNa-h]/.test(l), `line "${l}"`);
      // Each line shows the engine's win/draw/loss figures, which add up.
      const wdls = await page.$$eval('#analyse-lines li .wdl', (l) => l.map((x) => x.textContent));
      expect(wdls.length === 3, `win/draw/loss figures on ${wdls.length} lines`);
      for (const w of wdls) {
        const n = (w.match(/\d+/g) || []).map(Number);
        expect(n.length === 3 && Math.abs(n[0] + n[1] + n[2] - 100) <= 2, `win/draw/loss "${w}"`);
      }
      await page.screenshot({ path: path.join(shots, 'analyse.png') });
      await page.click('#analyse-stop');
      await page.waitForFunction(() => document.getElementById('analyse-status').textContent === 'Stopped.', null, { timeout: 30000 });
    });

    await check('a short game is reviewed: graph, marks with the better move, summary', async () => {
      await page.click('#tab-review');
      await page.fill('#review-pgn', 'this is not a game');
      await page.click('#review-go');
      expect(/^Illegal PGN/.test(await notice()), 'no message for a bad PGN');
      await page.fill('#review-pgn', reviewPgn);
      await page.selectOption('#review-limit', 'depth');
      await page.fill('#review-amount', '8');
      await page.click('#review-go');
      await page.waitForFunction(() => document.getElementById('review-status').textContent === 'Review complete.');
      const dots = await page.$$eval('#review-graph circle', (c) => c.length);
      expect(dots === 8, `${dots} points on the graph`);
      const blunder = await page.$eval('#review-moves li:nth-child(6)', (li) => ({ text: li.textContent, cls: li.className }));
      expect(/Nf6\?\?/.test(blunder.text) && /better was/.test(blunder.text), `3… Nf6 shown as "${blunder.text}"`);
      const summary = await page.$eval('#review-summary', (s) => s.textContent);
      expect(/White/.test(summary) && /Black/.test(summary), 'no summary');
      await page.click('#review-graph circle[data-ply="3"]');
      const current = await page.$eval('#review-moves li.current', (li) => li.dataset.ply);
      expect(current === '3', `the graph's point 3 shows ply ${current}`);
      await page.screenshot({ path: path.join(shots, 'review.png') });
    });

    await check('a promotion asks for the piece', async () => {
      await page.click('#tab-play');
      await page.fill('#play-fen', '7k/P7/8/8/8/8/8/K7 w - - 0 1');
      await page.click('#play-new');
      await page.waitForFunction(() => document.getElementById('play-status').textContent === 'Your move.');
      await clickMove('a7', 'a8');
      await page.click('#promotion button[data-piece="n"]');
      await page.waitForFunction(() => /1\. a8=N/.test(document.getElementById('play-pgn').value));
    });

    await check('a Hash the browser cannot give is refused with a message', async () => {
      await page.selectOption('#hash', '2048');
      await page.waitForFunction(() => /Hash 2048 MB not available, using \d+ KB/.test(document.getElementById('notice').textContent));
      await page.selectOption('#hash', '64');
      await page.evaluate(() => window.troskav.engine.isReady());
    });

    await check('an engine that rejects a position and ends is restarted, and the page says why', async () => {
      // Castling rights without the rook: the rules library lets it through, the engine does not.
      await page.click('#tab-play');
      await page.fill('#play-fen', '4k3/8/8/8/8/8/8/4K2R w Qk - 0 1');
      await page.selectOption('#play-side', 'b');
      await page.click('#play-new');
      await page.waitForFunction(() => /^The engine ended: the engine rejected the input \(NYET/.test(document.getElementById('notice').textContent), null, { timeout: 30000 });
      await page.waitForFunction(() => /cannot play on/.test(document.getElementById('play-status').textContent));
      await page.evaluate(() => window.troskav.engine.ready);
      await page.evaluate(() => window.troskav.engine.isReady());
      await page.selectOption('#play-side', 'auto');
    });

    await check('with two threads the page switches to the threaded build, which benches and searches', async () => {
      expect(await page.evaluate(() => self.crossOriginIsolated), "the server's page is not cross-origin isolated");
      await page.selectOption('#threads', '2');
      await page.waitForFunction(() => document.getElementById('engine-state').textContent.includes('2 threads'));
      const log = await page.evaluate(() => window.troskav.engine.lastLines.join('\n'));
      expect(!/could be started/.test(log), `the second thread could not be started: ${log}`);
      const bench = await page.evaluate(() => window.troskav.engine.bench());
      expect(bench.nodes === 6526140, `bench gave ${bench.nodes} nodes`);
      console.log(`      bench in the threaded build: ${bench.nodes} nodes ${bench.nps} nps`);
      const result = await page.evaluate(() => window.troskav.engine.analyse(null, [], 'depth 14', null, { MultiPV: 1 }));
      expect(/^[a-h][1-8][a-h][1-8]/.test(result.bestmove), `bestmove ${result.bestmove}`);
    });

    await check('a page that is not cross-origin isolated runs one thread and says why', async () => {
      const plain = createServer({ isolated: false });
      await new Promise((resolve) => plain.listen(0, '127.0.0.1', resolve));
      const other = await browser.newPage();
      try {
        other.on('pageerror', (e) => errors.push(e.message));
        await other.goto(`http://127.0.0.1:${plain.address().port}/`);
        await other.evaluate(() => window.troskav.engine.ready);
        const state = await other.evaluate(() => ({
          disabled: document.getElementById('threads').disabled,
          note: document.getElementById('threads-note').textContent,
        }));
        expect(state.disabled && /threads are unavailable: the page is not cross-origin isolated/.test(state.note),
          `threads offered: ${JSON.stringify(state)}`);
        const result = await other.evaluate(() => window.troskav.engine.analyse(null, [], 'depth 8', null, { MultiPV: 1 }));
        expect(/^[a-h][1-8][a-h][1-8]/.test(result.bestmove), `bestmove ${result.bestmove}`);
      } finally {
        await other.close();
        plain.close();
      }
    });

    const unexpected = errors.filter((e) => !/NYET/.test(e));
    if (unexpected.length) {
      failures += 1;
      console.log(`FAIL  console errors during the tests: ${unexpected.join(' | ')}`);
    }
    console.log(`screenshots: ${['play.png', 'analyse.png', 'review.png'].map((f) => path.join(shots, f)).join(' ')}`);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  if (failures) {
    console.log(`${failures} browser test(s) failed`);
    process.exit(1);
  }
  console.log('all browser tests passed');
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
