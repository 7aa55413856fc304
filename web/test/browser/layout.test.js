// SPDX-License-Identifier: GPL-3.0-or-later
// The page's layout as a person meets it, in Debian's Chromium at 1366×768
// and at phone sizes (360×740, 390×844), measured on the element boxes: move
// lists wrap in their boxes; the board and the move list are seen together
// in every view, also after a mark is tapped; nothing is wider than a 360 px
// screen whatever the game chooser's titles or a comment hold; the
// evaluation bar turns with the board; a new review or a refused text leaves
// nothing of the old one; a refused Hash is told in MB; typing stays instant
// after a 1 MB paste; and the clock runs on while the person is away from
// Play. Screenshots go to SCREENSHOTS/layout (default
// ../build-wasm/screenshots/layout).
'use strict';
const { describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const {
  browserSession,
  boardPlacement,
  clickSquares,
  newGame,
  noticeOf,
  playedGame,
  waitForStatus,
  waitYourMove,
} = require('../harness.js');
const { shortGame, operaGame } = require('../games.js');

// What the page may add to a keystroke in a long text, over the browser's
// own cost of editing it (the chooser re-reading a 1 MB text added 300 ms).
const keystrokeBound = 100;

// Two games whose titles and a comment are long without a place to break.
const longNames = `[Event "Championnat international par correspondance de la Fédération, demi-finale"]
[White "Aleksandrovich-Konstantinopolskiy-Wolkenstein-Trostburg, Maximilian-Friedrich"]
[Black "Grandmaster_of_the_Northern_Provinces_and_the_Western_Isles"]
[Result "1-0"]

1. e4 e5 2. Qh5 { https://example.org/a/very/long/address/without/any/space/to/break/it/at } Nc6 3. Bc4 Nf6 4. Qxf7# 1-0

${operaGame}`;

// The boxes of elements by selector, in the viewport's coordinates.
const boxes = (page, selectors) =>
  page.evaluate((list) => {
    const out = { width: innerWidth, height: innerHeight, scrollY };
    for (const s of list) {
      const el = document.querySelector(s);
      const r = el.getBoundingClientRect();
      out[s] = {
        top: Math.round(r.top),
        bottom: Math.round(r.bottom),
        left: Math.round(r.left),
        right: Math.round(r.right),
        width: Math.round(r.width),
        height: Math.round(r.height),
        scrollWidth: el.scrollWidth,
        clientWidth: el.clientWidth,
      };
    }
    return out;
  }, selectors);
const inView = (b, v) =>
  b.height > 0 && b.top >= -1 && b.bottom <= v.height + 1 && b.left >= -1 && b.right <= v.width + 1;
const where = (b) => `${b.left}..${b.right} × ${b.top}..${b.bottom}`;

// How wide the page is: the document's scroll width and the element that
// reaches furthest right (outside boxes that scroll on their own).
const widest = (page) =>
  page.evaluate(() => {
    let right = 0,
      what = '';
    const walk = (el) => {
      if (!el.checkVisibility()) return;
      const r = el.getBoundingClientRect();
      if (r.width && r.right > right) {
        right = r.right;
        what = el.id ? `#${el.id}` : `${el.tagName.toLowerCase()}.${el.className}`;
      }
      if (getComputedStyle(el).overflowX !== 'visible') return;
      for (const c of el.children) walk(c);
    };
    // The body clips sideways (what sticks out is cut off, not scrolled to): its children count.
    for (const c of document.body.children) walk(c);
    return { scroll: document.documentElement.scrollWidth, right: Math.round(right), what, width: innerWidth };
  });

const notice = noticeOf;
const marked = '#review-moves .move.inaccuracy, #review-moves .move.mistake, #review-moves .move.blunder';
const over = /wins|draw|lost on time/;

// Plays `plies` half-moves against the engine from the start: the person
// makes a quiet move of a list that does not repeat (or the first legal
// move of the position when none of it can be made).
async function playGame(page, plies) {
  const { Rules } = await import('../../src/rules.js');
  await page.click('#tab-play');
  await page.fill('#play-time', '0.1');
  await newGame(page, '', { side: 'w' });
  const quiet = ['a2a3', 'h2h3', 'b2b3', 'g2g3', 'g1f3', 'b1c3', 'a3a4', 'h3h4', 'd2d3', 'e2e3'];
  quiet.push('c1d2', 'f1e2', 'e1g1', 'd1e1', 'a1b1', 'f1e1', 'b1a1');
  const ready = () => waitForStatus(page, 'play', new RegExp(`^Your move\\.$|${over.source}`));
  const listed = () => page.$$eval('#play-moves .move.main', (m) => m.length);
  for (;;) {
    await ready();
    const made = await listed();
    if (over.test(await page.textContent('#play-status')) || made >= plies) break;
    const dests = new Rules((await playedGame(page)).fen).dests();
    const legal = (w) => [...(dests.get(w.slice(0, 2)) || [])].includes(w.slice(2));
    let move = quiet.find(legal);
    if (move) quiet.splice(quiet.indexOf(move), 1);
    else {
      const [from, tos] = [...dests][0];
      move = from + [...tos][0];
    }
    await clickSquares(page, move.slice(0, 2), move.slice(2));
    await page.waitForFunction((n) => document.querySelectorAll('#play-moves .move.main').length > n, made);
  }
  await ready();
  const made = await listed();
  // The engine may mate the list's quiet moves early; two thirds of the
  // game still fill the lines to measure.
  assert.ok(made >= Math.ceil((plies * 2) / 3), `the game ended after ${made} half-moves`);
}

async function review(page, pgn, { game } = {}) {
  await page.click('#tab-review');
  await page.fill('#review-pgn', pgn);
  if (game !== undefined) {
    await page.waitForFunction((n) => document.getElementById('review-game').options.length > n, game);
    await page.selectOption('#review-game', String(game));
  }
  await page.selectOption('#review-limit', 'depth');
  await page.fill('#review-amount', '6');
  await page.click('#review-go');
  await waitForStatus(page, 'review', /^Review complete/);
}

describe('the layout', () => {
  const session = browserSession({ folder: 'layout' });
  const shot = session.shot;

  describe('at 1366×768', () => {
    let desk;
    before(async () => {
      desk = await session.open({ width: 1366, height: 768 });
    });
    after(() => desk.close());
    session.test(
      "at 1366×768 Play's move list wraps in its box, and the board and the list are seen together",
      async () => {
        await playGame(desk, 26);
        const b = await boxes(desk, ['#board', '#play-moves']);
        const list = b['#play-moves'];
        console.log(
          `      Play's list: ${list.scrollWidth} px of content in a ${list.clientWidth} px box, ${list.height} px high at ${list.top}`
        );
        assert.ok(
          list.scrollWidth <= list.clientWidth + 1,
          `the list's moves are ${list.scrollWidth} px wide in a ${list.clientWidth} px box`
        );
        assert.ok(list.height > 60, `the list is one line (${list.height} px high)`);
        assert.ok(
          inView(b['#board'], b) && inView(list, b),
          `board at ${where(b['#board'])}, list at ${where(list)} in ${b.width}×${b.height}`
        );
        await shot(desk, 'desktop-play.png');
      }
    );

    session.test(
      'at 1366×768 the board and the move list are seen together in Analyse and in a review, also after a mark is clicked',
      async () => {
        await desk.click('#tab-analyse');
        await desk.fill('#analyse-fen', 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1');
        await desk.click('#analyse-set');
        // Each move made once the board has taken the one before.
        for (const [k, move] of [
          ['e2', 'e4'],
          ['c7', 'c5'],
        ].entries()) {
          await desk.waitForFunction((n) => document.querySelectorAll('#analyse-moves .move').length === n, k);
          await clickSquares(desk, ...move);
        }
        await desk.waitForFunction(
          () =>
            document.querySelectorAll('#analyse-lines li').length === 3 &&
            document.querySelectorAll('#analyse-moves .move').length === 2
        );
        await desk.click('#analyse-terms-box summary');
        await desk.waitForFunction(() => document.querySelector('#analyse-terms tr.total'), null, { timeout: 30000 });
        let b = await boxes(desk, ['#board', '#analyse-moves']);
        console.log(`      Analyse: the board at ${where(b['#board'])}, the list at ${where(b['#analyse-moves'])}`);
        assert.ok(
          inView(b['#board'], b) && inView(b['#analyse-moves'], b),
          `Analyse: board at ${where(b['#board'])}, list at ${where(b['#analyse-moves'])}`
        );
        await shot(desk, 'desktop-analyse.png');
        await desk.click('#analyse-terms-box summary');
        await desk.click('#analyse-stop');
        await review(desk, operaGame);
        await desk.evaluate(() => scrollTo(0, 0));
        b = await boxes(desk, ['#board', '#review-moves', '#review-graph']);
        console.log(
          `      Review: the board at ${where(b['#board'])}, the list at ${where(b['#review-moves'])}, the graph at ${where(b['#review-graph'])}`
        );
        assert.ok(
          inView(b['#board'], b) && inView(b['#review-moves'], b),
          `Review: board at ${where(b['#board'])}, list at ${where(b['#review-moves'])}`
        );
        const marks = await desk.$$(marked);
        assert.ok(marks.length >= 1, `${marks.length} marks in the Opera game`);
        await marks[marks.length - 1].click();
        b = await boxes(desk, ['#board', '#review-moves', '#review-comment']);
        assert.ok(
          b.scrollY === 0 && inView(b['#board'], b) && inView(b['#review-moves'], b) && inView(b['#review-comment'], b),
          `after a click on a mark: board at ${where(b['#board'])}, list at ${where(b['#review-moves'])}, comment at ${where(b['#review-comment'])}, scrolled ${b.scrollY}`
        );
        await shot(desk, 'desktop-review.png');
      }
    );

    session.test("the evaluation bar turns with the board: White's share is on White's side", async () => {
      await desk.click('#tab-analyse');
      // White a pawn up: the bar is neither empty nor full.
      await desk.fill('#analyse-fen', 'rnbqkbnr/pppp1ppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1');
      await desk.click('#analyse-set');
      await desk.waitForFunction(() => {
        const share = parseFloat(document.getElementById('eval-fill').style.height);
        return document.querySelectorAll('#analyse-lines li').length > 0 && share > 55 && share < 97;
      });
      const sides = () =>
        boxes(desk, ['#eval-bar', '#eval-fill']).then((b) => ({
          bottom: Math.abs(b['#eval-fill'].bottom - b['#eval-bar'].bottom) <= 1,
          top: Math.abs(b['#eval-fill'].top - b['#eval-bar'].top) <= 1,
          white: b['#eval-fill'].height,
          bar: b['#eval-bar'].height,
        }));
      const whiteBelow = await desk.evaluate(
        () => !document.querySelector('#board').classList.contains('orientation-black')
      );
      assert.ok(whiteBelow, 'the board starts turned');
      const before = await sides();
      assert.ok(
        before.bottom && !before.top,
        `White below: White's share (${before.white} of ${before.bar} px) is not at the bottom`
      );
      await desk.click('#flip');
      const after = await sides();
      assert.ok(
        after.top && !after.bottom,
        `White above: White's share (${after.white} of ${after.bar} px) is not at the top`
      );
      await desk.keyboard.press('f');
      assert.ok((await sides()).bottom, "turned back, White's share is not at the bottom");
      await desk.click('#analyse-stop');
    });

    session.test('a new review and a refused PGN leave nothing of the old one, the export included', async () => {
      await review(desk, shortGame);
      await desk.click('#review-export');
      assert.ok(/Qxf7#/.test(await desk.inputValue('#review-export-text')), 'no export of the first game');
      await review(desk, operaGame);
      const shown = await desk.evaluate(() => ({
        exported: document.getElementById('review-export-text').checkVisibility()
          ? document.getElementById('review-export-text').value
          : '',
        moves: document.querySelectorAll('#review-moves .move').length,
      }));
      assert.ok(
        !/Qxf7#/.test(shown.exported),
        `the first game's export stays under the second's review: ${shown.exported.slice(0, 80)}`
      );
      assert.ok(shown.moves === 33, `${shown.moves} moves listed for the Opera game`);
      await desk.click(`${marked} >> nth=0`);
      await desk.click('#review-export');
      await desk.fill('#review-pgn', '[Event "x"]\n\n1. e4 e5\n2. Ke3 Nc6 *');
      await desk.click('#review-go');
      assert.ok(
        /2\. Ke3 is not a legal move/.test(await notice(desk, 'review')),
        `no refusal: "${await notice(desk, 'review')}"`
      );
      const left = await desk.evaluate(() => {
        const seen = (id) => {
          const el = document.getElementById(id);
          return el.checkVisibility() ? el.textContent.trim() || el.value || el.childElementCount : '';
        };
        return {
          moves: seen('review-moves'),
          graph: document.querySelectorAll('#review-graph circle').length,
          summary: seen('review-summary'),
          comment: seen('review-comment'),
          reasons: seen('review-reasons'),
          opening: seen('review-opening'),
          exported: seen('review-export-text'),
          status: document.getElementById('review-status').textContent,
          bar: document.getElementById('eval-number').textContent,
        };
      });
      const board = await boardPlacement(desk);
      const stale = Object.entries({
        ...left,
        board: board === 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR' ? '' : board,
      }).filter(([, v]) => v !== '' && v !== 0);
      assert.ok(!stale.length, `left of the old review after a refusal: ${JSON.stringify(Object.fromEntries(stale))}`);
    });

    session.test('a Hash the browser cannot give is told in MB', async () => {
      await desk.click('#tab-play');
      await desk.click('#settings summary');
      await desk.selectOption('#hash', '2048');
      await desk.waitForFunction(() => /2048 MB/.test(document.getElementById('play-notice').textContent));
      const text = await notice(desk, 'play');
      console.log(`      the notice: "${text}"`);
      assert.ok(/2048 MB.* \d+ MB/.test(text) && !/KB/.test(text), `the notice says "${text}"`);
      await desk.selectOption('#hash', '64');
      await desk.click('#settings summary');
    });

    session.test(
      "typing stays instant after a 1 MB paste into the review's box: the page adds little to what the browser's own box costs",
      async () => {
        const games = [];
        for (let n = 1, size = 0; size < 1 << 20; ++n) {
          const g = operaGame.replace('[Result', `[Round "${n}"]\n[Result`);
          games.push(g);
          size += g.length + 2;
        }
        const text = games.join('\n\n');
        // A paste: the text at once, in one input event; then a tag pair and
        // a move typed at the end, a key at a time. Each keystroke's time is
        // from the key's event to the frame after the page has handled it;
        // the longest task counts the work put off until the typing pauses.
        const typed = '\n\n[Round "x"]\n1. d4 *';
        const typeInto = async (page, selector) => {
          await page.$eval(
            selector,
            (box, t) => {
              box.focus();
              box.value = t;
              box.dispatchEvent(new InputEvent('input', { inputType: 'insertFromPaste', bubbles: true }));
            },
            text
          );
          await page.waitForTimeout(1000);
          await page.$eval(selector, (box) => {
            const k = (window.keystrokes = { times: [], longest: 0 });
            let down = 0;
            addEventListener(
              'keydown',
              (e) => {
                down = e.timeStamp;
              },
              true
            );
            box.addEventListener('input', () => {
              const from = down;
              requestAnimationFrame(() => setTimeout(() => k.times.push(performance.now() - from)));
            });
            new PerformanceObserver((list) => {
              for (const e of list.getEntries()) k.longest = Math.max(k.longest, e.duration);
            }).observe({ type: 'longtask' });
          });
          await page.focus(selector);
          await page.keyboard.press('Control+End');
          for (const key of typed) {
            await page.keyboard.press(key === '\n' ? 'Enter' : key);
            await page.waitForTimeout(300);
          }
          await page.waitForTimeout(500);
          const k = await page.evaluate(() => window.keystrokes);
          const sorted = [...k.times].sort((a, b) => a - b);
          assert.ok(k.times.length === typed.length, `${k.times.length} keystrokes measured of ${typed.length}`);
          return { median: sorted[sorted.length >> 1], longest: k.longest, all: sorted.map(Math.round).join(' ') };
        };
        // What the browser's own box costs with this text, the floor.
        const bare = await session.browser.newPage();
        await bare.setViewportSize({ width: 1366, height: 768 });
        await bare.setContent(
          '<textarea id="box" rows="4" spellcheck="false" style="width: 640px; font: 13px monospace"></textarea>'
        );
        const floor = await typeInto(bare, '#box');
        await bare.close();
        await desk.click('#tab-review');
        const own = await typeInto(desk, '#review-pgn');
        await desk.waitForFunction(
          (n) => document.getElementById('review-game').options.length === n,
          games.length + 1
        );
        console.log(
          `      ${games.length} games, ${(text.length / 1048576).toFixed(2)} MB: a keystroke ${Math.round(own.median)} ms in the page ` +
            `(${own.all}; longest task ${Math.round(own.longest)} ms), ${Math.round(floor.median)} ms in a bare box (${floor.all}; longest task ${Math.round(floor.longest)} ms)`
        );
        assert.ok(
          own.median < floor.median + keystrokeBound,
          `a keystroke takes ${Math.round(own.median)} ms, ${Math.round(floor.median)} ms in a bare box`
        );
        assert.ok(
          own.longest < floor.longest + keystrokeBound,
          `a task of ${Math.round(own.longest)} ms while typing, ${Math.round(floor.longest)} ms in a bare box`
        );
        await desk.fill('#review-pgn', '');
      }
    );

    session.test(
      "a running clock runs on while the person is away from Play; the engine's waits, and the page says so",
      async () => {
        await newGame(desk, '', { side: 'w', clock: '1+0' });
        await waitYourMove(desk);
        await clickSquares(desk, 'e2', 'e4');
        await desk.waitForFunction(() => document.querySelectorAll('#play-moves .move.main').length === 2);
        await waitYourMove(desk);
        const seconds = (text) => {
          const [m, s] = text.split(' ')[1].split(':').map(Number);
          return m * 60 + s;
        };
        const before = seconds(await desk.textContent('#play-clock-w'));
        await desk.click('#tab-analyse');
        await desk.waitForTimeout(4000);
        await desk.click('#tab-play');
        const after = seconds(await desk.textContent('#play-clock-w'));
        console.log(`      White's clock ${before} s on leaving, ${after} s 4 s later on return`);
        assert.ok(after <= before - 3, `White's clock showed ${before} s on leaving and ${after} s 4 s later`);
        // The engine's turn: it cannot think while away, so its clock waits.
        await desk.selectOption('#play-clock', '30+0');
        await desk.click('#play-new');
        await waitYourMove(desk);
        await clickSquares(desk, 'd2', 'd4');
        await waitForStatus(desk, 'play', /thinking/);
        await desk.click('#tab-analyse');
        await desk.waitForTimeout(3000);
        await desk.click('#tab-play');
        const engine = seconds(await desk.textContent('#play-clock-b'));
        const said = await notice(desk, 'play');
        console.log(`      Black's (the engine's) clock ${engine} s on return; the notice: "${said}"`);
        assert.ok(engine >= 1798, `the engine's clock ran while it could not think: ${engine} s`);
        assert.ok(
          /clock/.test(said) && /away/.test(said),
          `the page does not say that the engine's clock waited: "${said}"`
        );
        await desk.selectOption('#play-clock', '');
        await desk.click('#play-new');
      }
    );
  });

  for (const [width, height] of [
    [360, 740],
    [390, 844],
  ]) {
    const size = `${width}×${height}`;
    describe(`at ${size}`, () => {
      let phone;
      before(async () => {
        phone = await session.open({ width, height });
      });
      after(() => phone.close());
      session.test(
        `on a ${size} phone the board and the move list are seen together in every view, and the board stays in view when a mark is tapped`,
        async () => {
          await playGame(phone, 8);
          await phone.evaluate(() => scrollTo(0, 0));
          let b = await boxes(phone, ['#board', '#play-moves']);
          console.log(`      Play: the board at ${where(b['#board'])}, the list at ${where(b['#play-moves'])}`);
          assert.ok(
            inView(b['#board'], b) && inView(b['#play-moves'], b),
            `Play: board at ${where(b['#board'])}, list at ${where(b['#play-moves'])}`
          );
          assert.ok(b['#play-moves'].scrollWidth <= b['#play-moves'].clientWidth + 1, "Play's list does not wrap");
          await shot(phone, `phone-${width}-play.png`);
          await phone.click('#tab-analyse');
          await phone.evaluate(() => scrollTo(0, 0));
          await clickSquares(phone, 'g1', 'f3');
          await phone.waitForFunction(
            () =>
              document.querySelectorAll('#analyse-lines li').length === 3 &&
              document.querySelectorAll('#analyse-moves .move').length === 1
          );
          b = await boxes(phone, ['#board', '#analyse-moves']);
          assert.ok(
            inView(b['#board'], b) && inView(b['#analyse-moves'], b),
            `Analyse: board at ${where(b['#board'])}, list at ${where(b['#analyse-moves'])}`
          );
          await shot(phone, `phone-${width}-analyse.png`);
          await phone.click('#analyse-stop');
          await review(phone, operaGame);
          await phone.evaluate(() => scrollTo(0, 0));
          const marks = await phone.$$(marked);
          assert.ok(marks.length >= 1, `${marks.length} marks`);
          for (const m of [marks[0], marks[marks.length - 1]]) {
            await m.click();
            b = await boxes(phone, ['#board', '#review-moves .move.current']);
            const move = b['#review-moves .move.current'];
            console.log(
              `      Review, a mark tapped: the board at ${where(b['#board'])}, the move at ${where(move)} (scrolled ${b.scrollY})`
            );
            assert.ok(
              inView(b['#board'], b) && inView(move, b),
              `after a tap on a mark: board at ${where(b['#board'])}, the move at ${where(move)} in ${size}`
            );
          }
          await shot(phone, `phone-${width}-review.png`);
        }
      );

      session.test(
        `on a ${size} phone nothing is wider than the screen, whatever the chooser's titles, the names or a comment hold`,
        async () => {
          await review(phone, longNames, { game: 0 });
          await phone.evaluate(() => document.getElementById('review-game').scrollIntoView());
          await shot(phone, `phone-${width}-long-names.png`);
          const seen = [];
          for (const view of ['review', 'play', 'analyse']) {
            await phone.click(`#tab-${view}`);
            if (view === 'analyse') await phone.click('#analyse-go');
            const w = await widest(phone);
            seen.push(`${view} ${w.scroll}/${w.right} (${w.what})`);
            assert.ok(
              w.scroll <= width && w.right <= width + 1,
              `${view}: the page is ${w.scroll} px wide, ${w.what} reaches ${w.right} px, in ${width}`
            );
          }
          await phone.click('#analyse-stop');
          await phone.click('#tab-review');
          const list = (await boxes(phone, ['#review-moves']))['#review-moves'];
          assert.ok(
            list.scrollWidth <= list.clientWidth + 1,
            `the move list with a long comment is ${list.scrollWidth} px wide in ${list.clientWidth}`
          );
          console.log(`      widths (document / furthest element): ${seen.join(', ')}`);
        }
      );
    });
  }
});
