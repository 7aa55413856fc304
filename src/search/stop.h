// SPDX-License-Identifier: GPL-3.0-or-later
// How a search is stopped: the flags every search thread watches, pondering
// and "ponderhit", and the deadline that ends a timed search on time.
#pragma once

#include <atomic>
#include <mutex>

#include "board/types.h"
#include "platform/signal.h"

namespace search {

// The state of a running search that the front end, the main search thread
// and the deadline thread change and every search thread reads.
struct StopState {
    // Set by whoever ends the search: the front end's "stop", the main
    // search thread when it is done (to end the helpers), the end of input.
    std::atomic<bool> stop{false};
    // Set only by requestStop: the front end wants the result now.
    std::atomic<bool> stopRequested{false};
    // While set, no time limit applies; "ponderhit" clears it and moves
    // limitStart, from which the clock limits count.
    std::atomic<bool> pondering{false};
    // "go infinite": the result waits for "stop" even once the search has
    // nothing left to search (its last depth, a mate found early).
    bool holdUntilStop = false;
    std::atomic<i64> limitStart{0};

    // A new search starts (at `now`, pondering or not, holding its result
    // until "stop" or not).
    void reset(i64 now, bool ponder, bool hold = false);
    // Ends pondering or the whole search, and wakes a finished ponder
    // search that waits for either.
    void ponderHit(i64 now);
    void requestStop();
    // The main search thread is done: stops the helpers and the deadline.
    void endSearch();
    // Run on a thread of its own for a search with a hard limit (`hard`
    // microseconds): sets stop once the hard limit has passed (counted from
    // limitStart, never while pondering), or returns when the search stops
    // first. The search threads check stop at every move they make, so a
    // search ends on time even when its node rate collapses.
    void watchDeadline(i64 hard);
    // Blocks while the search is pondering, or holds its result, and the
    // front end has not stopped it.
    void waitForFrontEnd();

private:
    std::mutex mutex;
    platform::Signal wake;
};

}  // namespace search
