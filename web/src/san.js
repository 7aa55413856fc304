// SPDX-License-Identifier: GPL-3.0-or-later
// Moves in UCI notation turned into SAN with move numbers, from a FEN
// (standard chess or Chess960, as rules.js reads it).
import { Rules } from './rules.js';

// The number and side of the move played from `fen`: { number, white }.
export function moveNumberOf(fen) {
  const fields = fen.split(' ');
  return { number: Math.max(1, Number(fields[5]) || 1), white: fields[1] !== 'b' };
}

// The label of a move: "12." before White's move, "12…" before Black's.
export const numberLabel = ({ number, white }) => (white ? `${number}.` : `${number}…`);

// The moves of `pv` (UCI) from `fen` as [{ uci, san, fen, from, to, number, white }]
// (fen: the position after the move), up to the first that is not legal.
export function sanMoves(fen, pv) {
  let rules;
  try {
    rules = new Rules(fen);
  } catch {
    return [];
  }
  const out = [];
  for (const uci of pv || []) {
    const at = moveNumberOf(rules.fen());
    const move = rules.playUci(uci);
    if (!move) break;
    out.push({ uci, san: move.san, fen: move.fen, from: move.from, to: move.to, ...at });
  }
  return out;
}

// Numbered SAN text of a list of moves: "12… Bd6 13. cxd5 exd5".
export function numbered(moves) {
  return moves.map((m, i) => (m.white ? `${m.number}. ${m.san}` : i === 0 ? `${m.number}… ${m.san}` : m.san)).join(' ');
}

// The moves of `pv` (UCI) from `fen` as numbered SAN.
export const sanLine = (fen, pv) => numbered(sanMoves(fen, pv));

// The SAN of one UCI move from `fen` (the UCI text when it is not legal).
export function sanOf(fen, uci) {
  const m = sanMoves(fen, [uci]);
  return m.length ? m[0].san : uci;
}
