// SPDX-License-Identifier: GPL-3.0-or-later
// Play in Chromium, as a person uses it, at desktop size (1366×768) and on
// phones (390 and 360 px wide): a mate in two played to its end by clicks,
// positions refused in plain words in the view that asked, the promotion
// dialog (the mover's pieces, a cancel, closed by a new game), the clock
// and takeback, clicks that land after the layout moved, and the phone's
// layout in every view. Screenshots go to SCREENSHOTS (default
// ../build-wasm/screenshots).
'use strict';
const { describe, before } = require('node:test');
const assert = require('node:assert/strict');
const {
  browserSession,
  clickSquares,
  movesOf,
  newGame,
  noticeOf,
  playedGame,
  waitForMoves,
  waitForStatus,
  waitYourMove,
} = require('../harness.js');
const { shortGame } = require('../games.js');

// The mate in two of the play test: White to move, every defence mated.
const mateFen = '6k1/8/5K2/8/8/8/8/R7 w - - 0 1';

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
// A move of `fen` that mates at once, or one after which every reply allows that.
function matingMove(Rules, fen) {
  const mates = (r) => legalMoves(r).find((m) => m.after.isCheckmate());
  const start = new Rules(fen);
  return (
    mates(start) ||
    legalMoves(start).find((m) => !m.after.isGameOver() && legalMoves(m.after).every((r) => !!mates(r.after)))
  );
}

describe('Play', () => {
  const session = browserSession();

  describe('at 1366×768', () => {
    let page, Rules;
    before(async () => {
      ({ Rules } = await import('../../src/rules.js'));
      page = await session.open();
    });
    const notice = (view) => noticeOf(page, view);

    session.test(
      'a game from a mate in two is played to its end by clicking squares, with its moves listed',
      async () => {
        assert.ok(!matingMove(Rules, mateFen).san.includes('#'), 'the fixture has a mate in one');
        await page.click('#tab-play');
        await page.fill('#play-time', '0.3');
        await newGame(page, mateFen);
        for (let moveNumber = 0; moveNumber < 2; ++moveNumber) {
          await waitYourMove(page);
          const { fen, moves } = await playedGame(page);
          const move = matingMove(Rules, fen);
          assert.ok(move, `no mating line in ${fen}`);
          await clickSquares(page, move.from, move.to);
          await waitForMoves(page, 'play', moves.length + 1);
          if (move.after.isCheckmate()) break;
        }
        await waitForStatus(page, 'play', /^Checkmate: White wins/, 30000);
        const pgn = await page.inputValue('#play-pgn');
        assert.match(pgn, /#\s+1-0\s*$/, 'the PGN does not end in mate');
        assert.equal((await movesOf(page, 'play')).length, 3);
        await session.shot(page, 'desktop-play.png');
      }
    );

    session.test('positions are refused in plain words, in the view that was asked', async () => {
      const cases = [
        ['rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', /eight ranks/],
        ['8/8/8/8/8/3kK3/8/8 w - - 0 1', /the kings stand next to each other/],
        ['4k3/8/8/8/8/8/4q3/4K3 b - - 0 1', /the side not to move \(White\) is in check/],
        ['4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1', /Black has more than 8 pawns/],
        ['4k3/8/8/8/8/8/8/4K2R w Qk - 0 1', /castling rights without the rook or king at home/],
      ];
      for (const [fen, words] of cases) {
        await newGame(page, fen);
        const text = await notice('play');
        assert.ok(words.test(text) && !/NYET|Invalid FEN/.test(text), `play, ${fen}: "${text}"`);
      }
      await page.click('#tab-analyse');
      assert.equal(await notice('analyse'), '', 'the notice of Play shows in Analyse');
      await page.fill('#analyse-fen', '8/8/8/8/8/8/8/8 w - - 0 1');
      await page.click('#analyse-set');
      assert.match(await notice('analyse'), /White has no king/);
      await page.click('#tab-play');
      assert.match(await notice('play'), /castling rights/, 'Play lost its notice');
      await page.fill('#play-fen', '');
      await page.click('#play-new');
      assert.equal(await notice('play'), '', 'a good position kept the notice');
    });

    // The pieces the dialog offers when the pawn of a new game from `fen` is moved `from` `to`.
    async function promotionOffer(fen, from, to) {
      await newGame(page, fen);
      await waitYourMove(page);
      await clickSquares(page, from, to);
      await page.waitForSelector('#promotion button');
      return page.$$eval('#promotion button', (b) => b.map((x) => x.textContent).join(''));
    }

    session.test("a promotion asks with the mover's pieces, can be cancelled, and closes on a new game", async () => {
      assert.equal(await promotionOffer('7k/P7/8/8/8/8/8/K7 w - - 0 1', 'a7', 'a8'), '♕♖♗♘✕', "White's pieces");
      await page.click('#promotion button.cancel');
      assert.ok(await page.isHidden('#promotion'), 'the dialog stayed open');
      assert.deepEqual(await movesOf(page, 'play'), [], 'cancel made a move');
      await clickSquares(page, 'a7', 'a8');
      await page.click('#play-new');
      assert.ok(await page.isHidden('#promotion'), 'the dialog stayed open after New game');
      await waitYourMove(page);
      await clickSquares(page, 'a7', 'a8');
      await page.click('#promotion button[data-piece="n"]');
      await page.waitForFunction(() => /1\. a8=N/.test(document.getElementById('play-pgn').value));
      assert.equal(await promotionOffer('k7/8/8/8/8/8/p7/7K b - - 0 1', 'a2', 'a1'), '♛♜♝♞✕', "Black's pieces");
      await page.keyboard.press('Escape');
      assert.ok(await page.isHidden('#promotion'), 'Escape did not cancel');
    });

    session.test('play has a clock and takeback', async () => {
      await page.click('#tab-play');
      await page.fill('#play-time', '0.3');
      await newGame(page, '', { clock: '1+0' });
      await waitYourMove(page);
      assert.ok(await page.isVisible('#play-clocks'), 'no clock shown');
      await clickSquares(page, 'e2', 'e4');
      await waitForMoves(page, 'play', 2);
      await waitYourMove(page);
      await page.waitForTimeout(1500);
      assert.match(await page.textContent('#play-clock-w'), /^White 0:5\d$/);
      await page.click('#play-takeback');
      await waitYourMove(page);
      assert.deepEqual(await movesOf(page, 'play'), [], 'takeback left moves');
      assert.ok(
        (await playedGame(page)).fen.startsWith('rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w'),
        'takeback did not restore the start'
      );
      await page.selectOption('#play-clock', '');
    });

    session.test('clicks land on their squares after the layout moved and after a resize', async () => {
      for (const change of ['header', 'resize']) {
        await newGame(page, '');
        await waitYourMove(page);
        await clickSquares(page, 'g1', 'f1'); // not a move: the board has read its place
        if (change === 'header')
          await page.evaluate(() => {
            document.querySelector('header').style.paddingTop = '57px';
          });
        else await page.setViewportSize({ width: 1100, height: 700 });
        await clickSquares(page, 'd2', 'd4');
        await page
          .waitForFunction(() => document.querySelector('#play-moves .move.main .san')?.textContent === 'd4', null, {
            timeout: 10000,
          })
          .catch(() => {
            throw new Error(`after the ${change} change the click missed d2-d4`);
          });
        await page.evaluate(() => {
          document.querySelector('header').style.paddingTop = '';
        });
        await page.setViewportSize({ width: 1366, height: 768 });
      }
    });
  });

  for (const width of [390, 360]) {
    session.test(
      `on a ${width} px phone: no sideways scroll, the board as wide as the screen, settings in a menu, clicks land`,
      async () => {
        const phone = await session.open({ width, height: 844 });
        try {
          const layout = await phone.evaluate(() => ({
            scroll: document.documentElement.scrollWidth,
            inner: window.innerWidth,
            board: document.querySelector('#board').getBoundingClientRect().width,
            hash: document.getElementById('hash').checkVisibility(),
          }));
          assert.ok(layout.scroll <= layout.inner, `the page is ${layout.scroll} px wide in ${layout.inner}`);
          assert.ok(layout.board >= width * 0.9, `the board is ${layout.board} px`);
          assert.ok(!layout.hash, 'the settings are not in a menu');
          await phone.click('#settings summary');
          const menu = await phone.locator('#settings-menu').boundingBox();
          assert.ok(menu.x >= 0 && menu.x + menu.width <= width, `the menu spans ${menu.x}..${menu.x + menu.width}`);
          await phone.click('#settings summary');
          await phone.fill('#play-time', '0.3');
          await phone.click('#play-new');
          await waitYourMove(phone);
          await clickSquares(phone, 'e2', 'e4');
          await phone.waitForFunction(
            () => document.querySelector('#play-moves .move.main .san')?.textContent === 'e4',
            null,
            { timeout: 10000 }
          );
          await waitForMoves(phone, 'play', 2);
          if (width === 390) await session.shot(phone, 'phone-play.png');
          await phone.click('#tab-analyse');
          await phone.click('#analyse-go');
          await phone.waitForFunction(() => document.querySelectorAll('#analyse-lines li').length === 3);
          assert.ok(
            (await phone.evaluate(() => document.documentElement.scrollWidth)) <= width,
            'the analysis scrolls sideways'
          );
          if (width === 390) await session.shot(phone, 'phone-analyse.png');
          await phone.click('#analyse-terms-box summary');
          await phone.waitForFunction(() => document.querySelector('#analyse-terms tr.total'), null, {
            timeout: 30000,
          });
          assert.ok(
            (await phone.evaluate(() => document.documentElement.scrollWidth)) <= width,
            'the breakdown scrolls sideways'
          );
          if (width === 390) {
            await phone.$eval('#analyse-terms-box', (e) => e.scrollIntoView());
            await session.shot(phone, 'phone-analyse-terms.png');
          }
          await phone.click('#analyse-terms-box summary');
          await phone.click('#analyse-stop');
          await phone.click('#tab-review');
          // A game with a blunder that any effort marks (3...Nf6?? 4.Qxf7#).
          await phone.fill('#review-pgn', shortGame);
          await phone.selectOption('#review-limit', 'depth');
          await phone.fill('#review-amount', '5');
          await phone.click('#review-go');
          await waitForStatus(phone, 'review', /^Review complete/);
          const order = await phone.evaluate(() => ({
            board: document.querySelector('#board').getBoundingClientRect().bottom,
            graph: document.getElementById('review-graph').getBoundingClientRect().top,
            pgn: document.getElementById('review-pgn').getBoundingClientRect().top,
            scroll: document.documentElement.scrollWidth,
          }));
          assert.ok(
            order.graph > order.board && order.graph < order.pgn,
            `graph at ${order.graph}, board ends ${order.board}, PGN at ${order.pgn}`
          );
          assert.ok(order.scroll <= width, 'the review scrolls sideways');
          // A marked move with its reasons, beside it and under the graph
          // (not every mark has a reason that holds on the board).
          await phone.click('#review-moves .move:is(.mistake, .blunder, .inaccuracy):has(+ .reason)');
          const why = await phone.$$eval('#review-reasons li', (l) => l.map((x) => x.textContent));
          assert.ok(why.length >= 1, 'a marked move has no reasons');
          assert.ok(
            (await phone.evaluate(() => document.documentElement.scrollWidth)) <= width,
            'the reasons scroll sideways'
          );
          if (width === 390) await session.shot(phone, 'phone-review.png');
        } finally {
          await phone.close();
        }
      }
    );
  }
});
