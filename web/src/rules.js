// SPDX-License-Identifier: GPL-3.0-or-later
// A game position for the page, on chessops, in standard chess and in
// Chess960 alike. chessops holds the rules (legal moves, SAN, castling with
// any rook); this module gives the views what they share: moves in and out
// as SAN or UCI in the form the engine uses (standard chess: the king's two
// steps, e1g1; Chess960: the king takes its own rook, e1h1), FENs the engine
// reads (Chess960: castling as the rooks' files, HAha), and the ends of a
// game. A move goes out as { san, uci, from, to, fen, color }, with `to` the
// king's square after a castling and `fen` the position after the move.
import { Chess, castlingSide, normalizeMove } from 'chessops/chess';
import { parseFen, makeFen, INITIAL_FEN } from 'chessops/fen';
import { parseSan, makeSan } from 'chessops/san';
import { parseUci, makeSquare, parseSquare, kingCastlesTo, squareFile, squareRank } from 'chessops/util';
import { chessgroundDests } from 'chessops/compat';

export const DEFAULT_POSITION = INITIAL_FEN;

const colourLetter = { white: 'w', black: 'b' };
const promotionRoles = { q: 'queen', r: 'rook', b: 'bishop', n: 'knight' };
const promotionLetters = { queen: 'q', rook: 'r', bishop: 'b', knight: 'n' };

// Whether a position's castling rights need Chess960's rules: a right
// whose king is not on the e-file or whose rook is not in the corner.
export function needsChess960(pos) {
  for (const rook of pos.castles.castlingRights) {
    const rank = squareRank(rook),
      king = pos.board.kingOf(rank === 0 ? 'white' : 'black');
    if (king === undefined || squareFile(king) !== 4 || squareRank(king) !== rank) return true;
    if (squareFile(rook) !== 0 && squareFile(rook) !== 7) return true;
  }
  return false;
}

// A castling field that names the rooks' files: "HAha" (or "-").
function rookFiles(pos) {
  const white = [],
    black = [];
  for (const rook of pos.castles.castlingRights)
    (squareRank(rook) === 0 ? white : black).push('abcdefgh'[squareFile(rook)]);
  const text = white.sort().reverse().join('').toUpperCase() + black.sort().reverse().join('');
  return text || '-';
}

// chessops's reading of a FEN, or an Error whose `code` is chessops's
// (ERR_BOARD, ERR_KINGS, ...); fen-check.js puts it in plain words.
export function readFen(fen) {
  const setup = parseFen(String(fen).trim());
  if (setup.isErr)
    throw Object.assign(new Error(`the FEN is not valid (${setup.error.message})`), { code: setup.error.message });
  const pos = Chess.fromSetup(setup.value);
  if (pos.isErr)
    throw Object.assign(new Error(`the position is not valid (${pos.error.message})`), {
      code: pos.error.message,
      setup: setup.value,
    });
  return { setup: setup.value, pos: pos.value };
}

export class Rules {
  // `fen`: any FEN chessops reads (castling as KQkq, as files, or both).
  // `chess960`: true for a Chess960 game; left out, it is true when the
  // castling rights need it.
  constructor(fen = DEFAULT_POSITION, { chess960 } = {}) {
    if (fen instanceof Rules) {
      this.pos = fen.pos.clone();
      this.chess960 = fen.chess960;
      return;
    }
    this.pos = readFen(fen).pos;
    this.chess960 =
      chess960 === undefined
        ? needsChess960(this.pos) || /[A-Ha-h]/.test(String(fen).trim().split(/\s+/)[2] || '')
        : !!chess960;
  }

  clone() {
    return new Rules(this);
  }

  turn() {
    return colourLetter[this.pos.turn];
  }

  // The FEN the engine reads.
  fen() {
    const fen = makeFen(this.pos.toSetup());
    if (!this.chess960) return fen;
    const fields = fen.split(' ');
    fields[2] = rookFiles(this.pos);
    return fields.join(' ');
  }

  inCheck() {
    return this.pos.isCheck();
  }
  isCheckmate() {
    return this.pos.isCheckmate();
  }
  isStalemate() {
    return this.pos.isStalemate();
  }
  isInsufficientMaterial() {
    return this.pos.isInsufficientMaterial();
  }
  isFiftyMoves() {
    return this.pos.halfmoves >= 100;
  }
  // Checkmate, stalemate, too little material to mate, or fifty moves.
  isGameOver() {
    return this.pos.isEnd() || this.isInsufficientMaterial() || this.isFiftyMoves();
  }

  // The legal destinations of every piece, for chessground: Map(from, [to]).
  // A castling king goes to its rook's square (and, in standard chess, to
  // its own two steps as well).
  dests() {
    return chessgroundDests(this.pos, { chess960: this.chess960 });
  }

  // Whether a move from `from` to `to` (square names) needs a promotion piece.
  isPromotion(from, to) {
    const f = parseSquare(from),
      t = parseSquare(to);
    if (f === undefined || t === undefined || this.pos.board.getRole(f) !== 'pawn') return false;
    return (squareRank(t) === 7 || squareRank(t) === 0) && this.pos.isLegal({ from: f, to: t, promotion: 'queen' });
  }

  // Plays a chessops move that is legal here and describes it.
  play(move) {
    const side = castlingSide(this.pos, move);
    const color = this.turn();
    const san = makeSan(this.pos, move);
    const from = makeSquare(move.from);
    const kingTo = side ? makeSquare(kingCastlesTo(this.pos.turn, side)) : makeSquare(move.to);
    const uci =
      side && !this.chess960 ? from + kingTo : from + makeSquare(move.to) + (promotionLetters[move.promotion] || '');
    this.pos.play(move);
    return { san, uci, from, to: kingTo, fen: this.fen(), color };
  }

  // Plays a move given in SAN (castling also with zeros); throws when it is
  // not legal here.
  playSan(san) {
    const move = parseSan(
      this.pos,
      String(san)
        .replace(/^0-0-0/, 'O-O-O')
        .replace(/^0-0/, 'O-O')
    );
    if (!move) throw new Error(`${san} is not a legal move`);
    return this.play(move);
  }

  // Plays a move given in UCI; null when it is not legal here.
  playUci(uci) {
    const text = String(uci || '');
    const parsed = /^[a-h][1-8][a-h][1-8][qrbn]?$/.test(text) && parseUci(text);
    if (!parsed) return null;
    if (text[4]) parsed.promotion = promotionRoles[text[4]];
    // Standard chess writes castling as the king's two steps.
    const move = this.chess960 ? parsed : normalizeMove(this.pos, parsed);
    return this.pos.isLegal(move) ? this.play(move) : null;
  }

  // A null move ("--" in PGN): the turn passes. Not legal in check.
  playNull() {
    if (this.pos.isCheck()) throw new Error('a null move is not legal in check');
    const color = this.turn();
    const pos = this.pos;
    if (pos.turn === 'black') pos.fullmoves += 1;
    pos.turn = pos.turn === 'white' ? 'black' : 'white';
    pos.epSquare = undefined;
    pos.halfmoves += 1;
    return { san: '--', uci: '0000', from: null, to: null, fen: this.fen(), color };
  }
}

// The move a person makes from `from` to `to` on `rules`, asking
// `choosePiece(colour)` (a promise of 'q', 'r', 'b', 'n', or null for a
// cancel) when the move promotes: the move, or null.
export async function personMove(rules, from, to, choosePiece) {
  let promotion = '';
  if (rules.isPromotion(from, to)) {
    promotion = await choosePiece(rules.turn());
    if (!promotion) return null;
  }
  return rules.playUci(from + to + promotion);
}
