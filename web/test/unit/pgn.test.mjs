// SPDX-License-Identifier: GPL-3.0-or-later
// PGN import and export: the forms real files take, and refusals that name
// the move and the line.
import test from 'node:test';
import assert from 'node:assert/strict';
import { importPgn, exportPgn, gameTitles } from '../../src/pgn.js';
import { mainLine } from '../../src/tree.js';

const sans = (tree) =>
  mainLine(tree.root)
    .map((n) => n.san)
    .join(' ');

test('PGN import reads the forms real files take', async (t) => {
  const cases = [
    {
      name: 'two comments in a row and a comment before a variation',
      pgn: '1. e4 { [%clk 0:03:00] } { book } e5 { x } (1... c5 2. Nf3) 2. Nf3 *',
      main: 'e4 e5 Nf3',
      check: (tree) => {
        assert.equal(tree.root.children[0].comment, '[%clk 0:03:00] book');
        assert.deepEqual(
          tree.root.children[0].children.map((n) => n.san),
          ['e5', 'c5']
        );
      },
    },
    {
      name: 'nested variations and NAGs',
      pgn: '1. d4 $1 d5 (1... Nf6 2. c4 (2. Nf3 g6) e6) 2. c4!? dxc4?? *',
      main: 'd4 d5 c4 dxc4',
      check: (tree) => {
        const [d4] = tree.root.children;
        assert.deepEqual(d4.nags, [1]);
        const nf6 = d4.children[1];
        assert.deepEqual(
          nf6.children[0].children.map((n) => n.san),
          ['e6']
        );
        assert.deepEqual(
          nf6.children.map((n) => n.san),
          ['c4', 'Nf3']
        );
        const [c4] = d4.children[0].children;
        assert.deepEqual(c4.nags, [5]);
        assert.deepEqual(c4.children[0].nags, [4]);
      },
    },
    {
      name: 'a chess.com export: clocks, an en passant suffix, a % line',
      pgn: '[Event "Live Chess"]\n[Site "Chess.com"]\n[Link "https://www.chess.com/game/live/1"]\n\n% a remark for programs\n1. e4 {[%clk 0:09:58.9]} 1... d5 {[%clk 0:09:57.5]} 2. e5 {[%clk 0:09:50]} 2... f5 3. exf6 e.p. 1-0',
      main: 'e4 d5 e5 f5 exf6',
    },
    { name: 'null moves in the forms in use', pgn: '1. e4 -- 2. d4 Z0 3. Nf3 0000 *', main: 'e4 -- d4 -- Nf3 --' },
    {
      name: 'castling written with zeros and line comments',
      pgn: '1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 ; a remark\n4. 0-0 0-0-0?? *'.replace(' 0-0-0??', ' Nf6'),
      main: 'e4 e5 Nf3 Nc6 Bc4 Bc5 O-O Nf6',
    },
    {
      name: 'a FEN with Black to move numbers from its move',
      pgn: '[SetUp "1"]\n[FEN "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 23"]\n\n23... Bc5 24. c3 *',
      main: 'Bc5 c3',
      check: (tree) => {
        const [a, b] = mainLine(tree.root);
        assert.deepEqual([a.number, a.white, b.number, b.white], [23, false, 24, true]);
      },
    },
    {
      name: 'a Chess960 game castles with its own rules',
      pgn: '[Variant "Chess960"]\n[FEN "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1"]\n\n1. O-O O-O-O 2. Kh1 *',
      main: 'O-O O-O-O Kh1',
      check: (tree) => {
        const [white, black] = mainLine(tree.root);
        assert.equal(white.uci, 'b1g1');
        assert.equal(white.fen, 'rk4r1/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 b ga - 1 1');
        assert.equal(black.uci, 'b8a8');
        assert.equal(black.fen, '2kr2r1/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 w - - 2 2');
      },
    },
    {
      name: 'a byte-order mark before the tags',
      pgn: '\uFEFF[White "A"]\n\n1. e4 e5 *',
      main: 'e4 e5',
      check: (tree) => assert.equal(tree.headers.White, 'A'),
    },
    {
      name: 'Chess960 castling both ways for each side, the king staying put on one (X-FEN castling field)',
      pgn: '[Variant "Chess960"]\n[FEN "r1k1r3/pppppppp/8/8/8/8/PPPPPPPP/R1K1R3 w KQkq - 0 1"]\n\n1. O-O-O (1. O-O O-O-O) 1... O-O (1... O-O-O 2. Kb1) 2. Kb1 Kh8 *',
      main: 'O-O-O O-O Kb1 Kh8',
      check: (tree) => {
        const [white, black] = mainLine(tree.root);
        const at = (n) => [n.uci, n.to, n.fen];
        assert.equal(tree.root.fen, 'r1k1r3/pppppppp/8/8/8/8/PPPPPPPP/R1K1R3 w EAea - 0 1');
        assert.deepEqual(at(white), ['c1a1', 'c1', 'r1k1r3/pppppppp/8/8/8/8/PPPPPPPP/2KRR3 b ea - 1 1']);
        assert.deepEqual(at(black), ['c8e8', 'g8', 'r4rk1/pppppppp/8/8/8/8/PPPPPPPP/2KRR3 w - - 2 2']);
        assert.deepEqual(at(white.children[1]), ['c8a8', 'c8', '2krr3/pppppppp/8/8/8/8/PPPPPPPP/2KRR3 w - - 2 2']);
        const otherWhite = tree.root.children[1];
        assert.deepEqual(at(otherWhite), ['c1e1', 'g1', 'r1k1r3/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 b ea - 1 1']);
        assert.equal(otherWhite.children[0].uci, 'c8a8');
      },
    },
    {
      name: 'a result inside a variation does not end the game',
      pgn: '1. e4 (1. f3 e5 2. g4 Qh4# 0-1) 1... e5 1/2-1/2',
      main: 'e4 e5',
      check: (tree) => assert.equal(tree.headers.Result, '1/2-1/2'),
    },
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
    // The second e5 of the text: the one in the variation is legal.
    ['[Event "x"]\n\n1. e4 { e5 } e5 (1... d5\n2. e5 c5 3. e5) 2. Nf3 *', /3\. e5 is not a legal move \(line 4\)/],
    ['1. e4 e5 2. Qh5 -- 3. Qxf7+ -- *', /3… -- is not a legal move/],
    ['[FEN "8/8/8/8/8/8/8/8 w - - 0 1"]\n1. e4', /FEN tag does not give a position: White has no king/],
    ['', /no game/],
    ['\uFEFF', /no game/],
  ];
  for (const [pgn, error] of cases) assert.throws(() => importPgn(pgn), error, pgn);
});

test('several games in one text: each can be chosen, by a title of its own', () => {
  const text = '[White "A"]\n[Black "B"]\n\n1. e4 e5 1-0\n\n[White "C"]\n[Black "D"]\n\n1. d4 d5 2. c4 0-1\n';
  const { games } = importPgn(text);
  assert.equal(games.length, 2);
  assert.equal(sans(importPgn(text, 1).tree), 'd4 d5 c4');
  assert.equal(importPgn(text, 1).tree.headers.White, 'C');
  // The six games of a match: round, date and result tell them apart.
  const match = [
    ['1', '05.03', '1-0'],
    ['2', '05.04', '0-1'],
    ['3', '05.06', '1/2-1/2'],
    ['4', '05.07', '1/2-1/2'],
    ['5', '05.10', '1/2-1/2'],
    ['6', '05.11', '0-1'],
  ]
    .map(
      ([round, date, result]) =>
        `[Event "Man v Machine"]\n[Round "${round}"]\n[Date "1997.${date}"]\n[White "X"]\n[Black "Y"]\n[Result "${result}"]\n\n1. e4 e5 ${result}\n`
    )
    .join('\n');
  const titles = gameTitles(importPgn(match).games);
  assert.equal(titles.length, 6);
  assert.equal(new Set(titles).size, 6);
  assert.equal(titles[0], 'X – Y (Man v Machine, round 1, 1997.05.03, 1-0)');
  // Games that nothing tells apart are numbered.
  assert.deepEqual(gameTitles(importPgn('1. e4 *\n\n1. d4 *\n\n[White "A"]\n\n1. c4 *').games), [
    'game 1',
    'game 2',
    'A – ?',
  ]);
  assert.deepEqual(gameTitles(importPgn('[White "A"]\n\n1. e4 *\n\n[White "A"]\n\n1. d4 *').games), [
    '1. A – ?',
    '2. A – ?',
  ]);
});

test('a megabyte of games, a long game and deep variations are read', () => {
  const game =
    '[Event "e"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 { long line } (9. d4) 9... Nb8 1/2-1/2\n\n';
  const text = game.repeat(Math.ceil(1e6 / game.length));
  const started = Date.now();
  const { games, tree } = importPgn(text, 100);
  assert.ok(games.length > 5000);
  assert.equal(mainLine(tree.root).length, 18);
  assert.ok(Date.now() - started < 20000);
  // A long game and deep variations: read without recursion (a recursive
  // reader overflows the stack long before 18000 levels).
  const long = `1. Nf3 Nf6 ${Array.from({ length: 9000 }, (_, i) => `${i + 2}. ${i % 2 ? 'Nf3 Nf6' : 'Ng1 Ng8'}`).join(' ')}`;
  const longTree = importPgn(long).tree;
  assert.equal(mainLine(longTree.root).length, 18002);
  assert.equal(importPgn(exportPgn(longTree.headers, longTree.root)).tree.root.children.length, 1);
  const deep = `1. e4 ${'(1. d4 '.repeat(20000)}${')'.repeat(20000)} e5 *`;
  assert.equal(sans(importPgn(deep).tree), 'e4 e5');
});

// The tree below `root` as text, without recursion: each move with its
// NAGs and comments, variations in brackets.
function treeText(root) {
  const out = [];
  const stack = [{ node: root }];
  while (stack.length) {
    const { node, text } = stack.pop();
    if (text) {
      out.push(text);
      continue;
    }
    if (node !== root)
      out.push(`${node.san}/${node.uci}${node.nags.map((n) => `$${n}`).join('')}{${node.comments.join('|')}}`);
    for (let i = node.children.length - 1; i >= 0; --i)
      stack.push({ text: ')' }, { node: node.children[i] }, { text: '(' });
  }
  return out.join(' ');
}

test('export keeps the game: variations, comments, NAGs, null moves and Chess960 read back the same', () => {
  const games = [
    '[White "A"]\n\n{ before the moves } 1. e4 { [%clk 0:03:00] } { book } e5 $1 (1... c5 { the Sicilian, with a comment long enough to need a line of its own } 2. Nf3 (2. c3 d5) d6) (1... e6) 2. Nf3 $14 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O *',
    '1. e4 -- 2. d4 Z0 3. Nf3 0000 *',
    '[Variant "Chess960"]\n[FEN "r1k1r3/pppppppp/8/8/8/8/PPPPPPPP/R1K1R3 w KQkq - 0 1"]\n\n1. O-O-O (1. O-O O-O-O) 1... O-O 2. Kb1 Kh8 *',
    '[SetUp "1"]\n[FEN "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 23"]\n\n23... Bc5 { and } 24. c3 1-0',
  ];
  for (const pgn of games) {
    const first = importPgn(pgn).tree;
    const text = exportPgn(first.headers, first.root, { chess960: first.chess960 });
    // Lines of at most 80 characters, broken outside the comments.
    for (const l of text.split('\n')) assert.ok(l.length <= 80, l);
    const back = importPgn(text).tree;
    assert.equal(treeText(back.root), treeText(first.root), text);
    assert.equal(back.root.fen, first.root.fen);
    assert.equal(back.chess960, first.chess960);
    assert.equal(exportPgn(back.headers, back.root, { chess960: back.chess960 }), text, 'a second export differs');
  }
});

// An export as lichess writes it after its own analysis: evaluations,
// verdict sentences, NAGs and the better line as a variation.
const lichess = `[Event "Rated Bullet game"]
[Site "https://lichess.org/aBcDeFgH"]
[White "first"]
[Black "second"]
[Result "1-0"]

1. e4 { [%eval 0.3] [%clk 0:01:00] } 1... e5 { [%eval 0.25] [%clk 0:01:00] } 2. Nf3 { [%eval 0.3] [%clk 0:00:59] } { A second comment } 2... d6?! { [%eval 0.9] } { Inaccuracy. Nc6 was best. } { [%clk 0:00:59] } (2... Nc6 3. Bb5 a6) 3. d4 { [%eval 0.8] } 3... f5?? { [%eval 3.1] } { Blunder. exd4 was best. } (3... exd4 4. Nxd4) 4. dxe5 $1 { [%eval 3.0] } 1-0`;

test("a review's results replace a lichess export's own analysis, and each mark gets its better line", () => {
  const { tree } = importPgn(lichess);
  const moves = mainLine(tree.root);
  // Shown without lichess's verdict, which the review's mark replaces; kept as read.
  assert.deepEqual(
    [moves[3].comment, moves[3].comments[1]],
    ['[%eval 0.9] [%clk 0:00:59]', 'Inaccuracy. Nc6 was best.']
  );
  const evals = moves.map((_, k) => ({ score: { cp: 20 + k } }));
  evals.push({ score: { mate: 3 } });
  // The review marks 2... d6 (a better line that follows lichess's for
  // two moves), 3. d4 (a line of its own) and nothing at 3... f5.
  const verdicts = [
    null,
    null,
    null,
    { mark: { nag: 2 }, reasons: ['the bishop on f8 is shut in'], line: ['b8c6', 'f1b5', 'g8f6'] },
    { mark: { nag: 6 }, reasons: [], line: ['f1c4', 'b8c6'] },
    { mark: null },
    null,
  ];
  const text = exportPgn(tree.headers, tree.root, { evals, verdicts });
  const comments = text.match(/\{[^}]*\}/g);
  assert.equal(text.match(/\[%eval /g).length, moves.length, text);
  for (const [k, m] of moves.entries())
    assert.equal(
      comments.filter((c) => c.includes(`[%eval ${evals[k + 1].score.mate ? '#3' : ((20 + k + 1) / 100).toFixed(2)}]`))
        .length,
      1,
      `${m.san}: ${text}`
    );
  assert.doesNotMatch(text, /Inaccuracy|Blunder|was best/);
  assert.match(text, /A second comment/);
  assert.equal(text.match(/\[%clk /g).length, 4);
  assert.match(text, /d6 \$2\s\{ \[%eval 0\.24\] \[%clk 0:00:59\] the bishop on f8 is shut in \}/);
  const back = importPgn(text).tree;
  const [, , , d6, d4, f5, dxe5] = mainLine(back.root);
  assert.deepEqual([d6.nags, d4.nags, f5.nags, dxe5.nags], [[2], [6], [], [1]]);
  // One variation beside 2... d6: lichess's, with the review's line branching from it.
  assert.deepEqual(
    d6.parent.children.map((n) => n.san),
    ['d6', 'Nc6']
  );
  assert.deepEqual(
    d6.parent.children[1].children[0].children.map((n) => n.san),
    ['a6', 'Nf6']
  );
  assert.deepEqual(
    d4.parent.children.map((n) => n.san),
    ['d4', 'Bc4']
  );
  // lichess's line at the move the review does not mark stays as it was.
  assert.deepEqual(
    f5.parent.children.map((n) => n.san),
    ['f5', 'exd4']
  );
});

test('a null move is never judged, and exports as --', () => {
  const { tree } = importPgn('1. e4 e5 2. Nf3 -- 3. Bc4 Nf6 *');
  const moves = mainLine(tree.root);
  const evals = [0, 20, 25, 30, -300, -290, -280].map((cp) => ({ score: { cp } }));
  const verdicts = moves.map(() => ({ mark: { nag: 4 }, reasons: ['a reason'], line: ['b8c6'] }));
  const text = exportPgn(tree.headers, tree.root, { evals, verdicts });
  assert.match(text, /\s-- \{ \[%eval -3\.00\] \}\s3\. Bc4 \$4/);
  const back = mainLine(importPgn(text).tree.root);
  assert.deepEqual([back[3].san, back[3].uci, back[3].nags, back[3].parent.children.length], ['--', '0000', [], 1]);
});
