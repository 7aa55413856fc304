// SPDX-License-Identifier: GPL-3.0-or-later
// PGN import and export: the forms real files take, and refusals that name
// the move and the line.
import test from 'node:test';
import assert from 'node:assert/strict';
import { importPgn, mainLine, exportPgn, splitGames } from '../../src/pgn.js';

const sans = (tree) => mainLine(tree.root).map((n) => n.san).join(' ');

test('PGN import reads the forms real files take', async (t) => {
  const cases = [
    { name: 'two comments in a row and a comment before a variation',
      pgn: '1. e4 { [%clk 0:03:00] } { book } e5 { x } (1... c5 2. Nf3) 2. Nf3 *', main: 'e4 e5 Nf3',
      check: (tree) => {
        assert.equal(tree.root.children[0].comment, '[%clk 0:03:00] book');
        assert.deepEqual(tree.root.children[0].children.map((n) => n.san), ['e5', 'c5']);
      } },
    { name: 'nested variations and NAGs', pgn: '1. d4 $1 d5 (1... Nf6 2. c4 (2. Nf3 g6) e6) 2. c4!? dxc4?? *', main: 'd4 d5 c4 dxc4',
      check: (tree) => {
        const [d4] = tree.root.children;
        assert.deepEqual(d4.nags, [1]);
        const nf6 = d4.children[1];
        assert.deepEqual(nf6.children[0].children.map((n) => n.san), ['e6']);
        assert.deepEqual(nf6.children.map((n) => n.san), ['c4', 'Nf3']);
        const [c4] = d4.children[0].children;
        assert.deepEqual(c4.nags, [5]);
        assert.deepEqual(c4.children[0].nags, [4]);
      } },
    { name: 'a chess.com export: clocks, an en passant suffix, a % line',
      pgn: '[Event "Live Chess"]\n[Site "Chess.com"]\n[Link "https://www.chess.com/game/live/1"]\n\n% a remark for programs\n1. e4 {[%clk 0:09:58.9]} 1... d5 {[%clk 0:09:57.5]} 2. e5 {[%clk 0:09:50]} 2... f5 3. exf6 e.p. 1-0',
      main: 'e4 d5 e5 f5 exf6' },
    { name: 'null moves in the forms in use', pgn: '1. e4 -- 2. d4 Z0 3. Nf3 0000 *', main: 'e4 -- d4 -- Nf3 --' },
    { name: 'castling written with zeros and line comments', pgn: '1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 ; a remark\n4. 0-0 0-0-0?? *'.replace(' 0-0-0??', ' Nf6'), main: 'e4 e5 Nf3 Nc6 Bc4 Bc5 O-O Nf6' },
    { name: 'a FEN with Black to move numbers from its move',
      pgn: '[SetUp "1"]\n[FEN "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 23"]\n\n23... Bc5 24. c3 *', main: 'Bc5 c3',
      check: (tree) => {
        const [a, b] = mainLine(tree.root);
        assert.deepEqual([a.number, a.white, b.number, b.white], [23, false, 24, true]);
      } },
    { name: 'a Chess960 game castles with its own rules',
      pgn: '[Variant "Chess960"]\n[FEN "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1"]\n\n1. O-O O-O-O 2. Kh1 *', main: 'O-O O-O-O Kh1',
      check: (tree) => {
        const [white, black] = mainLine(tree.root);
        assert.equal(white.uci, 'b1g1');
        assert.equal(white.fen, 'rk4r1/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 b ga - 1 1');
        assert.equal(black.uci, 'b8a8');
        assert.equal(black.fen, '2kr2r1/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 w - - 2 2');
      } },
    { name: 'a result inside a variation does not end the game', pgn: '1. e4 (1. f3 e5 2. g4 Qh4# 0-1) 1... e5 1/2-1/2', main: 'e4 e5',
      check: (tree) => assert.equal(tree.headers.Result, '1/2-1/2') },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const { tree } = importPgn(c.pgn);
      assert.equal(sans(tree), c.main);
      c.check?.(tree);
    });
  }
});

test('a refusal names the move and its line', () => {
  const cases = [
    ['[Event "x"]\n\n1. e4 e5\n2. Ke3 *', /2\. Ke3 is not a legal move \(line 4\)/],
    ['1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. O-O-O *', /4\. O-O-O is not a legal move \(line 1\)/],
    ['1. e4 e5 (1... c5', /variation is not closed/],
    ['1. e4 ) e5', /closes no variation/],
    ['[FEN "8/8/8/8/8/8/8/8 w - - 0 1"]\n1. e4', /FEN tag/],
    ['', /no game/],
  ];
  for (const [pgn, error] of cases) assert.throws(() => importPgn(pgn), error, pgn);
});

test('several games in one text: each can be chosen', () => {
  const text = '[White "A"]\n[Black "B"]\n\n1. e4 e5 1-0\n\n[White "C"]\n[Black "D"]\n\n1. d4 d5 2. c4 0-1\n';
  const { games } = importPgn(text);
  assert.equal(games.length, 2);
  assert.equal(sans(importPgn(text, 1).tree), 'd4 d5 c4');
  assert.equal(importPgn(text, 1).tree.headers.White, 'C');
});

test('a megabyte of games, a long game and deep variations are read', () => {
  const game = '[Event "e"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 { long line } (9. d4) 9... Nb8 1/2-1/2\n\n';
  const text = game.repeat(Math.ceil(1e6 / game.length));
  const started = Date.now();
  const { games, tree } = importPgn(text, 100);
  assert.ok(games.length > 5000);
  assert.equal(mainLine(tree.root).length, 18);
  assert.ok(Date.now() - started < 20000);
  // A long game and deep variations: read without recursion (a recursive
  // reader overflows the stack long before 20000 levels).
  const long = `1. Nf3 Nf6 ${Array.from({ length: 20000 }, (_, i) => `${i + 2}. ${i % 2 ? 'Nf3 Nf6' : 'Ng1 Ng8'}`).join(' ')}`;
  assert.equal(mainLine(importPgn(long).tree.root).length, 40002);
  const deep = `1. e4 ${'(1. d4 '.repeat(20000)}${')'.repeat(20000)} e5 *`;
  assert.equal(sans(importPgn(deep).tree), 'e4 e5');
});

test('export writes evaluations and marks that read back', () => {
  const { tree } = importPgn('[White "A"]\n\n1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0');
  const moves = mainLine(tree.root);
  const evals = [{ score: { cp: 20 } }, { score: { cp: 30 } }, { score: { cp: 25 } }, { score: { cp: -40 } }, { score: { cp: -30 } },
    { score: { cp: -20 } }, { score: { mate: 1 } }, { score: { mate: 0, result: '1-0' } }];
  const verdicts = [null, null, { mark: { nag: 6 } }, null, null,
    { mark: { nag: 4 }, reasons: ['it allows mate in 1', "Black's king is less safe"] }, { reasons: ['unmarked'] }];
  const text = exportPgn(tree.headers, moves, { evals, verdicts });
  assert.match(text, /^\[Event "\?"\]\n/);
  assert.match(text, /1\. e4 \{ \[%eval 0\.30\] \} 1\.\.\. e5 \{ \[%eval 0\.25\] \} 2\. Qh5 \$6 \{ \[%eval -0\.40\] \}\s2\.\.\. Nc6/);
  assert.match(text, /Nf6 \$4\s\{ \[%eval #1\] it allows mate in 1; Black's king is less safe \}\s4\. Qxf7# 1-0\n$/);
  const back = importPgn(text).tree;
  assert.equal(sans(back), 'e4 e5 Qh5 Nc6 Bc4 Nf6 Qxf7#');
  assert.deepEqual(mainLine(back.root)[5].nags, [4]);
  assert.equal(splitGames(text).length, 1);
});
