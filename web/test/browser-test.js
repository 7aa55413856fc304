// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the built page (dist/) in Debian's Chromium, headless, through
// playwright-core (no browser is downloaded), as a person uses it: clicks
// and keys at desktop size (1366×768) and phone size (390×844 and 360 wide),
// with real games. Each view keeps its own position and search, analysis
// and review run at full strength whatever a game set, clicks land after
// the layout moves, reviews mark the moves with the better move, PGN files
// of the usual kinds are read, positions are refused in plain words, play
// has takeback, a clock and a promotion dialog with a cancel, and the
// engine's builds (one thread, threads) work. Screenshots of every view at
// both sizes go to SCREENSHOTS (default ../build-wasm/screenshots).
'use strict';
const fs = require('fs');
const path = require('path');
const { createServer } = require('../server.js');
const { check, expect, run, startBrowser, pageTools, clickSquares, noticeOf } = require('./harness.js');
const { shortGame, operaGame, lichessGame } = require('./games.js');

const shots = path.resolve(process.env.SCREENSHOTS || path.join(__dirname, '..', '..', 'build-wasm', 'screenshots'));
// Bounds for a cold, busy two-core machine.
const long = 180000;
// The node count of the engine's bench, which every build of it gives.
const benchNodes = Number(fs.readFileSync(path.join(__dirname, '..', '..', 'tests', 'bench_nodes.txt'), 'utf8').trim());

// The mate in two of the play test: White to move, every defence mated.
const mateFen = '6k1/8/5K2/8/8/8/8/R7 w - - 0 1';

async function main() {
  const { Rules } = await import('../src/rules.js');
  const { browser, url, close } = await startBrowser();
  const { errors, watch, shot, report } = pageTools({ shots, timeout: long });
  try {
    const page = await browser.newPage();
    watch(page);
    const notice = (view) => noticeOf(page, view);
    const state = (expr) => page.evaluate(expr);

    const clickMove = (from, to, p = page) => clickSquares(p, from, to);
    const playFen = (p = page) => p.evaluate(() => window.troskav.play.last.fen);
    const waitYourMove = (p = page) =>
      p.waitForFunction(() => document.getElementById('play-status').textContent === 'Your move.');
    async function newGame(fen, { side = 'auto', clock = '', p = page } = {}) {
      await p.click('#tab-play');
      await p.fill('#play-fen', fen);
      await p.selectOption('#play-side', side);
      await p.selectOption('#play-clock', clock);
      await p.click('#play-new');
    }
    // A move of `fen` that mates at once, or one after which every reply allows that.
    // The legal moves of `rules`, each with the position after it (`after`).
    function legalMoves(rules) {
      const out = new Map();
      for (const [from, tos] of rules.dests())
        for (const to of tos) {
          const after = rules.clone();
          const m = after.playUci(from + to + (rules.isPromotion(from, to) ? 'q' : ''));
          if (m && !out.has(m.uci)) out.set(m.uci, { ...m, after });
        }
      return [...out.values()];
    }
    function matingMove(fen) {
      const mates = (r) => legalMoves(r).find((m) => m.after.isCheckmate());
      const start = new Rules(fen);
      return (
        mates(start) ||
        legalMoves(start).find((m) => !m.after.isGameOver() && legalMoves(m.after).every((r) => !!mates(r.after)))
      );
    }
    async function review(pgn, { limit = 'nodes', amount = '100000', game } = {}) {
      await page.click('#tab-review');
      await page.fill('#review-pgn', pgn);
      if (game !== undefined) await page.selectOption('#review-game', String(game));
      await page.selectOption('#review-limit', limit);
      await page.fill('#review-amount', amount);
      await page.click('#review-go');
    }
    const reviewDone = () =>
      page.waitForFunction(() => /^Review complete/.test(document.getElementById('review-status').textContent));

    await check('the page loads with no console error; the engine answers uciok and bench', async () => {
      await page.goto(url);
      await state(() => window.troskav.engine.ready);
      expect((await state(() => window.troskav.engine.options.size)) > 0, 'no options: no uciok');
      const bench = await state(() => window.troskav.engine.bench());
      expect(bench.nodes === benchNodes, `bench gave ${bench.nodes} nodes, not ${benchNodes}`);
      console.log(`      bench in the browser: ${bench.nodes} nodes ${bench.nps} nps`);
      expect(errors.length === 0, `console errors: ${errors.join(' | ')}`);
    });

    await check('the page links its licence and the notices of the libraries it bundles', async () => {
      const [notices] = await Promise.all([page.waitForEvent('popup'), page.click('#notices-link')]);
      await notices.waitForLoadState();
      const text = await notices.textContent('body');
      expect(
        /chessops [\d.]+ \(GPL-3\.0-or-later\)/.test(text) &&
          /@badrap\/result [\d.]+ \(MIT\)/.test(text) &&
          /chessground [\d.]+ \(GPL-3\.0-or-later\)/.test(text),
        'the notices do not name the bundled libraries'
      );
      expect(
        /Permission is hereby granted, free of charge/.test(text),
        'the MIT licence text of @badrap/result is missing'
      );
      await notices.close();
      const licence = await (await page.request.get(`${url}LICENSE.txt`)).text();
      expect(
        /SPDX-License-Identifier: GPL-3\.0-or-later/.test(licence) && /GNU GENERAL PUBLIC LICENSE/.test(licence),
        'no licence'
      );
    });

    await check(
      'a game from a mate in two is played to its end by clicking squares, with its moves listed',
      async () => {
        expect(!matingMove(mateFen).san.includes('#'), 'the fixture has a mate in one');
        await page.fill('#play-time', '0.3');
        await newGame(mateFen);
        for (let moveNumber = 0; moveNumber < 2; ++moveNumber) {
          await waitYourMove();
          const fen = await playFen();
          const move = matingMove(fen);
          expect(move, `no mating line in ${fen}`);
          await clickMove(move.from, move.to);
          await page.waitForFunction((before) => window.troskav.play.last.fen !== before, fen);
          if (move.after.isCheckmate()) break;
        }
        await page.waitForFunction(
          () => /^Checkmate: White wins/.test(document.getElementById('play-status').textContent),
          null,
          { timeout: 30000 }
        );
        const pgn = await page.inputValue('#play-pgn');
        expect(/#\s+1-0\s*$/.test(pgn), `PGN does not end in mate: ${pgn}`);
        const listed = await page.$$eval('#play-moves .move', (m) => m.length);
        expect(listed === 3, `${listed} moves in the list`);
        await shot(page, 'desktop-play.png');
      }
    );

    await check('positions are refused in plain words, in the view that was asked', async () => {
      const cases = [
        ['rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', /eight ranks/],
        ['8/8/8/8/8/3kK3/8/8 w - - 0 1', /the kings stand next to each other/],
        ['4k3/8/8/8/8/8/4q3/4K3 b - - 0 1', /the side not to move \(White\) is in check/],
        ['4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1', /Black has more than 8 pawns/],
        ['4k3/8/8/8/8/8/8/4K2R w Qk - 0 1', /castling rights without the rook or king at home/],
      ];
      for (const [fen, words] of cases) {
        await newGame(fen);
        const text = await notice('play');
        expect(words.test(text) && !/NYET|Invalid FEN/.test(text), `play, ${fen}: "${text}"`);
      }
      await page.click('#tab-analyse');
      expect((await notice('analyse')) === '', 'the notice of Play shows in Analyse');
      await page.fill('#analyse-fen', '8/8/8/8/8/8/8/8 w - - 0 1');
      await page.click('#analyse-set');
      expect(/White has no king/.test(await notice('analyse')), 'no message for a board without kings');
      await page.click('#tab-play');
      expect(/castling rights/.test(await notice('play')), 'Play lost its notice');
      await page.fill('#play-fen', '');
      await page.click('#play-new');
      expect((await notice('play')) === '', 'a good position kept the notice');
    });

    await check(
      'the analysis shows three lines with an arrow; a click on a line plays it; keys step through',
      async () => {
        await page.click('#tab-analyse');
        await page.fill('#analyse-fen', 'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3');
        await page.selectOption('#analyse-multipv', '3');
        await page.click('#analyse-set');
        await page.waitForFunction(() => {
          const lines = [...document.querySelectorAll('#analyse-lines li')];
          return lines.length === 3 && lines.every((l) => /depth ([6-9]|\d\d)/.test(l.textContent));
        });
        const lines = await page.$$eval('#analyse-lines li', (l) => l.map((x) => x.textContent));
        for (const l of lines) expect(/^[+−]?\d+\.\d\d |^#-?\d+ /.test(l) && / 3\. [KQRBNa-h]/.test(l), `line "${l}"`);
        const wdls = await page.$$eval('#analyse-lines li .wdl', (l) => l.map((x) => x.textContent));
        expect(wdls.length === 3, `win/draw/loss figures on ${wdls.length} lines`);
        for (const w of wdls) {
          const n = (w.match(/\d+/g) || []).map(Number);
          expect(n.length === 3 && Math.abs(n[0] + n[1] + n[2] - 100) <= 2, `win/draw/loss "${w}"`);
        }
        const arrows = await page.$$eval(
          '#board svg.cg-shapes line, #board svg.cg-custom-svgs line, #board svg line',
          (l) => l.length
        );
        expect(arrows >= 1, 'no best-move arrow');
        const number = await page.$eval('#eval-number', (e) => ({
          text: e.textContent,
          size: parseFloat(getComputedStyle(e).fontSize),
        }));
        expect(
          /^[+−]?\d+\.\d\d$|^#/.test(number.text) && number.size >= 16,
          `evaluation shown as ${JSON.stringify(number)}`
        );
        expect(/#fen=r1bqkbnr/.test(await state(() => location.hash)), 'the address does not carry the position');
        await shot(page, 'desktop-analyse.png');
        // The second move of the first line: both moves are played.
        const pv = await page.$$eval('#analyse-lines li:first-child .pv-move', (m) => m.map((x) => x.textContent));
        await page.click('#analyse-lines li:first-child .pv-move:nth-child(2)');
        await page.waitForFunction(
          () => window.troskav.analysis.current.parent?.parent === window.troskav.analysis.root
        );
        const listed = await page.$$eval('#analyse-moves .move', (m) => m.map((x) => x.textContent));
        expect(listed.length === 2 && listed[1].includes(pv[1]), `the list shows ${listed} for ${pv}`);
        // The search goes on from the new position (an older search that ends does not stop it).
        await page.waitForFunction(
          () =>
            document.querySelectorAll('#analyse-lines li').length === 3 &&
            /^Analysing: depth ([6-9]|\d\d)/.test(document.getElementById('analyse-status').textContent)
        );
        await page.selectOption('#analyse-multipv', '2');
        await page.waitForFunction(
          () =>
            document.querySelectorAll('#analyse-lines li').length === 2 &&
            /^Analysing: depth ([6-9]|\d\d)/.test(document.getElementById('analyse-status').textContent)
        );
        await page.keyboard.press('ArrowLeft');
        expect(
          await state(() => window.troskav.analysis.current.parent === window.troskav.analysis.root),
          '← did not go back'
        );
        await page.keyboard.press('Home');
        expect(await state(() => window.troskav.analysis.current === window.troskav.analysis.root), 'Home');
        await page.keyboard.press('End');
        expect(
          await state(() => window.troskav.analysis.current.parent?.parent === window.troskav.analysis.root),
          'End'
        );
        await page.click('#analyse-stop');
        await page.waitForFunction(() => document.getElementById('analyse-status').textContent === 'Stopped.', null, {
          timeout: 30000,
        });
      }
    );

    await check('the analysis shows the evaluation by term behind a toggle, adding up to the total', async () => {
      await page.click('#tab-analyse');
      await page.fill('#analyse-fen', 'r1b2rk1/pp1nqppp/2p1p3/3pP3/2PP4/2N2N2/PP1Q1PPP/R3KB1R b KQ - 0 11');
      await page.click('#analyse-set');
      expect(!(await page.isVisible('#analyse-terms')), 'the breakdown shows before the toggle is opened');
      await page.click('#analyse-terms-box summary');
      await page.waitForFunction(() => document.querySelector('#analyse-terms tr.total'), null, { timeout: 30000 });
      const rows = await page.$$eval('#analyse-terms tr', (r) =>
        r.map((x) => [...x.children].map((c) => c.textContent))
      );
      const value = (t) => Number(t.replace('−', '-').replace('+', ''));
      const body = rows.slice(1, -1),
        total = rows[rows.length - 1];
      const sum = body.reduce((s, r) => s + Math.round(value(r[3]) * 100), 0);
      expect(
        body.length >= 8 && body[0][0] === 'Material' && sum === Math.round(value(total[3]) * 100),
        `rows ${JSON.stringify(rows)}`
      );
      // The search goes on beside it, and a new position brings its own breakdown.
      await page.waitForFunction(() => /^Analysing: depth/.test(document.getElementById('analyse-status').textContent));
      await page.click('#analyse-lines li:first-child .pv-move:nth-child(1)');
      await page.waitForFunction(
        (fen) =>
          document.getElementById('analyse-terms').dataset.fen &&
          document.getElementById('analyse-terms').dataset.fen !== fen,
        'r1b2rk1/pp1nqppp/2p1p3/3pP3/2PP4/2N2N2/PP1Q1PPP/R3KB1R b KQ - 0 11',
        { timeout: 30000 }
      );
      await page.waitForFunction(() => /^Analysing: depth/.test(document.getElementById('analyse-status').textContent));
      await shot(page, 'desktop-analyse-terms.png');
      await page.click('#analyse-stop');
      await page.click('#analyse-terms-box summary');
    });

    await check('a running review does not reach Play or Analyse, and goes on when shown again', async () => {
      await review(operaGame, { amount: '200000' });
      await page.waitForFunction(() => document.getElementById('review-progress').value >= 2);
      await newGame('');
      await waitYourMove();
      const paused = await state(() => document.getElementById('review-progress').value);
      await clickMove('e2', 'e4');
      await page.waitForFunction(() => window.troskav.play.last.parent?.parent === window.troskav.play.root, null, {
        timeout: 60000,
      });
      const boardFen = await state(() => window.troskav.board.ground.getFen());
      expect(
        boardFen === (await playFen()).split(' ')[0],
        `the board shows ${boardFen}, the game is at ${await playFen()}`
      );
      await page.click('#tab-analyse');
      const fen = '8/5k2/8/8/8/2K5/4Q3/8 w - - 0 1';
      await page.fill('#analyse-fen', fen);
      await page.click('#analyse-set');
      await page.waitForFunction(() => document.querySelectorAll('#analyse-lines li').length > 0);
      expect(
        (await state(() => window.troskav.board.ground.getFen())) === fen.split(' ')[0],
        'the board does not show the position set'
      );
      expect((await page.inputValue('#analyse-fen')) === fen, 'the FEN box changed');
      await page.click('#analyse-stop');
      expect(
        (await state(() => document.getElementById('review-progress').value)) <= paused + 1,
        'the review ran on while hidden'
      );
      await page.click('#tab-review');
      await reviewDone();
      const points = await page.$$eval('#review-graph circle', (c) => c.length);
      expect(points === 34, `${points} points for 34 positions`);
      const opening = await page.textContent('#review-opening');
      expect(opening === 'Philidor Defense', `the opening is named "${opening}"`);
      await shot(page, 'desktop-review.png');
    });

    await check('analysis and review run at full strength whatever a game set before', async () => {
      await review(shortGame, { amount: '60000' });
      await reviewDone();
      const first = await state(() => JSON.stringify(window.troskav.review.evals.map((e) => e.score)));
      await page.click('#tab-play');
      await page.selectOption('#play-mode', 'strength');
      const min = await page.getAttribute('#play-elo', 'min');
      const max = await page.getAttribute('#play-elo', 'max');
      // The range ends at full strength as measured (doc/strength.md).
      expect(min === '1000' && max === '2300', `the page offers UCI_Elo ${min} to ${max}`);
      await page.fill('#play-elo', min);
      await newGame('', { side: 'b' });
      await page.waitForFunction(() => window.troskav.play.last !== window.troskav.play.root);
      await page.selectOption('#play-mode', 'time');
      await page.evaluate(() => {
        window.troskav.logStart = window.troskav.engine.sent.length;
      });
      await review(shortGame, { amount: '60000' });
      await reviewDone();
      const second = await state(() => JSON.stringify(window.troskav.review.evals.map((e) => e.score)));
      expect(first === second, `the review changed after a game at strength: ${first} then ${second}`);
      const sent = await state(() => window.troskav.engine.sent.slice(window.troskav.logStart));
      const go = sent.findIndex((l) => l.startsWith('go '));
      expect(
        sent.slice(0, go).includes('setoption name UCI_LimitStrength value false'),
        `sent before the first go: ${sent.slice(0, go).join(' | ')}`
      );
    });

    await check('clicks land on their squares after the layout moved and after a resize', async () => {
      for (const change of ['header', 'resize']) {
        await newGame('');
        await waitYourMove();
        await clickMove('g1', 'f1'); // not a move: the board has read its place
        if (change === 'header')
          await page.evaluate(() => {
            document.querySelector('header').style.paddingTop = '57px';
          });
        else await page.setViewportSize({ width: 1100, height: 700 });
        await clickMove('d2', 'd4');
        await page
          .waitForFunction(() => window.troskav.play.root.children[0]?.san === 'd4', null, { timeout: 10000 })
          .catch(() => {
            throw new Error(`after the ${change} change the click missed d2-d4`);
          });
        await page.evaluate(() => {
          document.querySelector('header').style.paddingTop = '';
        });
        await page.setViewportSize({ width: 1366, height: 768 });
      }
    });

    await check("a review marks the blunder with the better move and its line, and each side's accuracy", async () => {
      await review(shortGame, { amount: '150000' });
      await reviewDone();
      const marked = await page.$eval('#review-moves .move:nth-of-type(6)', (m) => ({
        text: m.textContent,
        cls: m.className,
        title: m.title,
      }));
      expect(
        /Nf6\?\?/.test(marked.text) && /blunder/.test(marked.cls) && /better was/.test(marked.title),
        `3… Nf6 shown as ${JSON.stringify(marked)}`
      );
      await page.click('#review-moves .move:nth-of-type(6)');
      const comment = await page.textContent('#review-comment');
      expect(/blunder\. Better was \S+: 3… \S+ 4\./.test(comment), `comment "${comment}"`);
      // The reasons: the mate it allows with its line, in the comment and beside the move.
      const reasons = await page.$$eval('#review-reasons li', (l) => l.map((x) => x.textContent));
      expect(
        reasons.length >= 1 && reasons.length <= 3 && reasons[0] === 'it allows mate in 1: 4. Qxf7#',
        `reasons ${JSON.stringify(reasons)}`
      );
      const beside = await page
        .$eval('#review-moves .move:nth-of-type(6) + .reason', (r) => r.textContent)
        .catch(() => '');
      expect(beside.startsWith('it allows mate in 1: 4. Qxf7#'), `beside the move: "${beside}"`);
      await shot(page, 'desktop-review-reasons.png');
      const accuracy = await page.$$eval('#review-summary tr[data-side] td:nth-child(2)', (t) =>
        t.map((x) => x.textContent)
      );
      expect(
        accuracy.length === 2 &&
          accuracy.every((a) => /^\d+%$/.test(a)) &&
          parseInt(accuracy[1]) < parseInt(accuracy[0]),
        `accuracy ${accuracy}`
      );
      // No move the engine itself preferred is marked.
      const own = await state(
        () =>
          window.troskav.review.verdicts.filter(
            (v, k) => v.mark && window.troskav.review.evals[k].best === window.troskav.review.moves[k].uci
          ).length
      );
      expect(own === 0, `${own} of the engine's own moves are marked`);
      await page.click('#review-graph circle[data-ply="3"]');
      expect(
        (await page.$eval('#review-moves .move.current', (m) => m.textContent)).includes('Qh5'),
        "the graph's point 3 does not show 2. Qh5"
      );
      await page.keyboard.press('ArrowRight');
      expect(
        (await page.$eval('#review-moves .move.current', (m) => m.textContent)).includes('Nc6'),
        '→ did not step on'
      );
      await page.click('#review-export');
      const exported = await page.inputValue('#review-export-text');
      expect(
        /(3\.\.\. )?Nf6 \$4\s\{ \[%eval #?-?\d[^\]]*\] it allows mate in 1/.test(exported) && /\[%eval /.test(exported),
        `export: ${exported}`
      );
    });

    await check(
      'PGN files of the usual kinds are read: lichess exports, several games, variations, Chess960',
      async () => {
        await review(lichessGame, { limit: 'depth', amount: '6' });
        await reviewDone();
        const side = await page.$$eval('#review-moves .move.side', (m) => m.map((x) => x.textContent));
        expect(side.length === 3 && /Nc6/.test(side[0]), `variation shown as ${side}`);
        const comments = await page.$$eval('#review-moves .comment', (c) => c.map((x) => x.textContent));
        expect(
          comments.some((c) => c === 'A second comment') && !comments.some((c) => /%clk/.test(c)),
          `comments ${comments}`
        );
        await page.fill('#review-pgn', `${shortGame}\n\n${operaGame}`);
        await page.dispatchEvent('#review-pgn', 'input');
        // The chooser is drawn once the typing pauses.
        await page.waitForFunction(() => document.getElementById('review-game').options.length === 2);
        const games = await page.$$eval('#review-game option', (o) => o.map((x) => x.textContent));
        expect(games.length === 2 && /Morphy/.test(games[1]), `games offered: ${games}`);
        await page.selectOption('#review-game', '1');
        await page.selectOption('#review-limit', 'depth');
        await page.fill('#review-amount', '4');
        await page.click('#review-go');
        await reviewDone();
        expect(
          (await state(() => window.troskav.review.moves.length)) === 33,
          'the second game was not the one reviewed'
        );
        await page.fill('#review-pgn', '[Event "x"]\n\n1. e4 e5\n2. Ke3 Nc6 *');
        await page.dispatchEvent('#review-pgn', 'input');
        await page.click('#review-go');
        expect(
          /2\. Ke3 is not a legal move \(line 4\)/.test(await notice('review')),
          `refusal "${await notice('review')}"`
        );
        await review(
          '[Variant "Chess960"]\n[FEN "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1"]\n\n1. O-O O-O-O 2. Kh1 Kb8 *',
          { limit: 'depth', amount: '6' }
        );
        await reviewDone();
        expect((await notice('review')) === '', `Chess960: ${await notice('review')}`);
        const sent = await state(() => window.troskav.engine.sent.join('\n'));
        expect(
          /setoption name UCI_Chess960 value true/.test(sent) &&
            /position fen 2kr2r1\/pppppppp\/8\/8\/8\/8\/PPPPPPPP\/R4RK1 w - - 2 2/.test(sent),
          'the Chess960 game did not reach the engine'
        );
        // A game after it is standard chess again: the engine castles as in standard chess.
        await newGame('r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 1', { side: 'b' });
        await page.waitForFunction(
          () =>
            window.troskav.play.last !== window.troskav.play.root ||
            /cannot/.test(document.getElementById('play-status').textContent)
        );
        expect(
          (await state(() =>
            window.troskav.engine.sent.filter((l) => l.startsWith('setoption name UCI_Chess960')).pop()
          )) === 'setoption name UCI_Chess960 value false',
          'play kept Chess960 on'
        );
      }
    );

    await check("a promotion asks with the mover's pieces, can be cancelled, and closes on a new game", async () => {
      await newGame('7k/P7/8/8/8/8/8/K7 w - - 0 1');
      await waitYourMove();
      await clickMove('a7', 'a8');
      await page.waitForSelector('#promotion button');
      const glyphs = await page.$$eval('#promotion button', (b) => b.map((x) => x.textContent).join(''));
      expect(glyphs === '♕♖♗♘✕', `White is offered ${glyphs}`);
      await page.click('#promotion button.cancel');
      expect(
        (await state(() => window.troskav.play.root.children.length)) === 0 && (await page.isHidden('#promotion')),
        'cancel made a move'
      );
      await clickMove('a7', 'a8');
      await page.click('#play-new');
      expect(await page.isHidden('#promotion'), 'the dialog stayed open after New game');
      await waitYourMove();
      await clickMove('a7', 'a8');
      await page.click('#promotion button[data-piece="n"]');
      await page.waitForFunction(() => /1\. a8=N/.test(document.getElementById('play-pgn').value));
      await newGame('k7/8/8/8/8/8/p7/7K b - - 0 1');
      await waitYourMove();
      await clickMove('a2', 'a1');
      await page.waitForSelector('#promotion button');
      const black = await page.$$eval('#promotion button', (b) => b.map((x) => x.textContent).join(''));
      expect(black === '♛♜♝♞✕', `Black is offered ${black}`);
      await page.keyboard.press('Escape');
      expect(await page.isHidden('#promotion'), 'Escape did not cancel');
    });

    await check('play has a clock and takeback', async () => {
      await page.fill('#play-time', '0.3');
      await newGame('', { clock: '1+0' });
      await waitYourMove();
      expect(await page.isVisible('#play-clocks'), 'no clock shown');
      await clickMove('e2', 'e4');
      await page.waitForFunction(() => window.troskav.play.last.parent?.parent === window.troskav.play.root);
      await waitYourMove();
      await page.waitForTimeout(1500);
      const clock = await page.textContent('#play-clock-w');
      expect(/^White 0:5\d$/.test(clock), `White's clock shows ${clock}`);
      await page.click('#play-takeback');
      await waitYourMove();
      expect((await state(() => window.troskav.play.root.children.length)) === 0, 'takeback left moves');
      expect(
        (await playFen()).startsWith('rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w'),
        'takeback did not restore the start'
      );
      await page.selectOption('#play-clock', '');
    });

    await check('a Hash the browser cannot give is refused with a message', async () => {
      await page.click('#tab-play');
      await page.click('#settings summary');
      await page.selectOption('#hash', '2048');
      await page.waitForFunction(() =>
        /the table 2048 MB; it has \d+ MB/.test(document.getElementById('play-notice').textContent)
      );
      await page.selectOption('#hash', '64');
      await state(() => window.troskav.engine.isReady());
    });

    await check(
      'an engine that rejects a position and ends is restarted, and the page says why in plain words',
      async () => {
        // A position that gets past the page only when handed to the engine directly.
        await page.click('#tab-analyse');
        await page.evaluate(() => {
          window.troskav.engine.owner = window.troskav.analysis;
          window.troskav.engine
            .analyse('4k3/8/8/8/8/8/8/4K2R w Qk - 0 1', [], 'depth 1', null, { UCI_Chess960: 'false' })
            .catch(() => {});
        });
        await page
          .waitForFunction(
            () =>
              /^The engine ended: the engine refused the position \(castling rights without the rook or king at home\)/.test(
                document.getElementById('analyse-notice').textContent
              ),
            null,
            { timeout: 30000 }
          )
          .catch(async () => {
            throw new Error(
              `the notice says "${await notice('analyse')}"; the engine's last lines: ${await state(() => window.troskav.engine.lastLines.join(' | '))}`
            );
          });
        await state(() => window.troskav.engine.ready);
        await state(() => window.troskav.engine.isReady());
      }
    );

    await check('with two threads the page switches to the threaded build, which benches and searches', async () => {
      expect(await state(() => self.crossOriginIsolated), "the server's page is not cross-origin isolated");
      await page.selectOption('#threads', '2');
      await page.waitForFunction(() => document.getElementById('engine-state').textContent.includes('2 threads'));
      const log = await state(() => window.troskav.engine.lastLines.join('\n'));
      expect(!/could be started/.test(log), `the second thread could not be started: ${log}`);
      const bench = await state(() => window.troskav.engine.bench());
      expect(bench.nodes === benchNodes, `bench gave ${bench.nodes} nodes, not ${benchNodes}`);
      console.log(`      bench in the threaded build: ${bench.nodes} nodes ${bench.nps} nps`);
      const result = await state(() => window.troskav.engine.analyse(null, [], 'depth 14', null, { MultiPV: 1 }));
      expect(/^[a-h][1-8][a-h][1-8]/.test(result.bestmove), `bestmove ${result.bestmove}`);
    });

    await check('a page that is not cross-origin isolated runs one thread and says why', async () => {
      const plain = createServer({ isolated: false });
      await new Promise((resolve) => plain.listen(0, '127.0.0.1', resolve));
      const other = await browser.newPage();
      try {
        watch(other);
        await other.goto(`http://127.0.0.1:${plain.address().port}/`);
        await other.evaluate(() => window.troskav.engine.ready);
        const s = await other.evaluate(() => ({
          disabled: document.getElementById('threads').disabled,
          note: document.getElementById('threads-note').textContent,
        }));
        expect(
          s.disabled && /threads are unavailable: the page is not cross-origin isolated/.test(s.note),
          `threads offered: ${JSON.stringify(s)}`
        );
        const result = await other.evaluate(() =>
          window.troskav.engine.analyse(null, [], 'depth 8', null, { MultiPV: 1 })
        );
        expect(/^[a-h][1-8][a-h][1-8]/.test(result.bestmove), `bestmove ${result.bestmove}`);
      } finally {
        await other.close();
        plain.close();
      }
    });

    await check('a link with a position opens it in Analyse, and one with a game in Review', async () => {
      const other = await browser.newPage();
      try {
        watch(other);
        const fen = '8/8/8/4k3/8/8/4P3/4K3 w - - 0 1';
        await other.goto(`${url}#fen=${encodeURIComponent(fen)}`);
        await other.waitForFunction(
          (f) => window.troskav.view?.name === 'analyse' && window.troskav.analysis.root.fen === f,
          fen
        );
        await other.waitForFunction(() => document.querySelectorAll('#analyse-lines li').length > 0);
        // A link to a game made in the review opens it there.
        await other.click('#tab-review');
        await other.fill('#review-pgn', shortGame);
        await other.click('#review-link');
        const link = await other.inputValue('#review-export-text');
        await other.goto('about:blank');
        await other.goto(link);
        await other.waitForFunction(
          (g) => window.troskav.view?.name === 'review' && document.getElementById('review-pgn').value === g,
          shortGame
        );
      } finally {
        await other.close();
      }
    });

    for (const width of [390, 360]) {
      await check(
        `on a ${width} px phone: no sideways scroll, the board as wide as the screen, settings in a menu, clicks land`,
        async () => {
          const phone = await browser.newPage();
          try {
            watch(phone);
            await phone.setViewportSize({ width, height: 844 });
            await phone.goto(url);
            await phone.evaluate(() => window.troskav.engine.ready);
            const layout = await phone.evaluate(() => ({
              scroll: document.documentElement.scrollWidth,
              inner: window.innerWidth,
              board: document.querySelector('#board').getBoundingClientRect().width,
              hash: document.getElementById('hash').checkVisibility(),
            }));
            expect(layout.scroll <= layout.inner, `the page is ${layout.scroll} px wide in ${layout.inner}`);
            expect(layout.board >= width * 0.9, `the board is ${layout.board} px`);
            expect(!layout.hash, 'the settings are not in a menu');
            await phone.click('#settings summary');
            const menu = await phone.locator('#settings-menu').boundingBox();
            expect(menu.x >= 0 && menu.x + menu.width <= width, `the menu spans ${menu.x}..${menu.x + menu.width}`);
            await phone.click('#settings summary');
            await phone.fill('#play-time', '0.3');
            await phone.click('#play-new');
            await waitYourMove(phone);
            await clickMove('e2', 'e4', phone);
            await phone.waitForFunction(() => window.troskav.play.root.children[0]?.san === 'e4', null, {
              timeout: 10000,
            });
            await phone.waitForFunction(() => window.troskav.play.last.parent?.parent === window.troskav.play.root);
            if (width === 390) await shot(phone, 'phone-play.png');
            await phone.click('#tab-analyse');
            await phone.click('#analyse-go');
            await phone.waitForFunction(() => document.querySelectorAll('#analyse-lines li').length === 3);
            expect(
              (await phone.evaluate(() => document.documentElement.scrollWidth)) <= width,
              'the analysis scrolls sideways'
            );
            if (width === 390) await shot(phone, 'phone-analyse.png');
            await phone.click('#analyse-terms-box summary');
            await phone.waitForFunction(() => document.querySelector('#analyse-terms tr.total'), null, {
              timeout: 30000,
            });
            expect(
              (await phone.evaluate(() => document.documentElement.scrollWidth)) <= width,
              'the breakdown scrolls sideways'
            );
            if (width === 390) {
              await phone.$eval('#analyse-terms-box', (e) => e.scrollIntoView());
              await shot(phone, 'phone-analyse-terms.png');
            }
            await phone.click('#analyse-terms-box summary');
            await phone.click('#analyse-stop');
            await phone.click('#tab-review');
            // A game with a blunder that any effort marks (3...Nf6?? 4.Qxf7#).
            await phone.fill('#review-pgn', shortGame);
            await phone.selectOption('#review-limit', 'depth');
            await phone.fill('#review-amount', '5');
            await phone.click('#review-go');
            await phone.waitForFunction(() =>
              /^Review complete/.test(document.getElementById('review-status').textContent)
            );
            const order = await phone.evaluate(() => ({
              board: document.querySelector('#board').getBoundingClientRect().bottom,
              graph: document.getElementById('review-graph').getBoundingClientRect().top,
              pgn: document.getElementById('review-pgn').getBoundingClientRect().top,
              scroll: document.documentElement.scrollWidth,
            }));
            expect(
              order.graph > order.board && order.graph < order.pgn,
              `graph at ${order.graph}, board ends ${order.board}, PGN at ${order.pgn}`
            );
            expect(order.scroll <= width, 'the review scrolls sideways');
            // A marked move with its reasons, beside it and under the graph
            // (not every mark has a reason that holds on the board).
            await phone.click('#review-moves .move:is(.mistake, .blunder, .inaccuracy):has(+ .reason)');
            const why = await phone.$$eval('#review-reasons li', (l) => l.map((x) => x.textContent));
            expect(why.length >= 1, 'a marked move has no reasons');
            expect(
              (await phone.evaluate(() => document.documentElement.scrollWidth)) <= width,
              'the reasons scroll sideways'
            );
            if (width === 390) await shot(phone, 'phone-review.png');
          } finally {
            await phone.close();
          }
        }
      );
    }

    report();
  } finally {
    await close();
  }
}

run('browser', main);
