// SPDX-License-Identifier: GPL-3.0-or-later
// King safety of the full evaluation: the attack counters filled by the piece
// terms turned into a danger penalty, the pawn shelter charged while the
// attacker keeps its queen, and a few king-related terms. Also completes the
// attack maps and checker sets with the kings' own attacks.
#pragma once

#include "board/types.h"
#include "eval/pieces.h"

namespace eval {

// Danger by number of attackers on the king zone.
inline constexpr int kingDanger[16] = {0, 1, 4, 9, 16, 25, 36, 49, 50, 50, 50, 50, 50, 50, 50, 50};

// For a king on an edge file, the neighbouring file (where an enemy rook or
// queen cuts it off); empty for the other files.
inline constexpr Bitboard edgeNeighbourFile[8] = {FileA << 1, 0, 0, 0, 0, 0, 0, FileH >> 1};

// Runs after both sides' pieces: king attacks into the attack maps, adjacent
// kings as checkers, loose pawns beside a king, rooks shut in by their own
// king, danger and shelter, the threat-count bonus, kings cut off on the edge
// file. Adds into st.acc, each term also to the sink.
template <class Sink> void evaluateKingSafety(const Position& pos, EvalState& st, Sink& sink);

}  // namespace eval
