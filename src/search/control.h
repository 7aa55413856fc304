// SPDX-License-Identifier: GPL-3.0-or-later
// What the threads of one search share besides the tables: its limits, what
// the root searches and reports, and its stop state.
#pragma once

#include "board/types.h"
#include "movegen/movegen.h"
#include "search/limits.h"
#include "search/settings.h"
#include "search/stop.h"

namespace search {

// The most search threads a search may have.
constexpr int MaxThreads = 512;

struct SearchControl : StopState {
    // The settings of the search that runs (settings.h): the pool copies
    // them in at every start, so the caller's may change at once.
    Settings settings;
    Limits limits;
    Move searchMoves[movegen::MaxMoves];
    int searchMoveCount = 0;
    // Whether the root may play `m`: any move when the list is empty, else
    // only the moves it holds ("go searchmoves", narrowed by the root probe).
    bool allows(Move m) const {
        if (searchMoveCount == 0) return true;
        for (int i = 0; i < searchMoveCount; ++i)
            if (storedMove(searchMoves[i]) == storedMove(m)) return true;
        return false;
    }
    // The lines the root searches with exact scores: MultiPV, or more for a
    // search of limited strength.
    int multiPV = 1;
    // The rating a limited search plays at (strength.h), 0 = full strength.
    int limitedElo = 0;
    i64 startTime = 0;  // when the search started (microseconds)
};

}  // namespace search
