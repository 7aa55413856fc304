// SPDX-License-Identifier: GPL-3.0-or-later
// A review's result depends only on the game and the effort: the built page
// (dist/) in Debian's Chromium, headless, reviews a long game once without
// a break, then again while the person plays a move in Play and analyses in
// Analyse, in its first pass and in its deeper look, and both exports must
// be the same to the byte. With more threads the review says that its
// results can differ.
'use strict';
const { check, expect, run, startBrowser } = require('./harness.js');

// Bounds for a cold, busy two-core machine.
const long = 300000;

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

async function main() {
  const { browser, url, close } = await startBrowser();
  try {
    const page = await browser.newPage();
    page.setDefaultTimeout(long);
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(url);
    await page.evaluate(() => window.troskav.engine.ready);

    const status = () => page.textContent('#review-status');
    async function startReview() {
      await page.click('#tab-review');
      await page.fill('#review-pgn', longGame);
      await page.selectOption('#review-limit', 'nodes');
      await page.fill('#review-amount', '30000');
      await page.click('#review-go');
    }
    async function exported() {
      await page.waitForFunction(() => /^Review complete/.test(document.getElementById('review-status').textContent));
      await page.click('#review-export');
      return page.inputValue('#review-export-text');
    }
    // Plays 1.e4 against the engine in Play by clicks and waits for its reply.
    async function playAMove() {
      await page.click('#tab-play');
      await page.fill('#play-fen', '');
      await page.selectOption('#play-side', 'w');
      await page.click('#play-new');
      await page.waitForFunction(() => document.getElementById('play-status').textContent === 'Your move.');
      const box = await page.locator('#board cg-board').boundingBox();
      const centre = (sq) => ({
        x: box.x + (sq.charCodeAt(0) - 96.5) * (box.width / 8),
        y: box.y + (8.5 - Number(sq[1])) * (box.height / 8),
      });
      for (const sq of ['e2', 'e4']) await page.mouse.click(centre(sq).x, centre(sq).y);
      await page.waitForFunction(() => window.troskav.play.last.parent?.parent === window.troskav.play.root);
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
    await check('an uninterrupted review of a long game marks some moves and looks again at them', async () => {
      await startReview();
      plain = await exported();
      const marks = (plain.match(/\$[246]\b/g) || []).length;
      expect(marks > 0, 'no move was marked');
      expect(/\[%eval /.test(plain), 'the export has no evaluations');
      const deep = await page.evaluate(
        () => window.troskav.engine.sent.filter((l) => l === 'setoption name MultiPV value 2').length
      );
      expect(deep > 0, 'no deeper look with two lines was searched');
    });

    await check('playing and analysing during a review leave its export byte-identical', async () => {
      await startReview();
      await page.waitForFunction(() => document.getElementById('review-progress').value >= 20);
      await playAMove();
      await analyseAPosition();
      await page.click('#tab-review');
      // Once more while the review looks again at its swings (unless it
      // ended first).
      await page.waitForFunction(() =>
        /^Looking again|^Review complete/.test(document.getElementById('review-status').textContent)
      );
      if (/^Looking again/.test(await status())) {
        await page.click('#tab-analyse');
        await page.waitForTimeout(1000);
        await page.click('#analyse-stop');
        await page.click('#tab-review');
      }
      const interrupted = await exported();
      if (interrupted !== plain) {
        const a = plain.split('\n'),
          b = interrupted.split('\n');
        const k = a.findIndex((line, i) => line !== b[i]);
        throw new Error(`the exports differ from line ${k + 1}: "${a[k]}" / "${b[k]}"`);
      }
      expect(!(await status()).includes('stopped'), 'the review stopped');
    });

    await check('with two threads the review says that its results can differ from run to run', async () => {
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
      const notice = await page.textContent('#review-notice');
      expect(
        /^With 2 threads a review can differ from one run to the next/.test(notice),
        `the notice says "${notice}"`
      );
      await exported();
      await threads('1');
      await page.waitForFunction(() => document.getElementById('engine-state').textContent.includes('one thread'));
      await page.click('#review-go');
      expect(await page.isHidden('#review-notice'), 'the notice stays with one thread');
      await exported();
    });

    await check('no error on the page', async () => {
      expect(errors.length === 0, errors.join(' | '));
    });
  } finally {
    await close();
  }
}

run('review browser', main);
