// SPDX-License-Identifier: GPL-3.0-or-later
// Positions checked before the engine sees them, and the engine's own
// rejections ("NYET" lines) put in plain words.
import { Rules, readFen, DEFAULT_POSITION } from './rules.js';

const sideName = { w: 'White', b: 'Black' };
const pieceName = { q: 'queens', r: 'rooks', b: 'bishops', n: 'knights', p: 'pawns' };

// The 64 squares of a FEN's placement, a8 first: piece letters or ''.
function squares(placement) {
  const out = [];
  for (const row of placement.split('/'))
    for (const c of row) {
      if (/\d/.test(c)) for (let i = 0; i < Number(c); ++i) out.push('');
      else out.push(c);
    }
  return out;
}

const squareName = (i) => 'abcdefgh'[i % 8] + (8 - Math.floor(i / 8));

// What is wrong with a board field that chessops refused.
function boardFault(placement) {
  const ranks = placement.split('/');
  if (ranks.length !== 8) return 'the board needs eight ranks separated by "/"';
  if (/[^1-8kqrbnpKQRBNP/]/.test(placement)) return 'a rank has a letter that is not a piece (KQRBNP, kqrbnp)';
  return 'a rank does not add up to eight squares';
}

// A FEN that chessops refused (its error code), in the page's words.
export function fenFault(code, fen) {
  const fields = String(fen).trim().split(/\s+/);
  const kings = (k) => (fields[0].match(new RegExp(k, 'g')) || []).length;
  switch (code) {
    case 'ERR_FEN':
    case 'ERR_POCKETS':
    case 'ERR_REMAINING_CHECKS':
      return 'a FEN has six fields: the pieces, the side to move, castling, en passant, and two counters';
    case 'ERR_BOARD':
      return boardFault(fields[0]);
    case 'ERR_TURN':
      return 'the side to move must be "w" or "b"';
    case 'ERR_CASTLING':
      return 'the castling field may hold only K, Q, k, q, the rooks\' files (A to H, a to h) or "-"';
    case 'ERR_EP_SQUARE':
      return 'the en passant field must be "-" or a square on the third or sixth rank';
    case 'ERR_HALFMOVES':
      return 'the half-move counter (the fifth field) must be a whole number from 0';
    case 'ERR_FULLMOVES':
      return 'the move number (the last field) must be a whole number from 1';
    case 'ERR_PAWNS_ON_BACKRANK':
      return 'a pawn stands on the first or last rank';
    case 'ERR_OPPOSITE_CHECK':
      return `the side not to move (${fields[1] === 'b' ? 'White' : 'Black'}) is in check`;
    case 'ERR_EMPTY':
    case 'ERR_KINGS':
      for (const [k, side] of [
        ['K', 'White'],
        ['k', 'Black'],
      ]) {
        if (kings(k) === 0) return `${side} has no king`;
        if (kings(k) > 1) return `${side} has more than one king`;
      }
      return 'a king stands where it cannot be';
    default:
      return `the position is not valid (${code})`;
  }
}

// A castling right the position cannot have: the king is not on its
// first rank or the right's rook is not there.
function castlingFault(right, board) {
  const white = right === right.toUpperCase(),
    home = white ? '1' : '8';
  const k = board.indexOf(white ? 'K' : 'k');
  const king = k >= 0 && squareName(k)[1] === home ? squareName(k) : null;
  const side = /[Kk]/.test(right) ? 'h' : /[Qq]/.test(right) ? 'a' : null;
  const rook = side
    ? king?.[0] === 'e'
      ? `${side}${home}`
      : `the ${side}-side of the king`
    : `${right.toLowerCase()}${home}`;
  return `castling rights without the rook or king at home (${right}: the king on ${king || 'its first rank'} and a rook on ${rook})`;
}

// Checks a FEN the person typed (or that came with a game). The clock
// fields may be left out. Returns { ok: true, fen, chess960 } or
// { ok: false, error } with the error in plain words. A position whose
// castling rights need Chess960 (a king off the e-file, an inner rook, the
// rooks' files as letters) is a Chess960 one; `chess960` makes it one anyway.
export function checkFen(text, { chess960 } = {}) {
  let fen = String(text || '')
    .trim()
    .replace(/\s+/g, ' ');
  if (!fen) return { ok: true, fen: DEFAULT_POSITION, chess960: !!chess960 };
  const fields = fen.split(' ');
  if (fields.length < 4 || fields.length > 6) return { ok: false, error: fenFault('ERR_FEN', fen) };
  if (fields.length === 4) fields.push('0', '1');
  else if (fields.length === 5) fields.push('1');
  fen = fields.join(' ');
  let read;
  try {
    read = readFen(fen);
  } catch (e) {
    if (!e.setup) return { ok: false, error: fenFault(e.code, fen) };
    read = { error: e };
  }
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
    const extra =
      Math.max(0, (counts[letter('q')] || 0) - 1) +
      Math.max(0, (counts[letter('r')] || 0) - 2) +
      Math.max(0, (counts[letter('b')] || 0) - 2) +
      Math.max(0, (counts[letter('n')] || 0) - 2);
    if (extra > 8 - pawns) {
      const kind = ['q', 'r', 'b', 'n'].find((p) => (counts[letter(p)] || 0) > (p === 'q' ? 1 : 2)) || 'q';
      return {
        ok: false,
        error: `${sideName[side]} has more ${pieceName[kind]} than promotions of its missing pawns allow`,
      };
    }
  }
  const wk = board.indexOf('K'),
    bk = board.indexOf('k');
  if (
    wk >= 0 &&
    bk >= 0 &&
    Math.abs((wk % 8) - (bk % 8)) <= 1 &&
    Math.abs(Math.floor(wk / 8) - Math.floor(bk / 8)) <= 1
  )
    return { ok: false, error: `the kings stand next to each other (${squareName(wk)} and ${squareName(bk)})` };
  if (read.error) return { ok: false, error: fenFault(read.error.code, fen) };
  // chessops drops a castling right it cannot have; the engine refuses it.
  if (read.setup.castlingRights.size() !== read.pos.castles.castlingRights.size()) {
    const dropped =
      [...(fields[2] === '-' ? '' : fields[2])].find((r) => {
        try {
          return (
            new Rules([fields[0], fields[1], r, '-', '0', '1'].join(' '), { chess960: true }).fen().split(' ')[2] ===
            '-'
          );
        } catch {
          return true;
        }
      }) || fields[2];
    return { ok: false, error: castlingFault(dropped, board) };
  }
  const rules = new Rules(fen, chess960 ? { chess960: true } : {});
  return { ok: true, fen: rules.fen(), chess960: rules.chess960 };
}

// The engine's rejection lines in plain words (the engine prints them and
// then ends; the page restarts it).
export function explainRejection(line) {
  const text = String(line || '').trim();
  const side = (code) => (code === 'BEL' ? 'White' : 'Black');
  let m;
  if ((m = /^NYET: (BEL|CHE)(kor|ferz|lad|svet|tem|kon|pesh)$/.exec(text))) {
    const what = {
      kor: 'does not have exactly one king',
      ferz: 'has more than 9 queens',
      lad: 'has more than 10 rooks',
      svet: 'has more than 9 light-squared bishops',
      tem: 'has more than 9 dark-squared bishops',
      kon: 'has more than 10 knights',
      pesh: 'has more than 8 pawns',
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
  if ((m = /^NYET: token longer than (\d+) characters$/.exec(text)))
    return `a word of the command is longer than ${m[1]} characters`;
  if ((m = /^NYET: ([a-h][1-8][a-h][1-8][qrbn]?)$/.exec(text))) return `the move ${m[1]} is not legal in that position`;
  if ((m = /^NYET: (.*)$/.exec(text))) return `the engine did not understand "${m[1]}"`;
  return text;
}
