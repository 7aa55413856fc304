// SPDX-License-Identifier: GPL-3.0-or-later
// The review in Chromium, as a person uses it: a review's result depends
// only on the game and the effort (a long game reviewed without a break and
// again while a move is played in Play and a position analysed in Analyse,
// in its first pass and in its deeper look, gives the same export to the
// byte), and with more threads the review says that its results can differ.
'use strict';
const { describe, before } = require('node:test');
const assert = require('node:assert/strict');
const {
  browserSession,
  clickSquares,
  engineLog,
  newGame,
  waitForMoves,
  waitForStatus,
  waitYourMove,
} = require('../harness.js');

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

describe('a review depends only on the game and the effort', () => {
  const session = browserSession({ timeout: 300000 });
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
