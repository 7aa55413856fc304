// SPDX-License-Identifier: GPL-3.0-or-later
// The review's reasons: each case is the position before a marked move, the
// played move with its line and the better move with its line, and the
// reason a player would give; the engine's breakdown lines are the engine's
// own output for the two ends.
import test from 'node:test';
import assert from 'node:assert/strict';
import { explainMove, termChanges, endsOf, playLine } from '../../src/reasons.js';
import { parseEvalTerms, evalTerms as terms } from '../../src/engine.js';

const cases = [
  // A hanging piece: the knight walks into the queen's diagonal.
  ['r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3', ['f3g5'], ['f1b5'], 'the knight on g5 is left hanging'],
  // A lost pawn shield: g- and h-pawns rushed in front of the castled king.
  ['r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 7', ['g2g4', 'a7a6', 'h2h4'], ['c1g5', 'a7a6', 'a2a3'],
    "the king's cover on the kingside is gone"],
  // A new passed pawn: b5 lets the c-pawn through.
  ['8/pp3k2/8/2p5/1P6/P7/5K2/8 w - - 0 1', ['b4b5', 'c5c4', 'f2e3', 'c4c3'], ['b4c5', 'f7e6', 'f2e3', 'e6d5'], 'a passed pawn on c3 for Black'],
  // A trapped piece: the bishop takes on a7 and b6 shuts it in.
  ['4k3/pp6/8/8/3B4/8/5PPP/6K1 w - - 0 1', ['d4a7', 'b7b6'], ['g1f1', 'e8d7'], 'the bishop on a7 is trapped'],
  // A back-rank mate threat: the rook leaves the first rank without luft.
  ['3r2k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1', ['a1a7'], ['h2h3'], 'the back rank is weak: Black threatens Rd1 mate'],
  // Material named by the pieces that changed hands: the queen takes a
  // defended pawn and is taken.
  ['rnbqkbnr/ppp2ppp/8/3pp3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3', ['d1e2', 'd5e4', 'e2e4', 'g8f6', 'e4e5', 'f8e7', 'e5g7', 'h8g8', 'g7h7'],
    ['f3e5', 'd5e4', 'f1c4'], ''],
  ['r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/8/PPPP1PPP/RNBQK1NR w KQkq - 2 3', ['c4f7', 'e8f7', 'g1f3', 'g8f6'], ['g1f3', 'g8f6', 'd2d3'],
    'the bishop on f7 is lost for a pawn'],
  // Two pawns for one: the one more is named, not the exchange.
  ['rnbqkbnr/ppp2ppp/8/3pp3/4P3/2N5/PPPP1PPP/R1BQKBNR w KQkq - 0 3', ['e4d5', 'd8d5', 'c3d5', 'f8b4', 'd5b4', 'a7a5', 'b4d3', 'a5a4', 'd3e5'],
    ['g1f3', 'd5e4', 'c3e4', 'b8c6', 'f1b5', 'g8f6'], ''],
  // A queen not taken weighs more than the pawn the played line loses.
  ['rnbqkb1r/1pppp1pp/p4p1n/5Q2/3P4/4P3/PPP2PPP/RNB1KBNR b KQkq - 1 4', ['c7c5', 'f5c5', 'b8c6', 'g1f3'],
    ['h6f5', 'e3e4', 'f5d6', 'b1c3'], 'the chance to win the queen on f5 is missed', 0],
  // ... and a pawn not taken is not named beside the queen the move loses.
  ['rnbqkb1r/1pppp1pp/p4p1n/8/3P4/4PQ2/PPP2PPP/RNB1KBNR w KQkq - 0 4', ['f3f5', 'h6f5', 'd4d5', 'e7e6', 'f1d3', 'c7c6', 'd5e6', 'd7e6', 'g1e2', 'b8d7'],
    ['f1d3', 'b8c6', 'b1c3', 'f6f5', 'g1e2', 'e7e5', 'd3f5', 'h6f5', 'f3f5', 'd7d6'], 'the queen on f5 is lost', 0,
    'the chance to win the pawn on f5 is missed'],
  // Three pieces lost are counted by kind, not by the squares they were taken on.
  ['r3k3/8/8/8/8/7K/P7/QN6 w - - 0 1', ['h3h4', 'a8a2', 'h4h5', 'a2a1', 'h5h6', 'a1b1'], ['a2a4', 'e8d7', 'a4a5', 'd7c7'],
    'a queen, a knight and a pawn are lost', 0],
  // A black move: the same words from the other side.
  ['r5k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1', ['a8a2'], ['h7h6'], 'the back rank is weak: White threatens Rd8 mate'],
];

test('each marked move names the reason a player would give', () => {
  for (const [start, played, better, want, place, absent] of cases) {
    const reasons = explainMove({ start, played, better });
    assert.ok(reasons.length <= 3, start);
    if (want) assert.ok(reasons.includes(want), `${start}: ${JSON.stringify(reasons)} lacks "${want}"`);
    if (place !== undefined) assert.equal(reasons.indexOf(want), place, `${start}: ${JSON.stringify(reasons)}`);
    if (absent) assert.ok(!reasons.includes(absent), `${start}: ${JSON.stringify(reasons)} names "${absent}"`);
  }
});

test('the engine\'s breakdown ranks the reasons and adds what the boards do not show', () => {
  const shield = explainMove({ start: cases[1][0], played: cases[1][1], better: cases[1][2],
    termsPlayed: parseEvalTerms('info string evalterms phase 32 scale 128 total -24 material 4125 4125 4125 4125 0 imbalance 0 0 0 0 0 psqt -16 -132 -20 -134 4 pawns -15 -40 -9 -33 -6 passed 0 0 0 0 0 mobility 34 47 24 38 10 threats 6 8 6 8 0 outposts 0 0 0 0 0 lines 2 5 2 5 0 king -44 -1 -12 0 -32 trapped 0 0 0 0 0 rounding 0 0 0 0 0 scaling 0 0 0 0 0'), termsBetter: parseEvalTerms('info string evalterms phase 32 scale 128 total 24 material 4125 4125 4125 4125 0 imbalance 0 0 0 0 0 psqt -10 -132 -20 -134 10 pawns -9 -33 -9 -33 0 passed 0 0 0 0 0 mobility 33 48 20 34 13 threats 6 8 3 4 3 outposts 0 0 0 0 0 lines 2 5 2 5 0 king 1 -1 3 0 -2 trapped 0 0 0 0 0 rounding 0 0 0 0 0 scaling 0 0 0 0 0') });
  assert.equal(shield[0], "the king's cover on the kingside is gone");
  const trap = explainMove({ start: cases[3][0], played: cases[3][1], better: cases[3][2],
    termsPlayed: parseEvalTerms('info string evalterms phase 1 scale 128 total 547 material 625 625 100 100 525 imbalance 0 0 0 0 76 psqt 7 -78 -11 -37 -39 pawns 0 -3 -15 -23 19 passed 0 0 0 0 0 mobility 1 3 0 0 2 threats 3 4 0 0 3 outposts 0 0 0 0 0 lines 0 0 0 0 0 king 0 -6 0 -18 11 trapped -40 -40 0 0 -40 rounding 0 0 0 0 4 scaling 0 0 0 0 -14'), termsBetter: parseEvalTerms('info string evalterms phase 1 scale 128 total 462 material 625 625 200 200 425 imbalance 0 0 0 0 53 psqt -5 -56 -38 -13 -40 pawns 0 -3 0 -3 0 passed 0 0 0 0 0 mobility 27 27 0 0 27 threats 3 4 0 0 3 outposts 0 0 0 0 0 lines 0 0 0 0 0 king 2 -5 0 -12 6 trapped 0 0 0 0 0 rounding 0 0 0 0 2 scaling 0 0 0 0 -14') });
  assert.equal(trap[0], 'the bishop on a7 is trapped');
  // A mate the move allows comes first.
  const mate = explainMove({ start: cases[4][0], played: cases[4][1], better: cases[4][2], after: { score: { mate: -1 } } });
  assert.equal(mate[0], 'it allows mate in 1');
});

test('the breakdown line is read whole, its rows add up, and changes are the mover\'s', () => {
  const e = parseEvalTerms('info string evalterms phase 32 scale 128 total -24 material 4125 4125 4125 4125 0 imbalance 0 0 0 0 0 psqt -16 -132 -20 -134 4 pawns -15 -40 -9 -33 -6 passed 0 0 0 0 0 mobility 34 47 24 38 10 threats 6 8 6 8 0 outposts 0 0 0 0 0 lines 2 5 2 5 0 king -44 -1 -12 0 -32 trapped 0 0 0 0 0 rounding 0 0 0 0 0 scaling 0 0 0 0 0');
  assert.deepEqual(Object.keys(e.rows), terms);
  assert.equal(Object.values(e.rows).reduce((s, r) => s + r.cp, 0), e.total);
  assert.deepEqual(e.rows.king, { white: [-44, -1], black: [-12, 0], cp: -32 });
  assert.equal(parseEvalTerms('info string eval 12'), null);
  assert.equal(parseEvalTerms('info string evalterms phase 32 scale 128 total 3 material 1 2'), null);
  const better = parseEvalTerms('info string evalterms phase 32 scale 128 total 24 material 4125 4125 4125 4125 0 imbalance 0 0 0 0 0 psqt -10 -132 -20 -134 10 pawns -9 -33 -9 -33 0 passed 0 0 0 0 0 mobility 33 48 20 34 13 threats 6 8 3 4 3 outposts 0 0 0 0 0 lines 2 5 2 5 0 king 1 -1 3 0 -2 trapped 0 0 0 0 0 rounding 0 0 0 0 0 scaling 0 0 0 0 0');
  const white = termChanges(e, better, 'w'), black = termChanges(e, better, 'b');
  assert.equal(white.king.net, -30);
  assert.equal(black.king.net, 30);
  assert.equal(white.king.own, -45);
  assert.equal(black.king.their, -45);
});

test('the lines are compared at their ends, or after the moves when short, and not in the middle of an exchange', () => {
  const short = endsOf(cases[0][0], ['f3g5', 'd8g5'], ['f1b5']);
  assert.equal(short.played.plies, 1);
  // Six plies, then on while the next move captures.
  const line = ['e2e4', 'd7d5', 'b1c3', 'g8f6', 'e4d5', 'f6d5', 'c3d5', 'd8d5', 'c2c4', 'd5c4'];
  const start = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
  const cut = playLine(start, line, 6);
  assert.equal(cut.plies, 8);
  assert.deepEqual(cut.captures.map((c) => c.type + c.color + c.square), ['pbd5', 'pwd5', 'nbd5', 'nwd5']);
  assert.equal(endsOf(start, line, line).played.plies, line.length);
});
