// SPDX-License-Identifier: GPL-3.0-or-later
// The review in Chromium, as a person uses it at 1366×768: a review runs on
// while Play plays a move and Analyse analyses another position, each board
// showing its own; analysis and review search at full strength whatever a
// game set; a blunder is marked with the better move, its line and its
// reasons, and each side gets an accuracy; PGN files of the usual kinds are
// read (a lichess export, two games, a refusal naming the move and line,
// Chess960). A review's result depends
// only on the game and the effort (a long game reviewed without a break and
// again while a move is played in Play and a position analysed in Analyse,
// in its first pass and in its deeper look, gives the same export to the
// byte), and with more threads the review says that its results can differ.
'use strict';
const { describe, before } = require('node:test');
const assert = require('node:assert/strict');
const {
  boardPlacement,
  browserSession,
  clickSquares,
  engineLog,
  newGame,
  noticeOf,
  playedGame,
  waitForMoves,
  waitForPlacement,
  waitForStatus,
  waitYourMove,
} = require('../harness.js');
const { shortGame, operaGame, lichessGame } = require('../games.js');

// Kasparov against Topalov, Wijk aan Zee 1999: 87 plies.
const longGame = `[Event "Hoogovens"]
[Site "Wijk aan Zee NED"]
[Date "1999.01.20"]
[Round "4"]
[White "Garry Kasparov"]
[Black "Veselin Topalov"]
[Result "1-0"]

1. e4 d6 2. d4 Nf6 3. Nc3 g6 4. Be3 Bg7 5. Qd2 c6 6. f3 b5 7. Nge2 Nbd7
8. Bh6 Bxh6 9. Qxh6 Bb7 10. a3 e5 11. O-O-O Qe7 12. Kb1 a6 13. Nc1 O-O-O
14. Nb3 exd4 15. Rxd4 c5 16. Rd1 Nb6 17. g3 Kb8 18. Na5 Ba8 19. Bh3 d5
20. Qf4+ Ka7 21. Rhe1 d4 22. Nd5 Nbxd5 23. exd5 Qd6 24. Rxd4 cxd4 25. Re7+ Kb6
26. Qxd4+ Kxa5 27. b4+ Ka4 28. Qc3 Qxd5 29. Ra7 Bb7 30. Rxb7 Qc4 31. Qxf6 Kxa3
32. Qxa6+ Kxb4 33. c3+ Kxc3 34. Qa1+ Kd2 35. Qb2+ Kd1 36. Bf1 Rd2 37. Rd7 Rxd7
38. Bxc4 bxc4 39. Qxh8 Rd3 40. Qa8 c3 41. Qa4+ Ke1 42. f4 f5 43. Kc1 Rd2
44. Qa7 1-0`;

describe('Review', () => {
  const session = browserSession({ timeout: 300000 });
  const notice = (view) => noticeOf(page, view);
  let page, log;
  before(async () => {
    page = await session.open();
    log = await engineLog(page);
  });

  const status = () => page.textContent('#review-status');
  async function startReview() {
    await page.click('#tab-review');
    await page.fill('#review-pgn', longGame);
    await page.selectOption('#review-limit', 'nodes');
    await page.fill('#review-amount', '30000');
    await page.click('#review-go');
  }
  async function exported() {
    await waitForStatus(page, 'review', /^Review complete/);
    await page.click('#review-export');
    return page.inputValue('#review-export-text');
  }
  // Plays 1.e4 against the engine in Play by clicks and waits for its reply.
  async function playAMove() {
    await newGame(page, '', { side: 'w' });
    await waitYourMove(page);
    await clickSquares(page, 'e2', 'e4');
    await waitForMoves(page, 'play', 2);
  }
  // Analyses a middlegame position in Analyse for a second.
  async function analyseAPosition() {
    await page.click('#tab-analyse');
    await page.fill('#analyse-fen', 'r1b2rk1/pp1nqppp/2p1p3/3pP3/2PP4/2N2N2/PP1Q1PPP/R3KB1R b KQ - 0 11');
    await page.click('#analyse-set');
    await page.waitForFunction(() => document.querySelectorAll('#analyse-lines li').length > 0);
    await page.waitForTimeout(1000);
  }

  async function review(pgn, { limit = 'nodes', amount = '100000', game } = {}) {
    await page.click('#tab-review');
    await page.fill('#review-pgn', pgn);
    if (game !== undefined) await page.selectOption('#review-game', String(game));
    await page.selectOption('#review-limit', limit);
    await page.fill('#review-amount', amount);
    await page.click('#review-go');
  }
  const reviewDone = () => waitForStatus(page, 'review', /^Review complete/);
  const exportOf = async () => {
    await page.click('#review-export');
    return page.inputValue('#review-export-text');
  };

  session.test('a running review does not reach Play or Analyse, and goes on when shown again', async () => {
    await review(operaGame, { amount: '200000' });
    await page.waitForFunction(() => document.getElementById('review-progress').value >= 2);
    await newGame(page, '');
    await waitYourMove(page);
    const paused = await page.evaluate(() => document.getElementById('review-progress').value);
    await clickSquares(page, 'e2', 'e4');
    await waitForMoves(page, 'play', 2, 60000);
    const game = await playedGame(page);
    assert.equal(await boardPlacement(page), game.fen.split(' ')[0], "the board does not show Play's game");
    await page.click('#tab-analyse');
    const fen = '8/5k2/8/8/8/2K5/4Q3/8 w - - 0 1';
    await page.fill('#analyse-fen', fen);
    await page.click('#analyse-set');
    await page.waitForFunction(() => document.querySelectorAll('#analyse-lines li').length > 0);
    await waitForPlacement(page, fen);
    assert.equal(await page.inputValue('#analyse-fen'), fen, 'the FEN box changed');
    await page.click('#analyse-stop');
    assert.ok(
      (await page.evaluate(() => document.getElementById('review-progress').value)) <= paused + 1,
      'the review ran on while hidden'
    );
    await page.click('#tab-review');
    await reviewDone();
    assert.equal(
      await page.$$eval('#review-graph circle', (c) => c.length),
      34,
      'not a point for each of 34 positions'
    );
    assert.equal(await page.textContent('#review-opening'), 'Philidor Defense');
    await session.shot(page, 'desktop-review.png');
  });

  session.test('analysis and review run at full strength whatever a game set before', async () => {
    await review(shortGame, { amount: '60000' });
    await reviewDone();
    const first = await exportOf();
    await page.click('#tab-play');
    await page.selectOption('#play-mode', 'strength');
    const min = await page.getAttribute('#play-elo', 'min');
    const max = await page.getAttribute('#play-elo', 'max');
    // The range ends at full strength as measured (doc/strength.md).
    assert.deepEqual([min, max], ['1000', '2250'], 'the page offers another UCI_Elo range');
    await page.fill('#play-elo', min);
    await newGame(page, '', { side: 'b' });
    await waitForMoves(page, 'play', 1);
    await page.selectOption('#play-mode', 'time');
    const start = await log.mark();
    await review(shortGame, { amount: '60000' });
    await reviewDone();
    assert.equal(await exportOf(), first, 'the review changed after a game at strength');
    const sent = await log.sent(start);
    const go = sent.findIndex((l) => l.startsWith('go '));
    assert.ok(
      sent.slice(0, go).includes('setoption name UCI_LimitStrength value false'),
      `sent before the first go: ${sent.slice(0, go).join(' | ')}`
    );
  });

  session.test("a review marks the blunder with the better move and its line, and each side's accuracy", async () => {
    await review(shortGame, { amount: '150000' });
    await reviewDone();
    const marked = await page.$eval('#review-moves .move:nth-of-type(6)', (m) => ({
      text: m.textContent,
      cls: m.className,
      title: m.title,
    }));
    assert.ok(
      /Nf6\?\?/.test(marked.text) && /blunder/.test(marked.cls) && /better was/.test(marked.title),
      `3… Nf6 shown as ${JSON.stringify(marked)}`
    );
    await page.click('#review-moves .move:nth-of-type(6)');
    assert.match(await page.textContent('#review-comment'), /blunder\. Better was \S+: 3… \S+ 4\./);
    // The reasons: the mate it allows with its line, in the comment and beside the move.
    const reasons = await page.$$eval('#review-reasons li', (l) => l.map((x) => x.textContent));
    assert.ok(
      reasons.length >= 1 && reasons.length <= 3 && reasons[0] === 'it allows mate in 1: 4. Qxf7#',
      `reasons ${JSON.stringify(reasons)}`
    );
    const beside = await page
      .$eval('#review-moves .move:nth-of-type(6) + .reason', (r) => r.textContent)
      .catch(() => '');
    assert.ok(beside.startsWith('it allows mate in 1: 4. Qxf7#'), `beside the move: "${beside}"`);
    await session.shot(page, 'desktop-review-reasons.png');
    const accuracy = await page.$$eval('#review-summary tr[data-side] td:nth-child(2)', (t) =>
      t.map((x) => x.textContent)
    );
    assert.ok(
      accuracy.length === 2 && accuracy.every((a) => /^\d+%$/.test(a)) && parseInt(accuracy[1]) < parseInt(accuracy[0]),
      `accuracy ${accuracy}`
    );
    // No move the engine itself preferred is marked: a mark's better move is another.
    const marks = await page.$$eval('#review-moves .move.main:is(.inaccuracy, .mistake, .blunder)', (m) =>
      m.map((x) => [x.querySelector('.san').textContent.replace(/[?!]+$/, ''), /better was (\S+)$/.exec(x.title)?.[1]])
    );
    for (const [san, better] of marks) assert.notEqual(san, better, `${san} is marked with itself as the better move`);
    await page.click('#review-graph circle[data-ply="3"]');
    assert.match(await page.$eval('#review-moves .move.current', (m) => m.textContent), /Qh5/);
    await page.keyboard.press('ArrowRight');
    assert.match(await page.$eval('#review-moves .move.current', (m) => m.textContent), /Nc6/, '→ did not step on');
    const exported = await exportOf();
    assert.match(exported, /(3\.\.\. )?Nf6 \$4\s\{ \[%eval #?-?\d[^\]]*\] it allows mate in 1/);
  });

  session.test(
    'PGN files of the usual kinds are read: lichess exports, several games, variations, Chess960',
    async () => {
      await review(lichessGame, { limit: 'depth', amount: '6' });
      await reviewDone();
      const side = await page.$$eval('#review-moves .move.side', (m) => m.map((x) => x.textContent));
      assert.ok(side.length === 3 && /Nc6/.test(side[0]), `variation shown as ${side}`);
      const comments = await page.$$eval('#review-moves .comment', (c) => c.map((x) => x.textContent));
      assert.ok(
        comments.some((c) => c === 'A second comment') && !comments.some((c) => /%clk/.test(c)),
        `comments ${comments}`
      );
      await page.fill('#review-pgn', `${shortGame}\n\n${operaGame}`);
      await page.dispatchEvent('#review-pgn', 'input');
      // The chooser is drawn once the typing pauses.
      await page.waitForFunction(() => document.getElementById('review-game').options.length === 2);
      const games = await page.$$eval('#review-game option', (o) => o.map((x) => x.textContent));
      assert.ok(games.length === 2 && /Morphy/.test(games[1]), `games offered: ${games}`);
      await page.selectOption('#review-game', '1');
      await page.selectOption('#review-limit', 'depth');
      await page.fill('#review-amount', '4');
      await page.click('#review-go');
      await reviewDone();
      assert.equal(
        await page.$$eval('#review-moves .move.main', (m) => m.length),
        33,
        'the second game was not the one reviewed'
      );
      await page.fill('#review-pgn', '[Event "x"]\n\n1. e4 e5\n2. Ke3 Nc6 *');
      await page.dispatchEvent('#review-pgn', 'input');
      await page.click('#review-go');
      assert.match(await notice('review'), /2\. Ke3 is not a legal move \(line 4\)/);
      const start = await log.mark();
      await review(
        '[Variant "Chess960"]\n[FEN "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1"]\n\n1. O-O O-O-O 2. Kh1 Kb8 *',
        { limit: 'depth', amount: '6' }
      );
      await reviewDone();
      assert.equal(await notice('review'), '', 'the Chess960 game was refused');
      const sent = await log.sent(start);
      assert.ok(
        sent.includes('setoption name UCI_Chess960 value true') &&
          sent.some((l) => l.startsWith('position fen 2kr2r1/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 w - - 2 2')),
        'the Chess960 game did not reach the engine'
      );
      // A game after it is standard chess again: the engine castles as in standard chess.
      await newGame(page, 'r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 1', { side: 'b' });
      await page.waitForFunction(
        () =>
          document.querySelectorAll('#play-moves .move.main').length > 0 ||
          /cannot/.test(document.getElementById('play-status').textContent)
      );
      const chess960 = (await log.sent(start)).filter((l) => l.startsWith('setoption name UCI_Chess960')).pop();
      assert.equal(chess960, 'setoption name UCI_Chess960 value false', 'play kept Chess960 on');
    }
  );

  let plain = '';
  session.test(
    'an uninterrupted review of a long game marks some moves and looks again at them with two lines',
    async () => {
      page = await session.open();
      log = await engineLog(page);
      const start = await log.mark();
      await startReview();
      plain = await exported();
      assert.ok((plain.match(/\$[246]\b/g) || []).length > 0, 'no move was marked');
      assert.match(plain, /\[%eval /, 'the export has no evaluations');
      const sent = await log.sent(start);
      assert.ok(sent.includes('setoption name MultiPV value 2'), 'no deeper look with two lines was searched');
      // Every search of the review starts from cleared tables.
      const goes = sent.map((l, k) => [l, k]).filter(([l]) => l.startsWith('go '));
      assert.ok(goes.length >= 87, `${goes.length} searches for 88 positions`);
      for (const [, k] of goes) {
        const previous = sent.slice(0, k).findLastIndex((l) => l.startsWith('go '));
        assert.ok(
          sent.slice(previous + 1, k).includes('ucinewgame'),
          `a search without ucinewgame before it: ${sent.slice(previous + 1, k + 1).join(' | ')}`
        );
      }
    }
  );

  session.test('playing and analysing during a review leave its export byte-identical', async () => {
    if (!plain) {
      await startReview();
      plain = await exported();
    }
    await startReview();
    await page.waitForFunction(() => document.getElementById('review-progress').value >= 20);
    await playAMove();
    await analyseAPosition();
    await page.click('#tab-review');
    // Once more while the review looks again at its swings (unless it ended first).
    await waitForStatus(page, 'review', /^Looking again|^Review complete/);
    if (/^Looking again/.test(await status())) {
      await page.click('#tab-analyse');
      await page.waitForTimeout(1000);
      await page.click('#analyse-stop');
      await page.click('#tab-review');
    }
    const interrupted = await exported();
    assert.equal(interrupted, plain, 'the exports differ');
    assert.ok(!(await status()).includes('stopped'), 'the review stopped');
  });

  session.test('with two threads the review says that its results can differ from run to run', async () => {
    // The engine menu (⚙) holds the choice.
    const threads = async (n) => {
      await page.click('#settings summary');
      await page.selectOption('#threads', n);
      await page.click('#settings summary');
    };
    await threads('2');
    await page.waitForFunction(() => document.getElementById('engine-state').textContent.includes('2 threads'));
    await page.click('#tab-review');
    await page.fill('#review-pgn', '1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0');
    await page.fill('#review-amount', '20000');
    await page.click('#review-go');
    assert.match(
      await page.textContent('#review-notice'),
      /^With 2 threads a review can differ from one run to the next/
    );
    await exported();
    await threads('1');
    await page.waitForFunction(() => document.getElementById('engine-state').textContent.includes('one thread'));
    await page.click('#review-go');
    assert.ok(await page.isHidden('#review-notice'), 'the notice stays with one thread');
    await exported();
  });
});
