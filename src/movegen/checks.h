// SPDX-License-Identifier: GPL-3.0-or-later
// Extra move lists for the quiescence searches and the short picker
// sequences: moves that give check, and quiet moves whose recorded positional
// gain reaches a threshold.
#pragma once

#include <cassert>
#include <cstdint>

#include "board/board.h"
#include "movegen/gain.h"
#include "movegen/movegen.h"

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
// equal keys: an insertion sort. An empty range may start at a null pointer.
template <typename Key> inline void sortDescendingBy(Move* begin, Move* end, Key key) {
    const long n = end - begin;
    for (long i = 1; i < n; ++i) {
        const Move x = begin[i];
        Move* j = begin + i;
        for (; j > begin && key(j[-1]) < key(x); --j) *j = j[-1];
        *j = x;
    }
}

// Sorts by the whole word, unsigned, largest first. The words must be
// distinct: every list sorted here holds each move once. A short list is
// sorted by insertion. A longer one (a quiet-move list holds about thirty)
// is sorted by rank: each word goes to the place given by the number of
// larger words. That makes n * n comparisons instead of about n * n / 4, but
// without a branch that depends on the words, so the processor never guesses
// wrong, and the compiler runs several at once: on the lists the search sorts
// it takes less time than an insertion or the library's sort, whose branches
// mispredict.
inline void sortDescending(Move* begin, Move* end) {
    constexpr long InsertionLength = 12;
    const long n = end - begin;
    if (n <= InsertionLength) {
        sortDescendingBy(begin, end, [](Move word) { return word; });
        return;
    }
    // The words with the sign bit flipped compare as signed numbers in the
    // order of the words, which the processor's vector instructions can do;
    // the copy is padded to whole groups of four with the least number.
    assert(n <= MaxMoves);
    i32 biased[MaxMoves + 3];
    const long padded = (n + 3) & ~3L;
    for (long i = 0; i < n; ++i) biased[i] = i32(begin[i] ^ 0x80000000u);
    for (long i = n; i < padded; ++i) biased[i] = INT32_MIN;
    for (long i = 0; i < n; ++i) {
        const i32 x = biased[i];
        i32 rank = 0;
        for (long j = 0; j < padded; ++j) rank += biased[j] > x;
        begin[rank] = u32(x) ^ 0x80000000u;
    }
    // Two equal words would take one place and leave another unwritten.
    for (long i = 1; i < n; ++i) assert(begin[i - 1] > begin[i]);
}

// The largest word of the 0-terminated list from `cur` on, swapped to `cur`:
// a selection with conditional moves, not branches, since which word is
// larger is as good as random to the processor's guesses.
inline Move swapLargestToFront(Move* cur) {
    Move* best = cur;
    Move largest = *cur;
    for (Move* p = cur + 1; *p; ++p) {
        const bool larger = *p > largest;
        largest = larger ? *p : largest;
        best = larger ? p : best;
    }
    *best = *cur;
    *cur = largest;
    return largest;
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
