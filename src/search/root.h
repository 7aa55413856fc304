// The root of the search: the legal root moves, the easy move, iterative
// deepening with aspiration windows, and the state the time control and the
// reports read.
#pragma once

#include "board/types.h"
#include "movegen/movegen.h"

namespace search {

// Root moves, 0-terminated: bits 0-14 the move, bits 16-31 an ordering value
// or, after a root move loop, the move's score biased by 0x8000.
inline u32 rootMoves[movegen::MaxMoves];
inline u32 bestMove = 0;
inline i32 rootScore = 0;
inline i32 completedDepth = 0;       // half plies at which bestMove was last set
inline i32 prevDepth = 1000;         // completedDepth of the previous search
inline i32 lastIterScore = -30000;
inline u32 easyAllowed = 0;
inline u8 easyMove = 0;
inline u8 scoreDropping = 0;
inline u8 bestChallenged = 0;

// Moves the root is restricted to ("go searchmoves"); none = all.
inline Move restrictTo[movegen::MaxMoves];
inline int restrictCount = 0;

// Searches the current position (record 1) for side Us; leaves bestMove,
// rootScore and completedDepth. Returns after the last depth, an easy move
// or no legal move; otherwise it is left by the stop of the time check.
template <Colour Us> void rootSearch();
// One iteration over the root moves at `depth` half plies.
template <Colour Us> int rootMoveLoop(int alpha, int beta, int depth);

// What a new game forgets.
inline void resetRootState() {
    prevDepth = 1000;
    easyAllowed = 0;
}

}  // namespace search
