// SPDX-License-Identifier: GPL-3.0-or-later
// Leaf counts of the legal move tree, the standard check of move generation.
#pragma once

#include "board/board.h"

namespace movegen {

// Leaves of the legal move tree of the current position at `depth` >= 1.
u64 perft(Position& pos, int depth);

// The legal root moves in generation order with their leaf counts at `depth`;
// returns how many there are. `moves` and `counts` need MaxMoves entries.
int perftDivide(Position& pos, int depth, Move* moves, u64* counts);

// Legal moves of the current position, 0-terminated; returns their number.
// Computes the attack facts of the current record.
int legalMoves(Position& pos, Move* out);

}  // namespace movegen
