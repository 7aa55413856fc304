// SPDX-License-Identifier: GPL-3.0-or-later
// What the threads of one search share besides the tables: its limits, what
// the root searches and reports, and its stop state.
#pragma once

#include "board/types.h"
#include "movegen/movegen.h"
#include "search/limits.h"
#include "search/stop.h"

namespace search {

// The most search threads a search may have.
constexpr int MaxThreads = 512;

struct SearchControl : StopState {
    Limits limits;
    Move searchMoves[movegen::MaxMoves];
    int searchMoveCount = 0;
    int multiPV = 1;  // lines the root searches with exact scores
    // The rating a limited search plays at (strength.h), 0 = full strength.
    int limitedElo = 0;
    bool showWdl = false;  // the reports carry win-draw-loss figures
    // Tablebase options, set by the front end between searches:
    // SyzygyProbeDepth (plies), Syzygy50MoveRule, SyzygyProbeLimit (pieces).
    int tbProbeDepth = 1;
    bool tbRule50 = true;
    int tbProbeLimit = 7;
    i64 startTime = 0;  // when the search started (microseconds)
};

}  // namespace search
