// SPDX-License-Identifier: GPL-3.0-or-later
// Extra move lists for the quiescence searches and the short picker
// sequences: moves that give check, and quiet moves whose recorded positional
// gain reaches a threshold.
#pragma once

#include <algorithm>

#include "board/board.h"
#include "movegen/gain.h"

namespace movegen {

// Checking moves of side Us (to move, not in check) to squares that are
// neither its own pieces nor in `mask` (the targets the caller's capture
// stage already covered): every move of a piece standing alone between one
// of its sliders and the enemy king (a queen there adds nothing), then direct
// checks by pawn captures, queens, rooks, bishops, knights and pawn pushes
// that survive a safety filter. Words carry only the squares. A move can be
// listed twice when a discovered-check candidate also checks directly; a
// bishop or rook candidate's moves along the line it blocks are listed too,
// and so is a candidate pawn's capture along a blocked diagonal, although
// those do not uncover the check. The blocker and attack sets of the current
// record must be current. Returns the address of the 0 terminator.
template <Colour Us> Move* generateChecks(const Position& pos, Move* out, Bitboard mask);

// Quiet moves of side Us whose maxGain entry is at least `threshold`, with
// the gain in bits 16-31, sorted best first (whole words, unsigned).
template <Colour Us> Move* generateGainMoves(const Position& pos, const GainTable& gains, Move* out, int threshold);

// Sorts [begin, end) by key(word), largest first, keeping the order of
// equal keys: an insertion sort from the end of the list towards its start.
template <typename Key> inline void sortDescendingBy(Move* begin, Move* end, Key key) {
    for (Move* i = end - 1; i-- > begin;) {
        const Move x = *i;
        Move* j = i;
        for (; j + 1 < end && key(j[1]) > key(x); ++j) *j = j[1];
        *j = x;
    }
}

// Sorts by the whole word, unsigned, largest first. Equal words are the
// same move, so the order is the one sorted order whatever the algorithm; a
// quiet-move list is long and far from sorted, where the library's sort
// does fewer steps than an insertion.
inline void sortDescending(Move* begin, Move* end) {
    std::sort(begin, end, [](Move a, Move b) { return a > b; });
}

// Longest checking-move list, terminator included. A side has at most 15
// pieces besides its king. Direct checks of one piece land on squares it
// shares with the enemy king's lines: a queen's four lines meet the king's
// four in at most 16 squares, a rook's or bishop's two in at most 6 (a common
// line gives at most the 6 squares between), a knight's jumps at most 8, a
// pawn at most 3. A discovered-check candidate adds its own moves: a rook at
// most 14, a bishop 13, a knight 8, a pawn 4, the king 8, a queen none. So no
// piece adds more than 20 and the king 8: 15 x 20 + 8 = 308 moves.
constexpr int MaxCheckMoves = 309;

}  // namespace movegen
