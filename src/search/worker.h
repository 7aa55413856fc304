// SPDX-License-Identifier: GPL-3.0-or-later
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
#include "search/busy.h"
#include "search/control.h"
#include "search/reporter.h"
#include "search/score.h"
#include "search/tt.h"

namespace search {

// Thrown by a worker's time check when its search is to end; the node
// searches let it through, and whoever started the worker catches it.
struct SearchStopped {};

class SearchManager;

// Longest variation kept for one line of a MultiPV search.
constexpr int MaxLineMoves = 128;

// A worker's result at the root as another thread reads it while the
// worker may still be searching: the move, its score and the depth (half
// plies) it was found at, packed into one word so that a single load sees
// all three from the same moment. The word of no result is 0.
struct PublishedResult {
    Move move = 0;  // bits 0-14 of a Move; 0 = none
    int score = 0;
    int depth = 0;
    bool exists() const { return move != 0; }
    // The move in bits 0-15, the depth in 16-31, the score in 32-63.
    constexpr u64 encode() const { return u64(u16(storedMove(move))) | u64(u16(depth)) << 16 | u64(u32(score)) << 32; }
    static constexpr PublishedResult decode(u64 word) {
        return {Move(word & 0xffff), i32(u32(word >> 32)), int((word >> 16) & 0xffff)};
    }
};

// Where a worker publishes a PublishedResult: one atomic word, written by
// the worker's own thread and read by any (relaxed: each word is whole, and
// nothing else is ordered by it).
class PublishedWord {
public:
    void store(const PublishedResult& result) { word.store(result.encode(), std::memory_order_relaxed); }
    PublishedResult load() const { return PublishedResult::decode(word.load(std::memory_order_relaxed)); }
    void clear() { word.store(0, std::memory_order_relaxed); }

private:
    std::atomic<u64> word{0};
};

// One legal move of the root, as the root loops of both the single-line and
// the MultiPV search keep it. The list is sorted by `score` after every pass
// over the root, so that the next pass searches the best moves first.
struct RootMove {
    Move move = 0;  // bits 0-14
    // The last pass's result: exact, or for a move that failed low the
    // window's lower end (single line) or the bar it failed against
    // (MultiPV); NoScore while the pass has not reached it (it sorts last).
    i32 score = NoScore;
    // The score at the end of the previous iteration.
    i32 previousScore = NoScore;
    // The move's place in the search's first ordering; MultiPV lines of equal
    // depth and score are listed in that order.
    i32 order = 0;
    // MultiPV: the last exact score, the depth (half plies) it was found at,
    // 0 while there is none, and the variation it led to.
    i32 depth = 0;
    i32 exactScore = 0;
    i32 pvLength = 0;
    Move pv[MaxLineMoves];
};

// What the tables say about the root of a search, side to move's view (with
// Syzygy50MoveRule a cursed win or blessed loss is a draw); None when the
// root was not probed.
enum class RootVerdict : i8 { None, Loss, Draw, Win };

// tbDepth of a search without tablebase probes: deeper than any node.
constexpr i32 NoTablebaseDepth = 1 << 30;

struct Worker {
    Worker(TranspositionTable& table, SearchControl& searchControl, int workerIndex,
           SearchManager* searchManager = nullptr)
        : tt(table), control(searchControl), index(workerIndex), manager(searchManager) {
        history.reset();
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    Position pos;
    eval::EvalTables evalTables;
    movegen::HistoryTable history;
    TranspositionTable& tt;
    SearchControl& control;
    const int index;  // 0 = the main worker

    // Tablebase probes of the node searches, set for each search by
    // prepareTablebases: a node with at least tbDepth half plies to go and at
    // most tbPieces pieces probes. Without tables tbDepth is out of reach, so
    // the node searches pay one comparison for the feature.
    i32 tbDepth = NoTablebaseDepth;
    i32 tbPieces = 0;
    u64 tbHits = 0;  // probes that found a result, this search
    // The root's verdict and its distance to zeroing in plies, set by
    // prepareTablebases on the main worker; every reported score carries it.
    RootVerdict tbVerdict = RootVerdict::None;
    i32 tbVerdictDtz = 0;

    // The legal root moves (only those "go searchmoves" allows), and the
    // result: the best move, its score and the depth it was found at.
    RootMove rootMoves[movegen::MaxMoves];
    int rootMoveCount = 0;
    Move bestMove = 0;
    i32 rootScore = 0;
    i32 completedDepth = 0;  // half plies at which bestMove was last set
    // The root move a search of limited strength chose to play (strength.h),
    // or none: then the best move is played.
    const RootMove* playedLine = nullptr;
    // The keys of the game's positions before the root, as they occurred
    // (the repetition list may leave some out), for the variations' draw test.
    u64 gameKeys[board::RepKeysSize];
    int gameKeyCount = 0;

    // bestMove, rootScore and completedDepth as they stand, as the main
    // worker's time rule reads them while this worker may still be
    // searching; renewed whenever they change.
    PublishedWord publishedResult;
    void publishResult() { publishedResult.store({bestMove, rootScore, completedDepth}); }

    // The worker's last exact result at the root: the best move, its exact
    // score, the depth (half plies) it was found at, and the variation it
    // was found with, walked from the PV table at that moment. The vote
    // counts these alone (never a window's end), and the last line prints
    // one as it was found, so that its score, depth and variation belong
    // together. The main worker reads a helper's while the helper may still
    // be searching: the word alone is always whole; the variation is read
    // under a version count that is odd while the owner writes.
    PublishedWord exactResult;
    std::atomic<u32> exactVersion{0};
    std::atomic<i32> exactLength{0};
    std::atomic<Move> exactMoves[MaxVariation];
    // Called by the worker's own thread only.
    void publishExact(Move move, int score, int depth, const Move* line, int length) {
        const u32 v = exactVersion.load(std::memory_order_relaxed);
        exactVersion.store(v + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        for (int i = 0; i < length; ++i) exactMoves[i].store(line[i], std::memory_order_relaxed);
        exactLength.store(length, std::memory_order_relaxed);
        exactResult.store({move, score, depth});
        exactVersion.store(v + 2, std::memory_order_release);
    }
    // The last exact result with its variation (`line` holds MaxVariation
    // moves); false when there is none, or the owner was writing it.
    bool readExact(PublishedResult& result, Move* line, int& length) const {
        const u32 before = exactVersion.load(std::memory_order_acquire);
        if (before & 1) return false;
        result = exactResult.load();
        length = exactLength.load(std::memory_order_relaxed);
        if (length < 0 || length > MaxVariation) length = 0;
        for (int i = 0; i < length; ++i) line[i] = exactMoves[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        return result.exists() && exactVersion.load(std::memory_order_relaxed) == before;
    }
    void clearExact() {
        exactResult.clear();
        exactLength.store(0, std::memory_order_relaxed);
    }

    // The node count as other threads may read it, renewed at every time check.
    std::atomic<u64> publishedNodes{0};
    // The same for tbHits.
    std::atomic<u64> publishedTbHits{0};

    // Set on the main worker only: what it does for the whole search.
    SearchManager* const manager;
    // The moves the search threads are searching now, shared while more than
    // one thread searches; null for a search on one thread.
    BusyMoves* busy = nullptr;

    bool isMain() const { return manager != nullptr; }
    // Plies from the root (record 1) to the current node: where a node's
    // table stores and probes read their mate and tablebase distances from.
    int ply() const { return pos.plyIndex() - 1; }
    // Called every 4096 moves of White (iteration 0) and after every root
    // iteration: publishes the node count and the tablebase hits, and hands
    // the main worker's check to the manager. Throws SearchStopped when the
    // search is to end.
    void timeCheck(int iteration);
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
