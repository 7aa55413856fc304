// SPDX-License-Identifier: GPL-3.0-or-later
// The page's rules and its PGN, used in Chromium as a person uses them, at
// desktop size (1366×768) and phone size (390×844): Chess960 played from a
// FEN with the king moved onto its rook, analysed, and reviewed to its end;
// a lichess export with a byte-order mark pasted, reviewed and exported with
// one evaluation per move, its own variations and comments, and a better
// line at every mark; a null move never judged; six games of one match told
// apart in the chooser; and a link with a game that runs its review.
// Screenshots go to SCREENSHOTS (default ../build-wasm/screenshots).
'use strict';
const { describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const {
  browserSession,
  boardPlacement,
  clickSquares,
  currentMove,
  engineLog,
  noticeOf,
  playedGame,
  waitForMoves,
  waitYourMove,
} = require('../harness.js');
const { shortGame, operaGame } = require('../games.js');

// Both sides may castle both ways; White's king stays on c1 when it
// castles with the a-rook.
const castlingFen = 'r1k1r3/pppppppp/8/8/8/8/PPPPPPPP/R1K1R3 w KQkq - 0 1';
// Morphy's game at the opera, as a Chess960 game from the standard start
// (castling rights HAha): its marks come while castling rights remain.
const opera960 = operaGame.replace('[Result "1-0"]', '[Result "1-0"]\n[Variant "Chess960"]');
// An export as lichess writes it after its own analysis: evaluations,
// verdict sentences, judging NAGs and its better lines as variations.
const lichessAnalysed = `[Event "Rated Blitz game"]
[Site "https://lichess.org/aBcDeFgH"]
[White "first"]
[Black "second"]
[Result "1-0"]

1. e4 { [%eval 0.3] [%clk 0:03:00] } 1... e5 { [%eval 0.2] [%clk 0:03:00] } 2. Qh5?! { [%eval -0.3] } { Inaccuracy. Nf3 was best. } (2. Nf3 Nc6) 2... Nc6 { [%eval -0.2] } { A second comment } 3. Bc4 { [%eval -0.3] } 3... Nf6?? { [%eval #1] } { Checkmate is now unavoidable. g6 was best. } (3... g6 4. Qf3 Nf6) 4. Qxf7# 1-0`;
const nullGame = '[White "passer"]\n[Black "other"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 -- 4. Qxf7# 1-0';

describe('the rules and PGN of the page', () => {
  const session = browserSession();
  const sizes = [
    { name: 'desktop', width: 1366, height: 768 },
    { name: 'phone', width: 390, height: 844 },
  ];
  for (const size of sizes) {
    describe(`at ${size.width}×${size.height}`, () => {
      let page, log, importPgn, mainLine;
      before(async () => {
        ({ importPgn, mainLine } = await import('../../src/pgn.js'));
        page = await session.open(size);
        log = await engineLog(page);
      });
      after(() => page.close());
      const notice = (view) => noticeOf(page, view);
      // The options the engine had when it was last told to go.
      const chess960At = (lines) => {
        const go = lines.map((l) => l.startsWith('go ')).lastIndexOf(true);
        return lines
          .slice(0, go)
          .filter((l) => l.startsWith('setoption name UCI_Chess960'))
          .pop();
      };
      // Pastes `text` into the review's box, as a person does: select all, paste.
      const paste = async (text) => {
        await page.click('#review-pgn');
        await page.keyboard.press('Control+A');
        await page.keyboard.press('Delete');
        await page.keyboard.insertText(text);
      };
      const startReview = async ({ limit = 'nodes', amount = '60000' } = {}) => {
        await page.selectOption('#review-limit', limit);
        await page.fill('#review-amount', amount);
        await page.click('#review-go');
      };
      const reviewDone = (timeout = 180000) =>
        page
          .waitForFunction(() => /^Review complete/.test(document.getElementById('review-status').textContent), null, {
            timeout,
          })
          .catch(async () => {
            throw new Error(
              `the review did not end: "${await page.textContent('#review-status')}", notice "${await notice('review')}"`
            );
          });
      const exported = async () => {
        await page.click('#review-export');
        return page.inputValue('#review-export-text');
      };

      session.test(
        `${size.name}: Play starts a Chess960 game from a FEN and castles when the king is moved onto its rook`,
        async () => {
          await page.click('#tab-play');
          await page.fill('#play-fen', castlingFen);
          await page.selectOption('#play-side', 'w');
          await page.fill('#play-time', '0.3');
          await page.click('#play-new');
          assert.ok((await notice('play')) === '', `refused: "${await notice('play')}"`);
          await waitYourMove(page);
          const start = await log.mark();
          await clickSquares(page, 'c1', 'e1');
          await waitForMoves(page, 'play', 2, 60000).catch(() => {
            throw new Error('the king moved onto its rook did not castle, or the engine did not answer');
          });
          const game = await playedGame(page);
          const first = { san: game.moves[0], fen: game.fens[0] };
          assert.ok(
            first.san === 'O-O' && first.fen.startsWith('r1k1r3/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 b'),
            `the castling gave ${JSON.stringify(first)}`
          );
          assert.ok(
            chess960At(await log.sent(start)) === 'setoption name UCI_Chess960 value true',
            'the engine played on without UCI_Chess960'
          );
          const pgn = await page.inputValue('#play-pgn');
          assert.ok(
            /\[Variant "Chess960"\]/.test(pgn) &&
              /\[FEN "r1k1r3\/pppppppp\/8\/8\/8\/8\/PPPPPPPP\/R1K1R3 w EAea - 0 1"\]/.test(pgn) &&
              /1\. O-O /.test(pgn),
            `the game's PGN: ${pgn}`
          );
          await session.shot(page, `${size.name}-play-chess960.png`);
        }
      );

      session.test(
        `${size.name}: Analyse takes a Chess960 FEN, searches it as Chess960, and castles the king onto the a-rook`,
        async () => {
          await page.click('#tab-analyse');
          // From a standard position with the evaluation by term open: the
          // breakdown of the Chess960 one is asked for before its search.
          await page.fill('#analyse-fen', '');
          await page.click('#analyse-set');
          await page.waitForFunction(() => document.querySelectorAll('#analyse-lines li').length > 0);
          await page.click('#analyse-terms-box summary');
          await page.waitForFunction(() => document.querySelector('#analyse-terms tr.total'));
          const standard = await page.textContent('#analyse-terms');
          const start = await log.mark();
          const fen = castlingFen.replace('KQkq', 'EAea');
          await page.fill('#analyse-fen', fen);
          await page.click('#analyse-set');
          assert.ok((await notice('analyse')) === '', `refused: "${await notice('analyse')}"`);
          await page.waitForFunction(() => document.querySelectorAll('#analyse-lines li').length > 0);
          await page
            .waitForFunction(
              (old) =>
                document.querySelector('#analyse-terms tr.total') &&
                document.getElementById('analyse-terms').textContent !== old,
              standard,
              { timeout: 30000 }
            )
            .catch(async () => {
              throw new Error(
                `no breakdown of the Chess960 position; notice "${await notice('analyse')}"; the engine said ${(await log.received(start)).slice(-20).join(' | ')}; sent ${(await log.sent(start)).join(' | ')}`
              );
            });
          assert.ok((await notice('analyse')) === '', `the breakdown ended the engine: "${await notice('analyse')}"`);
          await page.click('#analyse-terms-box summary');
          assert.ok(
            chess960At(await log.sent(start)) === 'setoption name UCI_Chess960 value true',
            'the analysis runs without UCI_Chess960'
          );
          await clickSquares(page, 'c1', 'a1');
          await page
            .waitForFunction(() => document.querySelector('#analyse-moves .move.current .san')?.textContent === 'O-O-O')
            .catch(async () => {
              throw new Error(`the board shows ${await boardPlacement(page)}`);
            });
          assert.equal((await currentMove(page, 'analyse')).index, 0);
          assert.ok((await boardPlacement(page)).endsWith('/2KRR3'), 'the board does not show the castled position');
          const listed = await page.$$eval('#analyse-moves .move', (m) => m.map((x) => x.textContent));
          assert.ok(listed.length === 1 && /O-O-O/.test(listed[0]), `the list shows ${listed}`);
          await page.waitForFunction(
            () =>
              document.querySelectorAll('#analyse-lines li').length > 0 &&
              /^Analysing: depth/.test(document.getElementById('analyse-status').textContent)
          );
          await session.shot(page, `${size.name}-analyse-chess960.png`);
          await page.click('#analyse-stop');
        }
      );

      session.test(
        `${size.name}: a Chess960 game is reviewed to its end, its marks named in SAN, and exported as Chess960`,
        async () => {
          await page.click('#tab-review');
          await paste(opera960);
          await startReview({ amount: '40000' });
          await reviewDone(90000);
          assert.ok((await notice('review')) === '', `notice "${await notice('review')}"`);
          const marks = await page.$$eval(
            '#review-moves .move.inaccuracy, #review-moves .move.mistake, #review-moves .move.blunder',
            (m) => m.map((x) => x.title)
          );
          assert.ok(marks.length >= 1, 'no move is marked');
          for (const t of marks)
            assert.ok(
              /better was (O-O(-O)?|[KQRBN]?[a-h]?[1-8]?x?[a-h][1-8](=[QRBN])?[+#]?)$/.test(t),
              `a mark names its move as "${t}"`
            );
          const text = await exported();
          assert.ok(/\[Variant "Chess960"\]/.test(text) && /12\. O-O-O/.test(text), `export: ${text}`);
          const back = importPgn(text).tree;
          assert.ok(
            back.chess960 && mainLine(back.root).length === 33,
            'the export does not read back as the Chess960 game'
          );
          await page.click('#review-moves .move.inaccuracy, #review-moves .move.mistake, #review-moves .move.blunder');
          await session.shot(page, `${size.name}-review-chess960.png`);
        }
      );

      session.test(
        `${size.name}: a pasted lichess export with a byte-order mark is exported with one evaluation a move, its own lines and comments, and the better line at each mark`,
        async () => {
          await page.click('#tab-review');
          await paste(`\uFEFF${lichessAnalysed}\n`);
          await startReview({ amount: '100000' });
          await reviewDone();
          assert.ok((await notice('review')) === '', `notice "${await notice('review')}"`);
          const titles = await page.$$eval('#review-moves .move.main', (m) => m.map((x) => x.title));
          // The review's marks stand in place of lichess's verdicts, on the page as in the export.
          const shown = await page.$$eval('#review-moves .comment', (c) => c.map((x) => x.textContent));
          assert.ok(
            shown.includes('A second comment') && !shown.some((c) => /was best|Inaccuracy|unavoidable/.test(c)),
            `comments shown: ${shown}`
          );
          const text = await exported();
          assert.ok(!/Inaccuracy|Checkmate is now unavoidable|was best/.test(text), `lichess's verdicts stay: ${text}`);
          assert.ok(
            /A second comment/.test(text) && (text.match(/\[%clk /g) || []).length === 2,
            `the file's comments are lost: ${text}`
          );
          const back = importPgn(text).tree;
          const moves = mainLine(back.root);
          // One evaluation on every move but the mate, whose position is over.
          moves.forEach((m, k) => {
            const evals = (m.comment.match(/\[%eval /g) || []).length;
            assert.ok(evals === (k === moves.length - 1 ? 0 : 1), `${m.san} has ${evals} evaluations: ${text}`);
          });
          // lichess's own lines stay; every mark has its better line beside it.
          assert.ok(
            moves[2].parent.children.some((n) => n.san === 'Nf3'),
            `lichess's line 2. Nf3 is lost: ${text}`
          );
          assert.ok(
            moves[5].parent.children.some((n) => n.san === 'g6'),
            `lichess's line 3... g6 is lost: ${text}`
          );
          let marked = 0;
          moves.forEach((m, k) => {
            const judged = m.nags.filter((n) => n >= 1 && n <= 6);
            assert.ok(judged.length <= 1, `${m.san} has the NAGs ${m.nags}`);
            if (!judged.some((n) => n === 2 || n === 4 || n === 6)) return;
            marked += 1;
            const better = /better was (\S+)$/.exec(titles[k])?.[1];
            assert.ok(
              better && m.parent.children.slice(1).some((n) => n.san === better),
              `${m.san} (${titles[k]}) has no variation with ${better}: ${text}`
            );
          });
          assert.ok(marked >= 1 && /Nf6 \$4/.test(text), `the blunder 3... Nf6 is not marked: ${text}`);
          await page.$eval('#review-export-text', (e) => e.scrollIntoView());
          await session.shot(page, `${size.name}-review-export.png`);
        }
      );

      session.test(`${size.name}: a null move is never judged, and exports as --`, async () => {
        await paste(nullGame);
        await startReview({ amount: '100000' });
        await reviewDone();
        const pass = await page.$$eval('#review-moves .move.main', (m) =>
          m.map((x) => ({ text: x.textContent, cls: x.className })).find((x) => /--/.test(x.text))
        );
        assert.ok(
          pass && !/inaccuracy|mistake|blunder/.test(pass.cls) && !/[?!]/.test(pass.text),
          `the null move is shown as ${JSON.stringify(pass)}`
        );
        const second = await exported();
        assert.ok(
          /\[White "passer"\]/.test(second) && /--\s\{ \[%eval [^\]]+\] \}\s4\. Qxf7#/.test(second),
          `the null move exports as: ${second}`
        );
        assert.ok(mainLine(importPgn(second).tree.root)[5].uci === '0000', 'the null move does not read back');
      });

      session.test(
        `${size.name}: the chooser tells six games of one match apart by round, date and result`,
        async () => {
          await page.click('#tab-review');
          const rounds = [
            ['1', '1-0'],
            ['2', '0-1'],
            ['3', '1/2-1/2'],
            ['4', '1/2-1/2'],
            ['5', '1/2-1/2'],
            ['6', '0-1'],
          ];
          await paste(
            rounds
              .map(
                ([round, result]) =>
                  `[Event "IBM Man-Machine, New York USA"]\n[Site "New York, NY USA"]\n[Date "1997.05.??"]\n[Round "${round}"]\n[White "Kasparov, Garry"]\n[Black "Deep Blue (Computer)"]\n[Result "${result}"]\n\n1. Nf3 d5 ${result}\n`
              )
              .join('\n')
          );
          // The chooser is drawn once the typing pauses.
          await page.waitForFunction(() => document.getElementById('review-game').options.length === 6);
          const games = await page.$$eval('#review-game option', (o) => o.map((x) => x.textContent));
          assert.ok(games.length === 6 && new Set(games).size === 6, `the chooser offers ${JSON.stringify(games)}`);
          games.forEach((g, i) =>
            assert.ok(
              g.includes(`round ${rounds[i][0]}`) && g.includes(rounds[i][1]) && g.includes('1997.05'),
              `game ${i + 1} is "${g}"`
            )
          );
        }
      );

      session.test(`${size.name}: a link with a game opens the review and runs it`, async () => {
        const other = await session.open(size, `#pgn=${encodeURIComponent(shortGame)}`);
        try {
          assert.ok(await other.isVisible('#view-review'), 'the link does not open the review');
          await other
            .waitForFunction(
              () => /^Review complete/.test(document.getElementById('review-status').textContent),
              null,
              { timeout: 90000 }
            )
            .catch(async () => {
              throw new Error(`the review did not run: "${await other.textContent('#review-status')}"`);
            });
          const marked = await other.$$eval('#review-moves .move.blunder', (m) => m.map((x) => x.textContent));
          assert.ok(
            marked.some((m) => /Nf6/.test(m)),
            `marks: ${marked}`
          );
          await session.shot(other, `${size.name}-review-link.png`);
        } finally {
          await other.close();
        }
      });
    });
  }
});
