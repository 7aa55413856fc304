// SPDX-License-Identifier: GPL-3.0-or-later
// Leaf counts of the legal move tree, the standard check of move generation.
#pragma once

#include <atomic>

#include "board/board.h"

namespace movegen {

// Leaves of the legal move tree of the current position at `depth` >= 1.
// Once `stop` (when given) is set, the count ends soon with a part of the
// total.
u64 perft(Position& pos, int depth, const std::atomic<bool>* stop = nullptr);

// The legal root moves in generation order with their leaf counts at `depth`;
// returns how many there are. `moves` and `counts` need MaxMoves entries.
// The counts are partial when `stop` was set before they were done.
int perftDivide(Position& pos, int depth, Move* moves, u64* counts, const std::atomic<bool>* stop = nullptr);

// Legal moves of the current position, 0-terminated; returns their number.
// Computes the attack facts of the current record.
int legalMoves(Position& pos, Move* out);

}  // namespace movegen
