// SPDX-License-Identifier: GPL-3.0-or-later
// How a search reports: the interface the protocol implements, and what a
// report of a principal variation carries.
#pragma once

#include "board/types.h"

namespace search {

// What a reported score is: the score itself, or only a bound on it (the
// search failed high or low at a window's end).
enum class Bound : u8 { Exact, Lower, Upper };

// Longest variation a report carries.
constexpr int MaxVariation = 250;

// One line of the principal variation as the search reports it.
struct PvReport {
    i64 elapsed;  // microseconds since the search started
    u64 nodes;    // over every thread
    int score;    // side to move's view
    int depth;    // plies
    int selectiveDepth;
    const Move* moves;  // the variation, `length` moves
    int length;
    int line = 0;    // 1.. for the lines of a MultiPV search, 0 for the single line of a normal one
    u64 tbHits = 0;  // tablebase probes that found a result, over every thread
    // Win, draw and loss in per mille (UCI_ShowWDL), when hasWdl.
    bool hasWdl = false;
    int win = 0, draw = 0, loss = 0;
    Bound bound = Bound::Exact;
};

// The progress line, about once a second.
struct ProgressReport {
    i64 elapsed;   // microseconds since the search started
    u64 nodes;     // over every thread
    int hashfull;  // per mille of the table
    u64 tbHits;    // over every thread
};

// The result of a search: the move it plays and the reply it expects (0
// when none is known).
struct BestMoveReport {
    Move move;
    Move ponder;
};

// How a search tells the world what it does; the protocol prints it. Every
// call comes from the main search thread, and the search manager makes
// every report. A search that ends with its result (not abandoned) reports
// its last lines of principal variation and then its best move.
class Reporter {
public:
    virtual ~Reporter() = default;
    virtual void depthStarted(int plies) = 0;
    virtual void currentMove(Move move, int number) = 0;
    virtual void principalVariation(const PvReport& report) = 0;
    virtual void progress(const ProgressReport& report) = 0;
    virtual void bestMove(const BestMoveReport& report) = 0;
};

// The reporter of a search nobody watches (the bench).
class SilentReporter : public Reporter {
public:
    void depthStarted(int) override {}
    void currentMove(Move, int) override {}
    void principalVariation(const PvReport&) override {}
    void progress(const ProgressReport&) override {}
    void bestMove(const BestMoveReport&) override {}
};

}  // namespace search
