// SPDX-License-Identifier: GPL-3.0-or-later
// What one search is asked to do and how it reports: the limits the go
// command sets (from the clock, or fixed), the reporting interface the
// protocol implements, and the state the search threads share while they
// run (the stop flag, pondering, the clock).
#pragma once

#include <atomic>
#include <mutex>

#include "board/types.h"
#include "movegen/movegen.h"
#include "platform/signal.h"

namespace search {

// Times in microseconds; NoLimit stands for none.
constexpr i64 NoLimit = 0x0fffffffffffffffLL;

// A go line as the front end sent it (times in milliseconds, 0 = absent).
struct GoRequest {
    i64 depth = 0;     // iterations; 0 = none
    i64 moveTime = 0;  // fixed time per move
    bool haveTime[2] = {false, false};  // wtime, btime given
    i64 time[2] = {0, 0};               // by colour
    i64 increment[2] = {0, 0};
    i64 movesToGo = 0;
    i64 nodes = 0;
    i64 mate = 0;  // moves
    bool ponder = false;
    // From the options rather than the go line: the number of best lines
    // to search and report, and the milliseconds held back from every
    // clock-based limit for the delays of the front end and the connection.
    int multiPV = 1;
    i64 moveOverhead = 0;
    // "searchmoves": the root is restricted to these (none = all).
    Move searchMoves[movegen::MaxMoves];
    int searchMoveCount = 0;
    // UCI_LimitStrength with UCI_Elo: the rating to play at, 0 = full strength.
    int limitedElo = 0;
    // UCI_ShowWDL: the reports give win-draw-loss figures.
    bool showWdl = false;
};

// The limits of one search, in the units the time check uses.
struct Limits {
    i64 depth = 255;  // iterations
    i64 hard = NoLimit;
    i64 normal = NoLimit;
    i64 soft = NoLimit;
    i64 easy = NoLimit;
    i64 nodes = 0;  // 0 = none
    i64 mate = 0;   // moves; 0 = none
    bool untimed = true;  // no clock time for the side to move
    bool ponder = false;

    // True when nothing but a "stop" would end the search.
    bool unlimited() const { return untimed && hard == NoLimit && depth == 255 && !nodes && !mate; }
};

// Turns the request into limits for the side to move: the hard limit keeps
// the clock safe whatever it says, the normal, soft and easy limits share the
// time over the moves to come. The move overhead is taken off each clock
// limit (none goes below 0); a fixed move time keeps its meaning, and
// beside a clock the search ends by it or the clock's hard limit, whichever
// comes first. With
// several search threads the limits checked between iterations lie later
// (ThreadedLimitPercent), never past the hard limit.
Limits limitsFor(const GoRequest& go, Colour sideToMove, int threads = 1);

// With several threads the main worker's iterations end sooner, so it passes
// the limits it checks between iterations by less and would spend less of
// its clock than one thread does: those limits are this share (per cent) of
// one thread's.
constexpr int ThreadedLimitPercent = 115;

// What a reported score is: the score itself, or only a bound on it (the
// search failed high or low at a window's end).
enum class Bound : u8 { Exact, Lower, Upper };

// One line of the principal variation as the search reports it.
struct PvReport {
    i64 elapsed;  // microseconds since the search started
    u64 nodes;    // over every thread
    int score;    // side to move's view
    int depth;    // plies
    int selectiveDepth;
    const Move* moves;  // the variation, `length` moves
    int length;
    int line = 0;  // 1.. for the lines of a MultiPV search, 0 for the single line of a normal one
    u64 tbHits = 0;  // tablebase probes that found a result, over every thread
    // Win, draw and loss in per mille (UCI_ShowWDL), when hasWdl.
    bool hasWdl = false;
    int win = 0, draw = 0, loss = 0;
    Bound bound = Bound::Exact;
};

// How a search tells the world what it does; the protocol prints it. Every
// call comes from the main search thread.
class Reporter {
public:
    virtual ~Reporter() = default;
    virtual void depthStarted(int plies) = 0;
    virtual void currentMove(Move move, int number) = 0;
    virtual void principalVariation(const PvReport& report) = 0;
    // About once a second; hashfull is in per mille of the table.
    virtual void progress(i64 elapsed, u64 nodes, int hashfull, u64 tbHits) = 0;
};

// The reporter of a search nobody watches (the bench).
class SilentReporter : public Reporter {
public:
    void depthStarted(int) override {}
    void currentMove(Move, int) override {}
    void principalVariation(const PvReport&) override {}
    void progress(i64, u64, int, u64) override {}
};

// The most search threads a search may have.
constexpr int MaxThreads = 512;

// The deepest root iteration, in half plies.
constexpr int MaxSearchDepth = 250;

// What the threads of one search share besides the tables.
struct SearchControl {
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

    // Set by whoever ends the search: the front end's "stop", the main
    // search thread when it is done (to end the helpers), the end of input.
    std::atomic<bool> stop{false};
    // Set only by requestStop: the front end wants the result now.
    std::atomic<bool> stopRequested{false};
    // While set, no time limit applies; "ponderhit" clears it and moves
    // limitStart, from which the clock limits count.
    std::atomic<bool> pondering{false};
    std::atomic<i64> limitStart{0};

    // Ends pondering or the whole search, and wakes a finished ponder
    // search that waits for either.
    void ponderHit(i64 now);
    void requestStop();
    // The main search thread is done: stops the helpers and the deadline.
    void endSearch();
    // Run on a thread of its own for a search with a hard limit: sets stop
    // once the hard limit has passed (counted from limitStart, never while
    // pondering), or returns when the search stops first. The search threads
    // check stop at every move they make, so a search ends on time even when
    // its node rate collapses.
    void watchDeadline();
    // Blocks while the search is pondering and not stopped.
    void waitWhilePondering();

private:
    std::mutex mutex;
    platform::Signal wake;
};

// Monotonic wall time in microseconds.
i64 nowMicros();

}  // namespace search
