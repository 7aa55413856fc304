// SPDX-License-Identifier: GPL-3.0-or-later
// Positions checked before the engine sees them, and the engine's own
// rejections ("NYET" lines) put in plain words.
import { Chess, DEFAULT_POSITION } from 'chess.js';

const sideName = { w: 'White', b: 'Black' };
const pieceName = { q: 'queens', r: 'rooks', b: 'bishops', n: 'knights', p: 'pawns' };

// The 64 squares of a FEN's placement, a8 first: piece letters or ''.
function squares(placement) {
  const out = [];
  for (const row of placement.split('/')) for (const c of row) {
    if (/\d/.test(c)) for (let i = 0; i < Number(c); ++i) out.push('');
    else out.push(c);
  }
  return out;
}

const squareName = (i) => 'abcdefgh'[i % 8] + (8 - Math.floor(i / 8));

// What chess.js says, in the page's words.
function plainChessJs(error) {
  const e = error.replace(/^Invalid FEN: /, '');
  const words = {
    'must contain six space-delimited fields': 'a FEN has six fields: the pieces, the side to move, castling, en passant, and two counters',
    'move number must be a positive integer': 'the move number (the last field) must be a whole number from 1',
    'half move counter number must be a non-negative integer': 'the half-move counter (the fifth field) must be a whole number from 0',
    'en-passant square is invalid': 'the en passant field must be "-" or a square on the third or sixth rank',
    'castling availability is invalid': 'the castling field may hold only K, Q, k, q or "-"',
    'side-to-move is invalid': 'the side to move must be "w" or "b"',
    "piece data does not contain 8 '/'-delimited rows": 'the board needs eight ranks separated by "/"',
    'piece data is invalid (consecutive number)': 'a rank has two digits in a row',
    'piece data is invalid (invalid piece)': 'a rank has a letter that is not a piece (KQRBNP, kqrbnp)',
    'piece data is invalid (too many squares in rank)': 'a rank does not add up to eight squares',
    'illegal en-passant square': 'the en passant square is on the wrong side for the side to move',
    'missing white king': 'White has no king',
    'missing black king': 'Black has no king',
    'too many white kings': 'White has more than one king',
    'too many black kings': 'Black has more than one king',
    'some pawns are on the edge rows': 'a pawn stands on the first or last rank',
  };
  return words[e] || e;
}

// Checks a FEN the person typed (or that came with a game). The clock
// fields may be left out. Returns { ok: true, fen } or { ok: false, error }
// with the error in plain words. `chess960`: castling rights may name the
// rook's file (the engine's Chess960 form); they are then not checked here.
export function checkFen(text, { chess960 = false } = {}) {
  let fen = String(text || '').trim().replace(/\s+/g, ' ');
  if (!fen) return { ok: true, fen: DEFAULT_POSITION };
  const fields = fen.split(' ');
  if (fields.length === 4) fields.push('0', '1');
  else if (fields.length === 5) fields.push('1');
  fen = fields.join(' ');
  const shown = chess960 ? [fields[0], fields[1], '-', ...fields.slice(3)].join(' ') : fen;
  const basic = validate(shown);
  if (!basic.ok) return { ok: false, error: plainChessJs(basic.error) };
  const board = squares(fields[0]);
  const counts = {};
  for (const c of board) if (c) counts[c] = (counts[c] || 0) + 1;
  for (const side of ['w', 'b']) {
    const letter = (p) => (side === 'w' ? p.toUpperCase() : p);
    const pawns = counts[letter('p')] || 0;
    const total = board.filter((c) => c && (side === 'w' ? c === c.toUpperCase() : c === c.toLowerCase())).length;
    if (pawns > 8) return { ok: false, error: `${sideName[side]} has more than 8 pawns` };
    if (total > 16) return { ok: false, error: `${sideName[side]} has more than 16 pieces` };
    // Every piece beyond the starting set must have been a pawn.
    const extra = Math.max(0, (counts[letter('q')] || 0) - 1) + Math.max(0, (counts[letter('r')] || 0) - 2) +
      Math.max(0, (counts[letter('b')] || 0) - 2) + Math.max(0, (counts[letter('n')] || 0) - 2);
    if (extra > 8 - pawns) {
      const kind = ['q', 'r', 'b', 'n'].find((p) => (counts[letter(p)] || 0) > (p === 'q' ? 1 : 2)) || 'q';
      return { ok: false, error: `${sideName[side]} has more ${pieceName[kind]} than promotions of its missing pawns allow` };
    }
  }
  const king = (k) => board.indexOf(k);
  const wk = king('K'), bk = king('k');
  if (Math.abs((wk % 8) - (bk % 8)) <= 1 && Math.abs(Math.floor(wk / 8) - Math.floor(bk / 8)) <= 1)
    return { ok: false, error: `the kings stand next to each other (${squareName(wk)} and ${squareName(bk)})` };
  if (!chess960) {
    const at = (sq) => board['abcdefgh'.indexOf(sq[0]) + 8 * (8 - Number(sq[1]))];
    const rights = fields[2] === '-' ? '' : fields[2];
    const needs = { K: ['e1', 'K', 'h1', 'R'], Q: ['e1', 'K', 'a1', 'R'], k: ['e8', 'k', 'h8', 'r'], q: ['e8', 'k', 'a8', 'r'] };
    for (const r of rights) {
      const [ks, kp, rs, rp] = needs[r];
      if (at(ks) !== kp || at(rs) !== rp)
        return { ok: false, error: `castling rights without the rook or king at home (${r}: the king on ${ks} and a rook on ${rs})` };
    }
  }
  const chess = new Chess(shown, { skipValidation: true });
  const mover = fields[1], other = mover === 'w' ? 'b' : 'w';
  const otherKing = squareName(mover === 'w' ? bk : wk);
  if (chess.isAttacked(otherKing, mover)) return { ok: false, error: `the side not to move (${sideName[other]}) is in check` };
  return { ok: true, fen };
}

function validate(fen) {
  try {
    new Chess(fen);
    return { ok: true };
  } catch (e) {
    return { ok: false, error: e.message };
  }
}

// The engine's rejection lines in plain words (the engine prints them and
// then ends; the page restarts it).
export function explainRejection(line) {
  const text = String(line || '').trim();
  const side = (code) => (code === 'BEL' ? 'White' : 'Black');
  let m;
  if ((m = /^NYET: (BEL|CHE)(kor|ferz|lad|svet|tem|kon|pesh)$/.exec(text))) {
    const what = {
      kor: 'does not have exactly one king', ferz: 'has more than 9 queens', lad: 'has more than 10 rooks',
      svet: 'has more than 9 light-squared bishops', tem: 'has more than 9 dark-squared bishops',
      kon: 'has more than 10 knights', pesh: 'has more than 8 pawns',
    }[m[2]];
    return `${side(m[1])} ${what}`;
  }
  if ((m = /^NYET: (BEL|CHE)$/.exec(text))) return `${side(m[1])} has more than 16 pieces`;
  if (text === 'NYET: PESH') return 'a pawn stands on the first or last rank';
  if (text === 'NYET: SHAH') return 'the side not to move is in check';
  if (text === 'NYET: rok') return 'castling rights without the rook or king at home';
  if ((m = /^NYET rok (.*)$/.exec(text))) return `the castling field "${m[1]}" is not understood`;
  if ((m = /^NYET bel\/che (.*)$/.exec(text))) return `the side to move "${m[1]}" is neither w nor b`;
  if ((m = /^NYET ep (.*)$/.exec(text))) return `the en passant field "${m[1]}" is not a square`;
  if ((m = /^NYET FEN:? (\S*)/.exec(text))) return `the board "${m[1]}" does not describe eight ranks of eight squares`;
  if ((m = /^NYET: token longer than (\d+) characters$/.exec(text))) return `a word of the command is longer than ${m[1]} characters`;
  if ((m = /^NYET: ([a-h][1-8][a-h][1-8][qrbn]?)$/.exec(text))) return `the move ${m[1]} is not legal in that position`;
  if ((m = /^NYET: (.*)$/.exec(text))) return `the engine did not understand "${m[1]}"`;
  return text;
}
