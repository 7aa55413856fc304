// SPDX-License-Identifier: GPL-3.0-or-later
// A game position on top of chess.js that also knows Chess960 castling,
// which chess.js does not: in a Chess960 game chess.js holds the position
// without castling rights, and this module keeps the rights (the rooks'
// files) and makes the castling moves itself. Moves come in as SAN or UCI
// (the engine's Chess960 form: the king takes its own rook) and go out as
// { san, uci, from, to, fen } with fen the position after the move.
import { Chess } from 'chess.js';

const files = 'abcdefgh';
const other = (c) => (c === 'w' ? 'b' : 'w');

export class Rules {
  // `fen`: a standard FEN, or for Chess960 one whose castling field names
  // the rooks' files (HAha) or uses KQkq for the outermost rooks.
  constructor(fen, { chess960 = false } = {}) {
    this.chess960 = chess960;
    const fields = fen.trim().split(/\s+/);
    if (!chess960) {
      this.chess = new Chess(fen);
      return;
    }
    const castling = fields[2] || '-';
    fields[2] = '-';
    this.chess = new Chess(fields.join(' '));
    this.rights = { w: [], b: [] };
    for (const c of castling === '-' ? '' : castling) {
      const side = c === c.toUpperCase() ? 'w' : 'b';
      const rank = side === 'w' ? '1' : '8';
      const king = this.kingSquare(side);
      if (!king || king[1] !== rank) throw new Error(`the castling right ${c} has no king on the home rank`);
      const rookFiles = [...files].filter((f) => this.rookAt(f + rank, side));
      let file;
      if (/[kK]/.test(c)) file = rookFiles.filter((f) => f > king[0]).pop();
      else if (/[qQ]/.test(c)) file = rookFiles.find((f) => f < king[0]);
      else file = c.toLowerCase();
      if (!file || !this.rookAt(file + rank, side)) throw new Error(`the castling right ${c} has no rook`);
      this.rights[side].push(file);
    }
  }

  rookAt(square, side) {
    const p = this.chess.get(square);
    return p && p.type === 'r' && p.color === side;
  }

  kingSquare(side) {
    for (const f of files) for (let r = 1; r <= 8; ++r) {
      const p = this.chess.get(f + r);
      if (p && p.type === 'k' && p.color === side) return f + r;
    }
    return null;
  }

  turn() { return this.chess.turn(); }

  // The FEN the engine reads (Chess960: castling as the rooks' files).
  fen() {
    const fen = this.chess.fen();
    if (!this.chess960) return fen;
    const fields = fen.split(' ');
    const text = this.rights.w.map((f) => f.toUpperCase()).sort().reverse().join('') + [...this.rights.b].sort().reverse().join('');
    fields[2] = text || '-';
    return fields.join(' ');
  }

  // The Chess960 castling moves open now: [{ san, uci, from, to, rook, kingTo, rookTo }].
  castlings() {
    if (!this.chess960) return [];
    const side = this.turn(), rank = side === 'w' ? '1' : '8';
    const king = this.kingSquare(side);
    if (!king || this.chess.inCheck()) return [];
    const out = [];
    for (const file of this.rights[side]) {
      const short = file > king[0];
      const kingTo = (short ? 'g' : 'c') + rank, rookTo = (short ? 'f' : 'd') + rank, rook = file + rank;
      const span = (a, b) => { const [x, y] = [files.indexOf(a[0]), files.indexOf(b[0])].sort((p, q) => p - q); return [...files.slice(x, y + 1)].map((f) => f + rank); };
      const needEmpty = new Set([...span(king, kingTo), ...span(rook, rookTo)]);
      needEmpty.delete(king);
      needEmpty.delete(rook);
      if ([...needEmpty].some((s) => this.chess.get(s))) continue;
      if (span(king, kingTo).some((s) => this.chess.isAttacked(s, other(side)))) continue;
      out.push({ san: short ? 'O-O' : 'O-O-O', uci: king + rook, from: king, to: rook, rook, kingTo, rookTo });
    }
    return out;
  }

  // Plays a move given in SAN; throws when it is not legal here.
  playSan(san) {
    if (this.chess960 && /^[O0]-[O0](-[O0])?/.test(san)) {
      const long = /^[O0]-[O0]-[O0]/.test(san);
      const c = this.castlings().find((m) => m.san === (long ? 'O-O-O' : 'O-O'));
      if (!c) throw new Error('castling is not legal here');
      return this.castle(c);
    }
    return this.afterChessJs(this.chess.move(san.replace(/0/g, 'O'), { strict: false }));
  }

  // Plays a move given in UCI; null when it is not legal here.
  playUci(uci) {
    if (!/^[a-h][1-8][a-h][1-8][qrbn]?$/.test(uci || '')) return null;
    if (this.chess960) {
      const c = this.castlings().find((m) => m.uci === uci || (m.from === uci.slice(0, 2) && m.kingTo === uci.slice(2, 4) && m.from !== m.kingTo && !this.rookAt(m.kingTo, this.turn())));
      if (c) return this.castle(c);
    }
    try {
      return this.afterChessJs(this.chess.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] }));
    } catch {
      return null;
    }
  }

  playNull() {
    const m = this.chess.move('--');
    return { san: '--', uci: '0000', from: null, to: null, fen: this.fen(), color: m.color };
  }

  afterChessJs(m) {
    if (this.chess960) {
      // A king move ends its side's rights; a rook leaving or taken on its square ends that one.
      if (m.piece === 'k') this.rights[m.color] = [];
      for (const [sq, side] of [[m.from, m.color], [m.to, other(m.color)]])
        if (sq[1] === (side === 'w' ? '1' : '8')) this.rights[side] = this.rights[side].filter((f) => f !== sq[0]);
    }
    return { san: m.san, uci: m.from + m.to + (m.promotion || ''), from: m.from, to: m.to, fen: this.fen(), color: m.color };
  }

  castle(c) {
    const side = this.turn();
    const fields = this.chess.fen().split(' ');
    const king = this.chess.get(c.from), rook = this.chess.get(c.rook);
    this.chess.remove(c.from);
    this.chess.remove(c.rook);
    this.chess.put(king, c.kingTo);
    this.chess.put(rook, c.rookTo);
    const placement = this.chess.fen().split(' ')[0];
    const number = Number(fields[5]) + (side === 'b' ? 1 : 0);
    this.chess.load([placement, other(side), '-', '-', String(Number(fields[4]) + 1), String(number)].join(' '));
    this.rights[side] = [];
    const check = this.chess.inCheck() ? (this.chess.isCheckmate() ? '#' : '+') : '';
    return { san: c.san + check, uci: c.uci, from: c.from, to: c.kingTo, fen: this.fen(), color: side };
  }
}
