// Leaf counts of the legal move tree, the standard check of move generation.
#pragma once

#include "board/types.h"

namespace movegen {

// Leaves of the legal move tree of the current position at `depth` >= 1.
u64 perft(int depth);

// The legal root moves in generation order with their leaf counts at `depth`;
// returns how many there are. `moves` and `counts` need MaxMoves entries.
int perftDivide(int depth, Move* moves, u64* counts);

// Legal moves of the current position, 0-terminated; returns their number.
// Computes the attack facts of the current record.
int legalMoves(Move* out);

}  // namespace movegen
