// The gain table: per piece code and move, the largest recent change of the
// positional score that such a move caused. The evaluation updates it; the
// searches and the gain-move generator read it to prune quiet moves.
#pragma once

#include <cstring>

#include "board/types.h"

namespace eval {

// Entry for piece p and move m: p * 4095 + (m & 0xfff).
constexpr int GainRow = 4095;
inline i16 maxGain[16 * GainRow];

inline i16& gainEntry(int piece, Move m) { return maxGain[piece * GainRow + int(m & 0xfff)]; }
inline void clearGain() { std::memset(maxGain, 0, sizeof maxGain); }

}  // namespace eval
