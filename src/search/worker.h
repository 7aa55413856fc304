// A search thread's worker: everything one thread changes while it searches.
// It owns its copy of the position, its evaluation tables, its history and
// its view of the root; the transposition table and the search control are
// shared by every worker of a search.
#pragma once

#include <atomic>

#include "board/board.h"
#include "board/makemove.h"
#include "eval/evaluate.h"
#include "movegen/movegen.h"
#include "search/control.h"
#include "search/score.h"
#include "search/tt.h"

namespace search {

// Thrown by a worker's time check when its search is to end; the node
// searches let it through, and whoever started the worker catches it.
struct SearchStopped {};

// Longest variation kept for one line of a MultiPV search.
constexpr int MaxLineMoves = 128;

// One root move's line in a MultiPV search: its exact score at the depth it
// was last searched with an open window, and the variation it led to.
struct RootLine {
    Move move = 0;
    i32 score = 0;
    i32 depth = 0;  // half plies; 0 = no exact score yet
    i32 length = 0;
    Move moves[MaxLineMoves];
};
// tbDepth of a search without tablebase probes: deeper than any node.
constexpr i32 NoTablebaseDepth = 1 << 30;

struct Worker {
    Worker(TranspositionTable& table, SearchControl& searchControl, int workerIndex)
        : tt(table), control(searchControl), index(workerIndex) {
        history.reset();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    Position pos;
    eval::EvalTables evalTables;
    movegen::HistoryTable history;
    TranspositionTable& tt;
    SearchControl& control;
    const int index;  // 0 = the main worker, which owns the clock and the reports

    // Tablebase probes of the node searches, set for each search by
    // prepareTablebases: a node with at least tbDepth half plies to go and at
    // most tbPieces pieces probes. Without tables tbDepth is out of reach, so
    // the node searches pay one comparison for the feature.
    i32 tbDepth = NoTablebaseDepth;
    i32 tbPieces = 0;
    bool tbRule50 = true;  // Syzygy50MoveRule
    u64 tbHits = 0;        // probes that found a result, this search

    // The root: 0-terminated, bits 0-14 the move, bits 16-31 an ordering
    // value or, after a root move loop, the move's score biased by 0x8000.
    u32 rootMoves[movegen::MaxMoves];
    Move bestMove = 0;
    i32 rootScore = 0;
    i32 completedDepth = 0;  // half plies at which bestMove was last set
    i32 prevDepth = 1000;    // completedDepth of the previous search
    i32 lastIterScore = -MateScore;  // no iteration yet
    u32 easyAllowed = 0;
    u8 easyMove = 0;
    u8 scoreDropping = 0;
    u8 bestChallenged = 0;
    // MultiPV searches: one line per root move, in the order the root moves
    // were generated (found by their move).
    RootLine lines[movegen::MaxMoves];
    int lineCount = 0;
    // The keys of the game's positions before the root, as they occurred
    // (the repetition list may leave some out), for the variations' draw test.
    u64 gameKeys[board::RepKeysSize];
    int gameKeyCount = 0;

    // The node count as other threads may read it, renewed at every time check.
    std::atomic<u64> publishedNodes{0};
    // The same for tbHits.
    std::atomic<u64> publishedTbHits{0};

    bool isMain() const { return index == 0; }
    // Called every 4096 moves of White (iteration 0) and after every root
    // iteration: publishes the node count and the tablebase hits, and for the main worker applies
    // the limits and prints the progress line. Throws SearchStopped when the
    // search is to end.
    void timeCheck(int iteration);
    // What a new game forgets.
    void newGame() {
        prevDepth = 1000;
        easyAllowed = 0;
    }
    // Nodes of every worker of the search (main worker only).
    u64 totalNodes() const;
    // Tablebase hits of every worker of the search (main worker only).
    u64 totalTbHits() const;
    // Other workers of the search, for totalNodes (set by the thread pool).
    Worker* const* allWorkers = nullptr;
    int workerCount = 1;
};

// Makes a move in the search: the move counts as a node, and every 4096th
// move of White is preceded by the worker's time check. A stop (the front
// end's, the main worker's, or the deadline's) ends the search at the next
// move, however slowly the nodes come.
template <Colour Us> inline void makeInSearch(Worker& w, Move m) {
    if constexpr (Us == White)
        if (((w.pos.whiteNodes + 1) & 0xfff) == 0) w.timeCheck(0);
    if (w.control.stop.load(std::memory_order_relaxed)) [[unlikely]]
        throw SearchStopped{};
    w.pos.make<Us>(m);
}

}  // namespace search
