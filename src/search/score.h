// SPDX-License-Identifier: GPL-3.0-or-later
// Scores: centipawns from the side to move's point of view, with the mates
// at the far ends of the range. These constants and helpers are the only
// place where the mate range is spelled out.
#pragma once

#include "board/board.h"

namespace search {

// A side mated d plies from the root scores d - MateScore; the side that
// mates, MateScore - d.
constexpr int MateScore = 30000;
// The search's windows treat every score beyond +-MateBound as a mate.
constexpr int MateBound = 25000;
// No line is longer than the ply stack, so every mate score lies beyond
// +-LongestMate: the reports tell mates from other scores by it.
constexpr int LongestMate = MateScore - board::PlyStackSize;
// Best-score sentinel of the PV search: no search result can equal it.
constexpr int NoScore = -32750;

// Tablebase results get a band of their own below the mate scores. A win
// found at distance ply from the root scores TbWin - ply (a loss the
// negation), so nearer wins rank first, and the whole band
// (TbWinBound, TbWin] stays below MateBound: a mate the search proves always
// outranks a tablebase win, and a tablebase score never reads as a mate.
// Like mate scores, these are distances from the root; the hash table keeps
// both as distances from the node (tableScore).
constexpr int TbWin = 24000;
constexpr int TbWinBound = TbWin - board::PlyStackSize;
static_assert(TbWin < MateBound, "a tablebase win must score below every mate");
static_assert(TbWinBound > 0, "the band must not reach the draw scores");
static_assert(MateScore <= 32767, "scores are stored as 16-bit values in the hash table");

// The transposition table keeps every score beyond +-TbWinBound (the mates,
// the tablebase band and the gap between them) as a distance from the node
// that stores it, and gives it back as a distance from the root at the ply
// that reads it: a mate found 3 plies below a node reached at ply 5 is
// stored as a mate in 3 and read at ply 9 as a mate 12 plies from the root.
// Kept as they are, the two distances from the root would differ by the
// plies between the two nodes, and a mate read at a deeper ply would seem
// nearer than any there is. The other scores are kept as they are. At one
// ply the two conversions undo each other for every score.
constexpr int tableScore(int score, int ply) {
    return score > TbWinBound ? score + ply : score < -TbWinBound ? score - ply : score;
}
constexpr int scoreFromTable(int stored, int ply) {
    return stored > TbWinBound ? stored - ply : stored < -TbWinBound ? stored + ply : stored;
}
static_assert(MateScore + board::PlyStackSize <= 32767, "a mate stored at the deepest ply must fit 16 bits");
static_assert(scoreFromTable(tableScore(TbWinBound + 1, 7), 7) == TbWinBound + 1 &&
              scoreFromTable(tableScore(-MateScore, 9), 9) == -MateScore && tableScore(TbWinBound, 9) == TbWinBound);
static_assert(scoreFromTable(tableScore(MateScore - 8, 5), 9) == MateScore - 12,
              "a mate 3 plies below ply 5, read at ply 9");

constexpr int mateIn(int plies) { return MateScore - plies; }
constexpr int matedIn(int plies) { return plies - MateScore; }
constexpr bool isMateScore(int score) { return score > LongestMate || score < -LongestMate; }
// The moves to a mate, as a report gives them: positive when the side to
// move mates, negative when it is mated.
constexpr int mateInMoves(int score) { return score > 0 ? (MateScore + 1 - score) / 2 : (-MateScore - score) / 2; }

// A bound on a score as a report may give it. No score lies between the
// tablebase band and the mates (TbWin < |score| <= LongestMate), so a bound
// that falls there moves to the nearest real score that keeps its meaning:
// a lower bound up to the next score above the gap, an upper bound down to
// the last one below it. Beyond the mates it is clamped to the range.
constexpr int boundInRange(int bound, bool lower) {
    if (bound > MateScore - 1) return MateScore - 1;
    if (bound < -MateScore) return -MateScore;
    if (bound > TbWin && bound <= LongestMate) return lower ? LongestMate + 1 : TbWin;
    if (bound < -TbWin && bound >= -LongestMate) return lower ? -TbWin : -LongestMate - 1;
    return bound;
}

static_assert(boundInRange(25417, true) == LongestMate + 1 && boundInRange(25417, false) == TbWin);
static_assert(boundInRange(-26000, true) == -TbWin && boundInRange(-26000, false) == -LongestMate - 1);
static_assert(boundInRange(40000, true) == MateScore - 1 && boundInRange(123, false) == 123);
static_assert(mateInMoves(mateIn(1)) == 1 && mateInMoves(mateIn(3)) == 2 && mateInMoves(matedIn(2)) == -1);

}  // namespace search
