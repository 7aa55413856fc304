// SPDX-License-Identifier: GPL-3.0-or-later
// What the browser tests share: Debian's Chromium on the page's server, one
// per test file (node:test's before/after), pages that report their console
// errors, screenshots (of every open page when a case fails), and what a
// person does and reads on the page: clicks on the board's squares, the
// board's pieces as drawn, a view's notice, status and moves, Play's game as
// its PGN, and the engine log's lines.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { before, after, afterEach, test } = require('node:test');
const assert = require('node:assert/strict');

// Bounds for a cold, busy two-core machine.
const long = 180000;

// Where screenshots go: SCREENSHOTS (default ../build-wasm/screenshots), and
// a failed case's in FAILURES (default a folder of the system's temp).
const shotFolder = path.resolve(
  process.env.SCREENSHOTS || path.join(__dirname, '..', '..', 'build-wasm', 'screenshots')
);
const failureFolder = path.resolve(process.env.FAILURES || path.join(os.tmpdir(), 'troskav-browser-failures'));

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

// The browser of a test file: started before its first case and closed after
// its last. `session.open(size, address)` opens a page on the server (watched
// for console errors, its waits bounded by `timeout`) and waits for the
// engine; `session.test(name, body)` is a case that fails on a console error
// (other than an engine's rejection) and, when it fails, screenshots every
// open page into FAILURES; `session.shot(page, name)` writes a screenshot
// into SCREENSHOTS/`folder`.
function browserSession({ folder = '', timeout = long } = {}) {
  const shots = path.join(shotFolder, folder);
  const session = { browser: null, url: '', pages: [], errors: [] };
  let close = null;
  before(async () => {
    fs.mkdirSync(shots, { recursive: true });
    const started = await startBrowser();
    session.browser = started.browser;
    session.url = started.url;
    close = started.close;
  });
  after(async () => {
    if (close) await close();
  });
  afterEach(() => {
    const unexpected = session.errors.filter((e) => !/NYET/.test(e));
    session.errors.length = 0;
    assert.deepEqual(unexpected, [], 'console errors on the page');
  });
  session.watch = (page, label = '') => {
    page.on('console', (m) => {
      if (m.type() === 'error') session.errors.push(`${label}${m.text()}`);
    });
    page.on('pageerror', (e) => session.errors.push(`${label}${e.message}`));
    page.on('close', () => session.pages.splice(session.pages.indexOf(page), 1));
    page.setDefaultTimeout(timeout);
    session.pages.push(page);
  };
  session.open = async ({ width = 1366, height = 768 } = {}, address = '') => {
    const page = await session.browser.newPage();
    session.watch(page, width < 600 ? `${width} px: ` : '');
    await page.setViewportSize({ width, height });
    await page.goto(session.url + address);
    await engineReady(page);
    return page;
  };
  session.shot = async (page, name) => {
    await page.waitForTimeout(300); // the board's last move has ended its slide
    await page.screenshot({ path: path.join(shots, name) });
  };
  session.test = (name, body, options = {}) =>
    test(name, options, async (t) => {
      try {
        await body(t);
      } catch (e) {
        fs.mkdirSync(failureFolder, { recursive: true });
        const base = name.replace(/[^A-Za-z0-9]+/g, '-').slice(0, 80);
        const taken = [];
        for (const [k, page] of session.pages.entries()) {
          const file = path.join(failureFolder, `${base}-${k}.png`);
          try {
            await page.screenshot({ path: file, timeout: 10000 });
            taken.push(file);
          } catch {
            // A page that cannot be drawn any more has nothing to show.
          }
        }
        if (taken.length) t.diagnostic(`screenshots: ${taken.join(' ')}`);
        throw e;
      }
    });
  return session;
}

// The engine's test page (test/engine-page/) on a server of its own, cross-
// origin isolated: its script bundled with the page's engine wrapper, beside
// the built page's worker and engine builds. { url, close }.
async function serveEnginePage() {
  const esbuild = require('esbuild');
  const { createServer } = require('../server.js');
  const source = path.join(__dirname, 'engine-page');
  const dist = path.join(__dirname, '..', 'dist');
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'troskav-engine-page-'));
  await esbuild.build({
    entryPoints: [path.join(source, 'engine-page.js')],
    bundle: true,
    format: 'esm',
    outfile: path.join(root, 'engine-page.js'),
    logLevel: 'warning',
  });
  fs.copyFileSync(path.join(source, 'index.html'), path.join(root, 'index.html'));
  for (const f of fs.readdirSync(dist))
    if (/^(engine-worker\.js|troskav(-mt)?\.(js|wasm)|troskav-mt\.worker\.js)$/.test(f))
      fs.symlinkSync(path.join(dist, f), path.join(root, f));
  const server = createServer({ root });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => {
      server.close();
      fs.rmSync(root, { recursive: true, force: true });
    },
  };
}

// The engine has answered "uciok" and "readyok": the header names it.
const engineReady = (page) => page.waitForFunction(() => /·/.test(document.getElementById('engine-state').textContent));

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
  await page.locator('#board').scrollIntoViewIfNeeded();
  for (const sq of squares) {
    const c = await squareCentre(page, sq);
    await page.mouse.click(c.x, c.y);
  }
}

// The board's pieces as chessground draws them, read from their elements'
// classes ("white knight") and places (translate(x, y) in the board's box,
// turned with the board), as a FEN placement, a8 first; null while a piece
// still slides. It runs in the page.
function drawnPlacement() {
  const wrap = document.querySelector('#board');
  const board = wrap.querySelector('cg-board');
  if (!board) return null;
  const white = !wrap.classList.contains('orientation-black');
  const size = board.getBoundingClientRect().width / 8;
  const letters = { king: 'k', queen: 'q', rook: 'r', bishop: 'b', knight: 'n', pawn: 'p' };
  const grid = Array.from({ length: 8 }, () => Array(8).fill(''));
  for (const piece of board.querySelectorAll('piece')) {
    if (piece.classList.contains('fading') || piece.classList.contains('ghost')) continue;
    if (piece.classList.contains('anim')) return null;
    const m = /translate\((-?[\d.]+)px,\s*(-?[\d.]+)px\)/.exec(piece.style.transform);
    const type = Object.keys(letters).find((t) => piece.classList.contains(t));
    if (!m || !type) continue;
    const col = Math.round(Number(m[1]) / size),
      row = Math.round(Number(m[2]) / size);
    const file = white ? col : 7 - col,
      rank = white ? 7 - row : row;
    grid[7 - rank][file] = piece.classList.contains('white') ? letters[type].toUpperCase() : letters[type];
  }
  return grid
    .map((row) => {
      let out = '',
        empty = 0;
      for (const c of row) {
        if (!c) ++empty;
        else {
          out += (empty || '') + c;
          empty = 0;
        }
      }
      return out + (empty || '');
    })
    .join('/');
}

// What the board shows, once no piece slides.
async function boardPlacement(page) {
  const handle = await page.waitForFunction(drawnPlacement, null, { timeout: 30000 });
  return handle.jsonValue();
}

// Waits until the board shows `placement` (a FEN's first field, or a whole FEN).
async function waitForPlacement(page, placement, timeout) {
  const wanted = placement.split(' ')[0];
  const reader = `(${drawnPlacement.toString()})()`;
  await page
    .waitForFunction(`${reader} === ${JSON.stringify(wanted)}`, null, timeout ? { timeout } : {})
    .catch(async () => {
      throw new Error(`the board shows ${await boardPlacement(page)}, not ${wanted}`);
    });
}

// The text of a view's notice as the person sees it ('' while it is hidden).
const noticeOf = (page, view) =>
  page.evaluate((v) => {
    const n = document.getElementById(`${v}-notice`);
    return n.hidden ? '' : n.textContent;
  }, view);

const statusOf = (page, view) => page.textContent(`#${view}-status`);

// Waits until a view's status line matches `pattern`.
const waitForStatus = (page, view, pattern, timeout) =>
  page.waitForFunction(
    ([v, source]) => new RegExp(source).test(document.getElementById(`${v}-status`).textContent),
    [view, pattern.source],
    timeout ? { timeout } : {}
  );

// The moves of a view's list as shown, the main line's: their SAN.
const movesOf = (page, view) => page.$$eval(`#${view}-moves .move.main .san`, (m) => m.map((x) => x.textContent));

// Waits until a view's list holds `count` moves of its main line.
const waitForMoves = (page, view, count, timeout) =>
  page.waitForFunction(
    ([v, n]) => document.querySelectorAll(`#${v}-moves .move.main`).length === n,
    [view, count],
    timeout ? { timeout } : {}
  );

// The highlighted move of a view's list: its index in the main line (-1:
// none, the start) and its SAN.
const currentMove = (page, view) =>
  page.evaluate((v) => {
    const moves = [...document.querySelectorAll(`#${v}-moves .move.main`)];
    const k = moves.findIndex((m) => m.classList.contains('current'));
    return { index: k, san: k >= 0 ? moves[k].querySelector('.san').textContent : '' };
  }, view);

// Play shows the person's turn.
const waitYourMove = (page) =>
  page.waitForFunction(() => document.getElementById('play-status').textContent === 'Your move.');

// Starts a game in Play from `fen` ('' the start), the person playing `side`.
async function newGame(page, fen, { side = 'auto', clock = '' } = {}) {
  await page.click('#tab-play');
  await page.fill('#play-fen', fen);
  await page.selectOption('#play-side', side);
  await page.selectOption('#play-clock', clock);
  await page.click('#play-new');
}

// Play's game as its PGN box holds it, read back: { chess960, fen (of the
// last position), fens (after each move), moves (SAN) }.
async function playedGame(page) {
  const { importPgn, mainLine } = await import('../src/pgn.js');
  const tree = importPgn(await page.inputValue('#play-pgn')).tree;
  const line = mainLine(tree.root);
  return {
    chess960: tree.chess960,
    fen: (line[line.length - 1] || tree.root).fen,
    fens: line.map((n) => n.fen),
    moves: line.map((n) => n.san),
  };
}

// The engine log (the "Engine log" box at the foot of the page), opened as a
// person opens it and read as it grows: every line it shows from then on is
// kept, so that none is lost when the box keeps only its last ones.
// `sent()` gives the lines sent to the engine ("> " in the box) since the
// log was opened, `received()` those it answered ("< "), each without its
// mark; `mark()` a place to count from (sent(place)).
async function engineLog(page) {
  await page.evaluate(() => {
    const box = document.getElementById('log');
    const seen = (window.testLog = { lines: [], last: null });
    new MutationObserver((records) => {
      for (const r of records)
        for (const node of r.addedNodes) {
          const now = node.textContent.split('\n');
          if (seen.last === null) seen.lines.push(...now);
          else if (now.join('\n') !== seen.last) seen.lines.push(now[now.length - 1]);
          seen.last = now.join('\n');
        }
    }).observe(box, { childList: true });
  });
  await page.click('#log-box summary');
  await page.waitForFunction(() => window.testLog.last !== null);
  await page.evaluate(() => scrollTo(0, 0));
  const lines = (from, prefix) =>
    page.evaluate(
      ([f, p]) =>
        window.testLog.lines
          .slice(f)
          .filter((l) => l.startsWith(p))
          .map((l) => l.slice(2)),
      [from, prefix]
    );
  return {
    mark: () => page.evaluate(() => window.testLog.lines.length),
    sent: (from = 0) => lines(from, '> '),
    received: (from = 0) => lines(from, '< '),
  };
}

module.exports = {
  long,
  startBrowser,
  browserSession,
  serveEnginePage,
  engineReady,
  clickSquares,
  boardPlacement,
  waitForPlacement,
  noticeOf,
  statusOf,
  waitForStatus,
  movesOf,
  waitForMoves,
  currentMove,
  waitYourMove,
  newGame,
  playedGame,
  engineLog,
};
