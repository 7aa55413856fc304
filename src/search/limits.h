// SPDX-License-Identifier: GPL-3.0-or-later
// The limits of one search: the go line as the front end sent it, and the
// limits the time check applies, from the clock or fixed.
#pragma once

#include "board/types.h"
#include "movegen/movegen.h"

namespace search {

// Times in microseconds; NoLimit stands for none.
constexpr i64 NoLimit = 0x0fffffffffffffffLL;

// A go line as the front end sent it (times in milliseconds, 0 = absent).
struct GoRequest {
    i64 depth = 0;                      // iterations; 0 = none
    i64 moveTime = 0;                   // fixed time per move
    bool haveTime[2] = {false, false};  // wtime, btime given
    i64 time[2] = {0, 0};               // by colour
    i64 increment[2] = {0, 0};
    i64 movesToGo = 0;
    i64 nodes = 0;
    i64 mate = 0;  // moves
    bool ponder = false;
    // "infinite": the result waits for "stop", however the search ends.
    bool infinite = false;
    // "searchmoves": the root is restricted to these (none = all).
    Move searchMoves[movegen::MaxMoves];
    int searchMoveCount = 0;
};

// The limits of one search, in the units the time check uses.
struct Limits {
    i64 depth = 255;  // iterations
    i64 hard = NoLimit;
    i64 normal = NoLimit;
    i64 soft = NoLimit;
    i64 easy = NoLimit;
    i64 nodes = 0;        // 0 = none
    i64 mate = 0;         // moves; 0 = none
    bool untimed = true;  // no clock time for the side to move

    // True when nothing but a "stop" would end the search.
    bool unlimited() const { return untimed && hard == NoLimit && depth == 255 && !nodes && !mate; }
};

// Turns the request into limits for the side to move: the hard limit keeps
// the clock safe whatever it says, the normal, soft and easy limits share the
// time over the moves to come. The move overhead (milliseconds) is taken off each clock
// limit (none goes below 0); a fixed move time keeps its meaning, and
// beside a clock the search ends by it or the clock's hard limit, whichever
// comes first. With
// several search threads the limits checked between iterations lie later
// (ThreadedLimitPercent, params.h), never past the hard limit.
Limits limitsFor(const GoRequest& go, i64 moveOverheadMs, Colour sideToMove, int threads = 1);

// The deepest root iteration, in half plies.
constexpr int MaxSearchDepth = 250;

// Monotonic wall time in microseconds, as the times of the limits count
// it, but only as fine as the platform's clock: whole milliseconds.
i64 coarseMicros();

}  // namespace search
