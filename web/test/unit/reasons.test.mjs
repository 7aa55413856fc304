// SPDX-License-Identifier: GPL-3.0-or-later
// The review's reasons: each case is the position before a marked move, the
// played move with its line, the better move with its line (and the scores
// where a mate is at stake, and the engine's facts of the boards where the
// structure is at stake), and every reason the page gives for it. The
// false reasons a review once gave are cases too, with the positions that
// drew them. The facts are those the engine's eval command gives on those
// boards, cut to what the case is about.
import test from 'node:test';
import assert from 'node:assert/strict';
import { Chess, normalizeMove } from 'chessops/chess';
import { parseFen } from 'chessops/fen';
import { parseSquare, parseUci } from 'chessops/util';
import { explainMove, termChanges, endsOf, playLine } from '../../src/reasons.js';
import { parseEvalTerms, parseEvalFacts, evalTerms as terms } from '../../src/engine.js';

// The boards' breakdowns with the facts given (`start`, `played`, `better`,
// `playedReply`, `betterReply`, as endsOf names them; the first three are
// there, without facts of their own, when not given).
const withFacts = (facts) =>
  Object.fromEntries(
    Object.entries({ start: {}, played: {}, better: {}, ...facts }).map(([board, f]) => [board, { facts: f }])
  );

const cases = [
  // Material, exchange by exchange.
  [
    "the knight walks into the queen's reach",
    'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3',
    ['f3g5', 'd8g5', 'd2d4'],
    ['f1b5', 'g8f6', 'e1g1'],
    ['the knight on g5 is left hanging'],
  ],
  [
    'a bishop for a pawn',
    'r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/8/PPPP1PPP/RNBQK1NR w KQkq - 2 3',
    ['c4f7', 'e8f7', 'g1f3', 'g8f6'],
    ['g1f3', 'g8f6', 'd2d3'],
    ['the bishop on f7 is lost for a pawn'],
  ],
  [
    'a queen not taken',
    'rnbqkb1r/1pppp1pp/p4p1n/5Q2/3P4/4P3/PPP2PPP/RNB1KBNR b KQkq - 1 4',
    ['c7c5', 'f5c5', 'b8c6', 'g1f3'],
    ['h6f5', 'e3e4', 'f5d6', 'b1c3'],
    ['the chance to win the queen on f5 is missed'],
  ],
  [
    'a queen lost, and no word of the pawn the better line takes',
    'rnbqkb1r/1pppp1pp/p4p1n/8/3P4/4PQ2/PPP2PPP/RNB1KBNR w KQkq - 0 4',
    ['f3f5', 'h6f5', 'd4d5', 'e7e6', 'f1d3', 'c7c6', 'd5e6', 'd7e6', 'g1e2', 'b8d7'],
    ['f1d3', 'b8c6', 'b1c3', 'f6f5', 'g1e2', 'e7e5', 'd3f5', 'h6f5', 'f3f5', 'd7d6'],
    ['the queen on f5 is left hanging'],
  ],
  [
    'pieces lost on several squares, named together',
    'r3k3/8/8/8/8/7K/P7/QN6 w - - 0 1',
    ['h3h4', 'a8a2', 'h4h5', 'a2a1', 'h5h6', 'a1b1'],
    ['a2a4', 'e8d7', 'a4a5', 'd7c7'],
    ['the queen on a1 and the knight on b1 are lost'],
  ],
  [
    'a pawn let through',
    '8/8/8/8/8/4k3/2p5/K6R w - - 0 1',
    ['h1h8', 'c2c1q'],
    ['h1c1', 'e3d2', 'c1h1'],
    ["Black's pawn on c2 goes on to make a queen on c1"],
  ],
  [
    'the pair of bishops',
    'r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 4',
    ['c4b5', 'a7a6', 'b5c6', 'd7c6', 'd2d3', 'f8d6'],
    ['d2d3', 'f8c5', 'e1g1', 'd7d6'],
    ['the bishop on b5 goes for the knight on c6, and the pair of bishops with it'],
  ],
  // Marks of a review of the Opera game, with the engine's own lines.
  [
    'the pair of bishops given on the move itself',
    'rn1qkbnr/ppp2ppp/3p4/4P3/4P1b1/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 4',
    ['g4f3', 'd1f3', 'd6e5', 'f3b3', 'd8c8', 'f1c4'],
    ['b8c6', 'e5d6', 'f8d6', 'b1c3', 'g8f6', 'c1e3', 'g4e6', 'h2h3', 'h7h6'],
    ['the bishop goes for the knight on f3, and the pair of bishops with it'],
  ],
  // The rook won back by a check past the twentieth ply still counts.
  [
    'a line counted on through its checks',
    'rn1qkbnr/ppp2ppp/8/4p3/2B1P3/5Q2/PPP2PPP/RNB1K2R b KQkq - 1 6',
    [
      'g8f6',
      'f3b3',
      'd8e7',
      'c4f7',
      'e7f7',
      'b3b7',
      'f8b4',
      'c2c3',
      'e8g8',
      'b7a8',
      'b4c5',
      'f2f3',
      'f8d8',
      'a8b7',
      'f6g4',
      'b7b3',
      'c5f2',
      'e1f1',
      'f7b3',
      'a2b3',
      'd8d1',
      'f1e2',
      'd1h1',
      'f3g4',
      'g8f7',
    ],
    ['d8e7', 'c1g5', 'g8f6', 'b1c3', 'b8d7', 'e1c1', 'e8c8', 'c1b1', 'c7c6', 'd1d2', 'b7b5', 'c4b3', 'c8b7', 'h1d1'],
    ['along the line Black gives two pawns'],
  ],
  [
    'a line that goes both ways, told as its balance',
    'rn2kb1r/pp2qppp/2p2n2/4p1B1/2B1P3/1QN5/PPP2PPP/R3K2R b KQkq - 1 9',
    [
      'b7b5',
      'c3b5',
      'e7b4',
      'b3b4',
      'f8b4',
      'c2c3',
      'c6b5',
      'c4b5',
      'e8e7',
      'c3b4',
      'h8c8',
      'f2f4',
      'a7a6',
      'f4e5',
      'a6b5',
      'e5f6',
      'g7f6',
      'g5e3',
      'b8c6',
      'e3c5',
      'e7e6',
    ],
    [
      'b7b6',
      'a1d1',
      'b8d7',
      'a2a3',
      'd7c5',
      'b3a2',
      'c5e6',
      'c4e6',
      'e7e6',
      'a2e6',
      'f7e6',
      'e1e2',
      'h8g8',
      'h2h4',
      'a8c8',
      'f2f3',
      'e8f7',
      'g5f6',
      'g7f6',
      'd1d7',
      'f8e7',
    ],
    ['along the line Black gives two pawns'],
  ],
  [
    'a Chess960 castling, then a pawn lost',
    'nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/NRBBQKRN w GBgb - 0 1',
    ['f1g1', 'e7e5', 'd2d4', 'e5d4'],
    ['d2d4', 'd7d5', 'c2c3'],
    ['the pawn on d2 is lost'],
  ],
  // Mates, from the scores, with the line when it shows the mate.
  [
    'a mate allowed, and nothing of what the mate takes',
    'r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 3 3',
    ['g8f6', 'h5f7'],
    ['g7g6', 'h5f3', 'g8f6'],
    ['it allows mate in 1: 4. Qxf7#'],
    { before: { score: { cp: 30 } }, after: { score: { mate: 1 } } },
  ],
  [
    'a mate allowed, the line cut short',
    'r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 3 3',
    ['g8f6'],
    ['g7g6'],
    ['it allows mate in 1'],
    { after: { score: { mate: 1 } } },
  ],
  [
    'a mate missed',
    'r5k1/5ppp/8/8/8/8/1Q3PPP/1R4K1 w - - 0 1',
    ['h2h3', 'h7h6'],
    ['b2b8', 'a8b8', 'b1b8'],
    ['it misses mate in 2: 1. Qb8+ Rxb8 2. Rxb8#'],
    { before: { score: { mate: 2 } }, after: { score: { cp: 300 } } },
  ],
  [
    'Black misses a mate',
    '6k1/5ppp/8/8/8/8/r4PPP/6K1 b - - 0 1',
    ['h7h6', 'h2h3'],
    ['a2a1'],
    ['it misses mate in 1: 1… Ra1#'],
    { before: { score: { mate: -1 } }, after: { score: { cp: -400 } } },
  ],
  // Structure, on the board after the move.
  [
    'a passed pawn for the opponent',
    '8/pp3k2/8/2p5/1P6/P7/5K2/8 w - - 0 1',
    ['b4b5', 'f7e6', 'f2e3', 'e6d5'],
    ['f2e3', 'f7e6', 'e3d3', 'e6d5'],
    ['a passed pawn on c5 for Black'],
    { boards: withFacts({ played: { black: { passed: ['c5'] } } }) },
  ],
  [
    'a pawn left to be taken, and a passed pawn not made',
    '8/5k2/8/2p5/1P6/8/5K2/8 w - - 0 1',
    ['f2e3', 'c5b4', 'e3d3', 'f7e6'],
    ['b4c5', 'f7e7', 'f2e3', 'e7d7'],
    [
      'the pawn on b4 is left hanging',
      'the chance to win the pawn on c5 is missed',
      'bxc5 would make a passed pawn on c5',
    ],
    { boards: withFacts({ better: { white: { passed: ['c5'] } } }) },
  ],
  [
    "the king's cover",
    'r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7',
    ['g2g4', 'a7a6', 'h2h4'],
    ['c1g5', 'a7a6', 'a2a3'],
    ["the g-pawn leaves the cover of White's king on g1"],
  ],
  [
    'a rook leaves its open file',
    '3r2k1/pp3ppp/8/8/8/8/PP3PPP/3R2K1 w - - 0 1',
    ['d1e1', 'd8d2', 'b2b3'],
    ['d1d8'],
    ['the chance to win the rook on d8 is missed', 'Re1 leaves the open d-file'],
  ],
  [
    "a file opened for the opponent's rook, and a pawn isolated",
    '2r3k1/pp3ppp/8/2p5/1P6/8/P4PPP/6K1 w - - 0 1',
    ['b4c5', 'c8c5', 'g1f1'],
    ['a2a3', 'g8f8', 'g1f1'],
    ["the c-file is half-open now for Black's rook on c8", "White's pawn on a2 is isolated"],
    { boards: withFacts({ played: { white: { isolated: ['a2', 'c5'] } } }) },
  ],
  [
    'the wrong recapture',
    'rnbqkb1r/ppp1pppp/5B2/3p4/3P4/2N5/PPP1PPPP/R2QKBNR b KQkq - 0 4',
    ['g7f6', 'e2e3'],
    ['e7f6', 'e2e3'],
    ["Black's pawn on h7 is isolated"],
    {
      boards: withFacts({
        played: { black: { isolated: ['h7'], doubled: ['f6', 'f7'] } },
        better: { black: { doubled: ['f6', 'f7'] } },
      }),
    },
  ],
  [
    'a pawn left backward',
    '4k3/4p3/3p4/8/2P1P3/8/8/4K3 b - - 0 1',
    ['e7e5', 'e1e2'],
    ['e7e6', 'e1e2'],
    ["Black's pawn on d6 is backward"],
    { boards: withFacts({ played: { black: { backward: ['d6'] } } }) },
  ],
  // From a review of a game between weak engine levels: the doubled d-pawns
  // were there before 6… O-O, so they are no reason against it.
  [
    'a weakness the move did not make',
    'rnbqk2r/p1pp1ppp/1p3n2/2bp4/2P2B2/2N2N2/PP2PPPP/R2QKB1R b KQkq - 1 6',
    [
      'e8g8',
      'c4d5',
      'c8a6',
      'a2a3',
      'c5d6',
      'f4d6',
      'c7d6',
      'd1d4',
      'd8e7',
      'a1c1',
      'f8c8',
      'e2e3',
      'a6f1',
      'h1f1',
      'h7h6',
      'g2g4',
      'b8a6',
    ],
    [
      'd5c4',
      'e2e4',
      'c8a6',
      'e4e5',
      'd8e7',
      'f1e2',
      'f6g4',
      'e1g1',
      'b8c6',
      'c3d5',
      'c5f2',
      'f1f2',
      'g4f2',
      'g1f2',
      'e7c5',
      'f4e3',
    ],
    ['the pawn on d5 is left hanging', 'the better line wins a rook and two pawns for a bishop and a knight'],
    {
      boards: withFacts({
        start: { black: { doubled: ['d5', 'd7'] } },
        played: { black: { doubled: ['d5', 'd7'] } },
        better: { black: { doubled: ['c4', 'c7'] } },
      }),
    },
  ],
  [
    'an outpost given',
    '4k3/8/8/8/3n4/8/2P5/4K3 w - - 0 1',
    ['c2c4', 'e8d7'],
    ['c2c3', 'd4e6'],
    ["c4 gives Black's knight on d4 an outpost"],
    { boards: withFacts({ played: { black: { outposts: ['d4'] } } }) },
  ],
  [
    'an outpost missed',
    '4k3/pp6/8/8/8/2N5/PP6/4K3 w - - 0 1',
    ['e1e2', 'e8d7'],
    ['c3d5', 'e8d7'],
    ['Nd5 would give the knight on d5 an outpost'],
    { boards: withFacts({ better: { white: { outposts: ['d5'] } } }) },
  ],
  [
    'a bishop shut in by the reply',
    '4k3/pp6/8/8/3B4/8/5PPP/6K1 w - - 0 1',
    ['d4a7', 'b7b6'],
    ['g1f1', 'e8d7'],
    ['after 1… b6 the bishop on a7 is shut in by the pawn on b6'],
    { boards: withFacts({ playedReply: { white: { trapped: [{ square: 'a7', by: ['b6'] }] } } }) },
  ],
  [
    'a rook shut in by its king',
    '4k3/8/8/8/8/8/5PPP/4K2R w K - 0 1',
    ['e1f1', 'e8d7'],
    ['e1g1', 'e8d7'],
    ["the rook on h1 is shut in by White's king on f1"],
    { boards: withFacts({ played: { white: { trapped: [{ square: 'h1', by: ['f1'] }] } } }) },
  ],
];

// Positions where the page once gave a false reason (the second text), and
// what it says there now.
const falseOnes = [
  [
    'a pawn recaptured later is not lost, and c5 is empty after 1… c6',
    'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1',
    [
      'c7c6',
      'd2d4',
      'd7d5',
      'e4e5',
      'c8f5',
      'g1f3',
      'e7e6',
      'f1e2',
      'c6c5',
      'c1e3',
      'b8d7',
      'd4c5',
      'd8c7',
      'e1g1',
      'd7c5',
    ],
    ['c7c5', 'g1f3', 'd7d6', 'd2d4', 'c5d4', 'f3d4', 'g8f6', 'b1c3', 'a7a6'],
    'the pawn on c5 is lost',
    [],
  ],
  [
    'a rook the line never takes, on a square where it is not',
    '3r2k1/5ppp/8/8/8/8/5PPP/4R1K1 w - - 0 1',
    ['h2h3', 'h7h6', 'g1h2', 'g8h7', 'e1d1'],
    ['g1f1', 'g8f8', 'h2h3', 'h7h6'],
    'the rook on d1 is left hanging',
    [],
  ],
  [
    'no passed pawn with a pawn in front of it',
    '6k1/5ppp/p7/8/1N6/P7/5PPP/6K1 b - - 0 30',
    ['g8f8', 'b4a6', 'f8e7'],
    ['a6a5', 'b4d3', 'g8f8'],
    'a passed pawn on a3 for White',
    ['the pawn on a6 is left hanging'],
    withFacts({ playedReply: { white: { passed: ['a3'] } } }),
  ],
  [
    'no open file with pawns on it',
    'r4rk1/pp3ppp/3p4/4p3/3P4/8/PP3PPP/R4RK1 b - - 0 20',
    ['a7a6', 'd4e5', 'd6e5', 'a1d1'],
    ['e5d4', 'f1d1', 'f8d8'],
    "White's rook takes the open d-file",
    ['the chance to win the pawn on d4 is missed', 'exd4 would make a passed pawn on d4'],
    withFacts({ better: { black: { passed: ['d4'] } } }),
  ],
  [
    'a bishop that went for two pawns',
    'r4rk1/pp1q1ppp/4b3/8/8/1Q5P/PP3PP1/R4RK1 b - - 0 20',
    ['e6h3', 'g2h3', 'd7h3', 'b3b7'],
    ['b7b6', 'a1d1', 'd7c7'],
    'the bishop on h3 is lost for a pawn',
    ['the bishop on h3 is lost for two pawns', 'the pawn on b7 is lost'],
  ],
  [
    'no weakened cover when no pawn moved',
    'r4rk1/pp3ppp/8/8/8/8/PP3PPP/R4RK1 w - - 0 20',
    ['g1h1', 'a7a6', 'a1d1'],
    ['a1d1', 'a7a6', 'd1d7'],
    "the king's cover on the kingside is weakened",
    [],
  ],
];

const reasonsOf = ([, start, played, better, , given = {}]) => explainMove({ start, played, better, ...given });

test('each marked move gets the reasons that hold on its boards, and the same ones every time', () => {
  for (const c of cases) {
    assert.deepEqual(reasonsOf(c), c[4], c[0]);
    assert.deepEqual(reasonsOf(c), c[4], `${c[0]}: a second run`);
  }
});

test('the false reasons of old are not given', () => {
  for (const [what, start, played, better, never, now, boards] of falseOnes) {
    const reasons = explainMove({ start, played, better, boards });
    assert.ok(!reasons.includes(never), `${what}: "${never}"`);
    assert.deepEqual(reasons, now, what);
  }
});

// Every piece a reason names stands on its square on the board before the
// move or after it (after the reply, when the reason names the reply; after
// the better move, when the reason says what that would do); a
// passed pawn has no pawn ahead on its file; an open file has no pawn, a
// half-open one none of the rook's side. Checked here on the boards, apart
// from the module's own reading of them.
test('no reason names a piece or a square that is not there', () => {
  const board = (fen, moves) => {
    const pos = Chess.fromSetup(parseFen(fen).unwrap()).unwrap();
    const boards = [pos.board.clone()];
    for (const uci of moves) {
      pos.play(normalizeMove(pos, parseUci(uci)));
      boards.push(pos.board.clone());
    }
    return boards;
  };
  const colour = { White: 'white', Black: 'black' };
  for (const c of [...cases, ...falseOnes.map(([w, s, p, b, , now, boards]) => [w, s, p, b, now, { boards }])]) {
    const [what, start, played, better] = c;
    const boards = board(start, played.slice(0, 2));
    const afterBetter = board(start, better.slice(0, 1))[1];
    for (const reason of reasonsOf(c)) {
      assert.match(
        reason,
        /[a-h][1-8]|[a-h]-(file|pawn)|mate in \d|the line|better line/,
        `${what}: "${reason}" names nothing`
      );
      // What the better move would do is seen on the board after it.
      const seen = /^after /.test(reason) ? boards : /would/.test(reason) ? [afterBetter] : boards.slice(0, 2);
      for (const [, role, square] of reason.matchAll(/(pawn|knight|bishop|rook|queen|king) on ([a-h][1-8])/g)) {
        if (/make a \w+ on/.test(reason) && reason.endsWith(`${role} on ${square}`)) continue;
        assert.ok(
          seen.some((b) => b.get(parseSquare(square))?.role === role),
          `${what}: no ${role} on ${square} for "${reason}"`
        );
      }
      const after = boards[1];
      const pawnsOn = (side, f) => [...after.pieces(side, 'pawn')].filter((s) => (s & 7) === f);
      for (const [, square, side] of reason.matchAll(/a passed pawn on ([a-h][1-8]) for (White|Black)/g)) {
        const s = parseSquare(square),
          us = colour[side];
        assert.equal(after.get(s)?.role, 'pawn', `${what}: "${reason}"`);
        assert.equal(after.get(s)?.color, us, `${what}: "${reason}"`);
        const ahead = [...after.pieces('white', 'pawn'), ...after.pieces('black', 'pawn')].filter(
          (e) => (e & 7) === (s & 7) && (us === 'white' ? e >> 3 > s >> 3 : e >> 3 < s >> 3)
        );
        assert.deepEqual(ahead, [], `${what}: "${reason}" has a pawn in front`);
      }
      for (const [, file, state, side] of reason.matchAll(
        /the ([a-h])-file is (open|half-open) now for (White|Black)'s rook/g
      )) {
        const f = file.charCodeAt(0) - 97,
          us = colour[side],
          them = us === 'white' ? 'black' : 'white';
        assert.equal(pawnsOn(us, f).length, 0, `${what}: "${reason}"`);
        assert.equal(pawnsOn(them, f).length === 0, state === 'open', `${what}: "${reason}"`);
      }
    }
  }
});

// A case's boards with the rows of the two boards after the moves at the
// given centipawns (`cps` on the played board, 0 on the better one).
const breakdown = (cps) => ({
  phase: 16,
  total: 0,
  rows: Object.fromEntries(terms.map((t) => [t, { white: [0, 0], black: [0, 0], cp: cps[t] || 0 }])),
});
const ranked = ([, start, played, better, , { boards }], cps) =>
  explainMove({
    start,
    played,
    better,
    boards: {
      ...boards,
      played: { ...boards.played, ...breakdown(cps) },
      better: { ...boards.better, ...breakdown({}) },
    },
  });

test("the engine's breakdown ranks the reasons but makes none", () => {
  const c = cases.find((x) => x[0].startsWith('a file opened'));
  const even = ranked(c, {});
  assert.deepEqual(even, ["the c-file is half-open now for Black's rook on c8", "White's pawn on a2 is isolated"]);
  // The pawns' row costs White 60 on the played board: the isolated pawn first.
  assert.deepEqual(ranked(c, { pawns: -60 }), [
    "White's pawn on a2 is isolated",
    "the c-file is half-open now for Black's rook on c8",
  ]);
  // Rows that fall with nothing on the board to show for it add no words.
  assert.deepEqual(ranked(c, { psqt: -90, mobility: -80, king: -70 }), even);
});

test("the structure's reasons are the engine's facts: none without them, none for a fact already there", () => {
  const c = cases.find((x) => x[0] === 'a passed pawn for the opponent');
  const [, start, played, better] = c;
  const passed = { black: { passed: ['c5'] } };
  const with_ = (facts) => explainMove({ start, played, better, boards: withFacts(facts) });
  assert.deepEqual(with_({ played: passed }), ['a passed pawn on c5 for Black']);
  // No facts, or none of the board before the move: no word of the pawns.
  assert.deepEqual(explainMove({ start, played, better }), []);
  assert.deepEqual(
    explainMove({ start, played, better, boards: { ...withFacts({ played: passed }), start: null } }),
    []
  );
  // The pawn passed before the move, or after the better one too.
  assert.deepEqual(with_({ start: passed, played: passed }), []);
  assert.deepEqual(with_({ better: passed, played: passed }), []);
  // A weakness, an outpost and a shut-in piece likewise.
  const [, s2, p2, b2] = cases.find((x) => x[0] === 'an outpost given');
  const outpost = { black: { outposts: ['d4'] } };
  assert.deepEqual(
    explainMove({ start: s2, played: p2, better: b2, boards: withFacts({ played: outpost, start: outpost }) }),
    []
  );
});

test('the facts line is read whole, kind by kind for each side', () => {
  const f = parseEvalFacts(
    'info string evalfacts white passed f2 g2 h2 isolated doubled backward outposts trapped a7/b6/c7 h1/f1 black passed b6 c7 isolated c7 doubled backward d6 outposts d4 trapped'
  );
  assert.deepEqual(f.white, {
    passed: ['f2', 'g2', 'h2'],
    isolated: [],
    doubled: [],
    backward: [],
    outposts: [],
    trapped: [
      { square: 'a7', by: ['b6', 'c7'] },
      { square: 'h1', by: ['f1'] },
    ],
  });
  assert.deepEqual(f.black, {
    passed: ['b6', 'c7'],
    isolated: ['c7'],
    doubled: [],
    backward: ['d6'],
    outposts: ['d4'],
    trapped: [],
  });
  assert.equal(parseEvalFacts('info string evalterms phase 32'), null);
  assert.equal(parseEvalFacts('info string evalfacts white passed e9'), null);
  assert.equal(parseEvalFacts('info string evalfacts passed e4'), null);
});

test("the breakdown line is read whole, its rows add up, and changes are the mover's", () => {
  const e = parseEvalTerms(
    'info string evalterms phase 32 scale 128 total -24 material 4125 4125 4125 4125 0 imbalance 0 0 0 0 0 psqt -16 -132 -20 -134 4 pawns -15 -40 -9 -33 -6 passed 0 0 0 0 0 mobility 34 47 24 38 10 threats 6 8 6 8 0 outposts 0 0 0 0 0 lines 2 5 2 5 0 king -44 -1 -12 0 -32 trapped 0 0 0 0 0 rounding 0 0 0 0 0 scaling 0 0 0 0 0'
  );
  assert.deepEqual(Object.keys(e.rows), terms);
  assert.equal(
    Object.values(e.rows).reduce((s, r) => s + r.cp, 0),
    e.total
  );
  assert.deepEqual(e.rows.king, { white: [-44, -1], black: [-12, 0], cp: -32 });
  assert.equal(parseEvalTerms('info string eval 12'), null);
  assert.equal(parseEvalTerms('info string evalterms phase 32 scale 128 total 3 material 1 2'), null);
  const better = parseEvalTerms(
    'info string evalterms phase 32 scale 128 total 24 material 4125 4125 4125 4125 0 imbalance 0 0 0 0 0 psqt -10 -132 -20 -134 10 pawns -9 -33 -9 -33 0 passed 0 0 0 0 0 mobility 33 48 20 34 13 threats 6 8 3 4 3 outposts 0 0 0 0 0 lines 2 5 2 5 0 king 1 -1 3 0 -2 trapped 0 0 0 0 0 rounding 0 0 0 0 0 scaling 0 0 0 0 0'
  );
  const white = termChanges(e, better, 'w'),
    black = termChanges(e, better, 'b');
  assert.equal(white.king.net, -30);
  assert.equal(black.king.net, 30);
  assert.equal(white.king.own, -45);
  assert.equal(black.king.their, -45);
});

test('a line is followed to its end and never cut in the middle of an exchange', () => {
  // Twenty plies, then on while a capture is due in the next two (or a
  // check is given or answered).
  const start = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
  const quiet = ['g1f3', 'g8f6', 'f3g1', 'f6g8'];
  const line = [
    ...quiet,
    ...quiet,
    ...quiet,
    ...quiet,
    'e2e4',
    'd7d5',
    'b1c3',
    'd5e4',
    'd2d3',
    'e4d3',
    'f1d3',
    'g8f6',
    'g1f3',
    'a7a6',
  ];
  const cut = playLine(start, line);
  assert.equal(cut.plies.length, 23);
  assert.deepEqual(
    cut.captures.map((c) => c.piece.role + c.piece.color + c.piece.name),
    ['pawnwhitee2', 'pawnwhited2', 'pawnblackd7']
  );
  // The boards the breakdown is asked for are those after the two moves.
  const ends = endsOf(start, ['e2e4', 'e7e5'], ['d2d4']);
  assert.equal(ends.played.fen, 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1');
  assert.equal(ends.better.fen, 'rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1');
});
