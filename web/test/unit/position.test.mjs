// SPDX-License-Identifier: GPL-3.0-or-later
// Positions: the page's checks in plain words, the engine's rejections
// translated, move numbers of lines from either side, and Chess960 castling.
import test from 'node:test';
import assert from 'node:assert/strict';
import { checkFen, explainRejection } from '../../src/fen-check.js';
import { sanLine, sanMoves } from '../../src/san.js';
import { Rules } from '../../src/rules.js';
import { openingName, theoryAt } from '../../src/openings.js';

test('a position the engine would refuse is refused first, in plain words', () => {
  const cases = [
    [
      '4k3/8/8/8/8/8/8/4K2R w Qk - 0 1',
      /castling rights without the rook or king at home \(Q: the king on e1 and a rook on a1\)/,
    ],
    [
      '1r2k1r1/8/8/8/8/8/8/4K3 w Bb - 0 1',
      /castling rights without the rook or king at home \(B: the king on e1 and a rook on b1\)/,
    ],
    ['4k3/8/8/8/8/8/4q3/4K3 b - - 0 1', /the side not to move \(White\) is in check/],
    ['8/8/8/8/8/3kK3/8/8 w - - 0 1', /the kings stand next to each other \(e3 and d3\)/],
    ['4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1', /Black has more than 8 pawns/],
    ['4k3/8/8/8/8/8/PPPPPPPP/QQQ1KQQQ w - - 0 1', /more queens than promotions/],
    ['4k3/8/8/8/8/8/8/8 w - - 0 1', /White has no king/],
    ['4k3/8/8/8/8/8/8/2K1K3 w - - 0 1', /White has more than one king/],
    ['4k3/8/8/8/8/8/8/4K3 x - - 0 1', /side to move must be "w" or "b"/],
    ['4k3/8/8/8/8/8/8/4K3', /six fields/],
    ['4k3/8/8/8/8/8/8/4K3 w - - 0 1 extra', /six fields/],
    ['P3k3/8/8/8/8/8/8/4K3 w - - 0 1', /pawn stands on the first or last rank/],
    ['4k3/8/8/8/8/8/4K3 w - - 0 1', /eight ranks/],
    ['4k3/8/8/8/8/8/8/4K2X w - - 0 1', /a letter that is not a piece/],
    ['4k3/8/8/8/8/8/8/4K4 w - - 0 1', /does not add up to eight squares/],
    ['4k3/8/8/8/8/8/8/4K2R w KX - 0 1', /the castling field may hold only/],
    ['4k3/8/8/8/8/8/8/4K3 w - z9 0 1', /en passant field must be "-" or a square/],
    ['4k3/8/8/8/8/8/8/4K3 w - - x 1', /half-move counter/],
    ['4k3/8/8/8/8/8/8/4K3 w - - 0 x', /move number/],
  ];
  for (const [fen, error] of cases) {
    const r = checkFen(fen);
    assert.equal(r.ok, false, fen);
    assert.match(r.error, error, fen);
    assert.doesNotMatch(r.error, /NYET|ERR_|Invalid FEN/);
  }
  assert.deepEqual(checkFen('4k3/8/8/8/8/8/8/4K2R w K -'), {
    ok: true,
    fen: '4k3/8/8/8/8/8/8/4K2R w K - 0 1',
    chess960: false,
  });
  assert.equal(checkFen('').ok, true);
});

test("Chess960 positions are read in every castling form and handed on with the rooks' files", () => {
  const shredder = 'bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1';
  for (const fen of [
    shredder,
    shredder.replace('GEge', 'KQkq'),
    shredder.replace('GEge', 'GQkE'.replace('kE', 'ke')),
  ]) {
    const r = checkFen(fen);
    assert.deepEqual(r, { ok: true, fen: shredder, chess960: true }, fen);
  }
  // A start that looks standard is Chess960 when the game says so.
  assert.deepEqual(
    checkFen('rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', { chess960: true }).fen,
    'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1'
  );
  assert.equal(checkFen('rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1').chess960, true);
  assert.equal(checkFen('rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1').chess960, false);
});

test('every rejection the engine prints is put in plain words', () => {
  const cases = [
    ['NYET: SHAH', 'the side not to move is in check'],
    ['NYET: BELpesh', 'White has more than 8 pawns'],
    ['NYET: CHEkor', 'Black does not have exactly one king'],
    ['NYET: BELferz', 'White has more than 9 queens'],
    ['NYET: CHE', 'Black has more than 16 pieces'],
    ['NYET: PESH', 'a pawn stands on the first or last rank'],
    ['NYET: rok', 'castling rights without the rook or king at home'],
    ['NYET rok KX', 'the castling field "KX" is not understood'],
    ['NYET bel/che x', 'the side to move "x" is neither w nor b'],
    ['NYET ep z9', 'the en passant field "z9" is not a square'],
    ['NYET FEN: 9/8 ver:8 gor:7 sht:9', 'the board "9/8" does not describe eight ranks of eight squares'],
    ['NYET: e2e5', 'the move e2e5 is not legal in that position'],
    ['NYET: token longer than 255 characters', 'a word of the command is longer than 255 characters'],
  ];
  for (const [line, words] of cases) assert.equal(explainRejection(line), words);
});

test('lines are numbered from the side to move of their position', () => {
  const black = 'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 23';
  assert.equal(sanLine(black, ['f8c5', 'c2c3', 'g8f6']), '23… Bc5 24. c3 Nf6');
  assert.equal(
    sanLine('rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', ['e2e4', 'e7e5', 'g1f3']),
    '1. e4 e5 2. Nf3'
  );
  // A line stops at its first move that is not legal.
  assert.equal(sanMoves(black, ['f8c5', 'e1e5']).length, 1);
  // Chess960 lines as the engine writes them: the king takes its own rook.
  assert.equal(
    sanLine('r1k1r3/pppppppp/8/8/8/8/PPPPPPPP/R1K1R3 w EAea - 0 1', ['c1a1', 'c8e8', 'c1b1']),
    '1. O-O-O O-O 2. Kb1'
  );
  assert.equal(
    sanLine('rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1', [
      'e2e4',
      'e7e5',
      'g1f3',
      'b8c6',
      'f1c4',
      'g8f6',
      'e1h1',
    ]),
    '1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6 4. O-O'
  );
});

test('castling: the king takes its own rook in Chess960 and steps two squares in standard chess', () => {
  const r = new Rules('1r2k1r1/1p4p1/8/8/8/8/1P4P1/1R2K1R1 w GBgb - 0 1');
  assert.equal(r.chess960, true);
  assert.deepEqual(
    r
      .dests()
      .get('e1')
      .filter((s) => /1$/.test(s))
      .sort(),
    ['b1', 'd1', 'f1', 'g1']
  );
  const m = r.playUci('e1b1');
  assert.deepEqual([m.san, m.from, m.to], ['O-O-O', 'e1', 'c1']);
  assert.equal(r.fen(), '1r2k1r1/1p4p1/8/8/8/8/1P4P1/2KR2R1 b gb - 1 1');
  // A castling through an attacked square is not offered.
  const attacked = new Rules('1r2k1r1/1p4p1/8/8/8/8/1P3rP1/1R2K1R1 w GBgb - 0 1');
  assert.ok(!attacked.dests().get('e1').includes('g1'));
  assert.equal(attacked.playUci('e1g1'), null);
  assert.equal(attacked.playSan('O-O-O').uci, 'e1b1');
  // Standard chess: e1g1 in and out, the rook's square on the board too.
  const standard = new Rules('r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1');
  assert.equal(standard.chess960, false);
  assert.deepEqual(
    standard
      .dests()
      .get('e1')
      .filter((s) => /[cgah]1/.test(s))
      .sort(),
    ['a1', 'c1', 'g1', 'h1']
  );
  assert.deepEqual(
    ['e1h1', 'e1g1'].map((u) => standard.clone().playUci(u)?.uci),
    ['e1g1', 'e1g1']
  );
  assert.equal(standard.playSan('0-0-0').fen, 'r3k2r/8/8/8/8/8/8/2KR3R b kq - 1 1');
  // Promotions need a piece; a null move passes the turn.
  const pawn = new Rules('7k/P7/8/8/8/8/8/K7 w - - 0 1');
  assert.deepEqual([pawn.isPromotion('a7', 'a8'), pawn.isPromotion('a1', 'a2')], [true, false]);
  assert.equal(pawn.clone().playUci('a7a8n').san, 'a8=N');
  assert.equal(pawn.playNull().fen, '7k/P7/8/8/8/8/8/K7 b - - 1 1');
});

test('the opening is named from the position: by moves, by another order of them, from a FEN', () => {
  const line = (sans, fen = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1') => {
    const rules = new Rules(fen);
    let node = { fen: rules.fen(), parent: null };
    for (const san of sans.split(' ')) node = { ...rules.playSan(san), parent: node };
    return node;
  };
  // The last known position names the game, whatever follows it.
  assert.equal(
    openingName(line('e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6 h3 Nc6 Ke2')),
    'Sicilian Defense: Najdorf Variation, Adams Attack'
  );
  // The Queen's Gambit Declined reached from the English Opening.
  assert.equal(openingName(line('c4 e6 Nc3 d5 d4')), openingName(line('d4 d5 c4 e6 Nc3')));
  assert.match(openingName(line('d4 d5 c4 e6 Nc3')), /^Queen's Gambit Declined/);
  // A game set up from a FEN of a known position, and a bare position.
  assert.match(
    openingName({ fen: 'rnbqk2r/pppp1ppp/4pn2/8/1bPP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4', parent: null }),
    /^Nimzo-Indian Defense/
  );
  assert.equal(openingName({ fen: '6k1/8/5K2/8/8/8/8/R7 w - - 0 1', parent: null }), '');
  assert.ok(theoryAt(line('e4 c6').fen));
  assert.equal(theoryAt(line('e4 e5 Ke2 Ke7 Ke1 Ke8 Ke2').fen), null);
});
