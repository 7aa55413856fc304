// SPDX-License-Identifier: GPL-3.0-or-later
// The search threads. Each runs on a thread of its own with an explicit
// stack, large enough for the deepest line the ply stack allows, and owns one
// worker; worker 0 is the main worker, which applies the limits and, after
// the manager's vote over every worker's result, holds the result played.
// The pool also
// holds the transposition table the workers share and the search manager,
// which does on the main worker's thread what only that thread does.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "board/board.h"
#include "platform/signal.h"
#include "platform/thread.h"
#include "search/control.h"
#include "search/manager.h"
#include "search/reporter.h"
#include "search/tt.h"
#include "search/worker.h"

namespace search {

// One thread that runs one job at a time.
class SearchThread {
public:
    using Job = void (*)(void*);
    // Throws std::bad_alloc when the thread or its stack cannot be had.
    explicit SearchThread(std::size_t stackBytes);
    ~SearchThread();
    SearchThread(const SearchThread&) = delete;
    SearchThread& operator=(const SearchThread&) = delete;

    // Starts `job(argument)` on the thread, which must be idle.
    void run(Job job, void* argument);
    // Blocks until the thread is idle.
    void wait();

private:
    static void entry(void* self);
    void loop();

    platform::Thread thread;
    std::mutex mutex;
    platform::Signal wake;
    Job job = nullptr;
    void* argument = nullptr;
    bool busy = false;
    bool quit = false;
};

// Stack of a search thread: the deepest recursion is one node per record of
// the ply stack, 1024 nodes, and no node type's frame exceeds 3.4 KB (release
// and sanitizer builds alike, measured with -fstack-usage), so 3.5 MB would
// do; four times that leaves room for the root, the reports and libraries.
constexpr std::size_t SearchStackBytes = std::size_t(16) << 20;

class ThreadPool {
public:
    ThreadPool();
    ~ThreadPool();

    // Sets the number of search threads; when not all of them can be had it
    // keeps as many as it could make (at least one) and returns that number.
    int resize(int threads);
    // (Re)allocates the transposition table for `megabytes` MiB; returns at
    // once, with the result of TranspositionTable::resize. The new memory is
    // made resident, on every search thread at once, only when something
    // waits for the tables (waitForTables, or a search that starts): a table
    // that another size replaces first, as at start-up, is never touched.
    bool resizeTable(int megabytes);
    int size() const { return int(workers.size()); }
    TranspositionTable& table() { return tt; }
    // The main worker, for tests that search on it directly.
    Worker& mainWorker() { return *workers[0]; }
    SearchManager& manager() { return searchManager; }
    // The evaluation tables a position is set up with before it is searched:
    // the main worker's, so that its search finds what the set-up left there.
    eval::EvalTables& setupTables() { return workers[0]->evalTables; }
    // After a search has ended: the move it played (0 when it had none) and
    // the nodes of every thread it ran on.
    Move playedMove() const { return workers[0]->bestMove; }
    u64 searchedNodes() const { return searchManager.totalNodes(); }
    // The moves the threads are searching now (empty between searches).
    const BusyMoves& busy() const { return busyMoves; }

    // Starts a search of `game` with the first `threads` workers (all when
    // 0) and returns at once; the manager reports to `reporter`, at the end
    // the last lines and the best move. The request and the settings are
    // copied: the search keeps its own. `game` must stay unchanged until the
    // search ends.
    void start(const Position& game, const GoRequest& go, const Settings& settings, Reporter& reporter,
               int threads = 0);
    // The front end's stop: the search ends and reports now.
    void stop() { searchControl.requestStop(); }
    // The front end's "ponderhit": the clock limits start to count now.
    void ponderHit() { searchControl.ponderHit(coarseMicros()); }
    // Whether the running search still ponders.
    bool pondering() const { return searchControl.pondering.load(); }
    // Whether the running search (a ponder, an infinite one, or one without
    // limits) ends only when it is told to: at the end of input nobody will.
    bool waitsForStop() const { return pondering() || searchControl.holdUntilStop || searchControl.limits.unlimited(); }
    // The search ends now without its last report ("quit"); returns once
    // it has ended.
    void abandon();
    // Blocks until the running search (if any) has ended and reported, and
    // a zeroing of the table under way has ended.
    void wait();
    // Blocks until the tables are ready for a search (after resizeTable or
    // newGame), making a new table resident first; returns at once while a
    // search runs. What "isready" waits for, and what every search waits for
    // before it starts.
    void waitForTables();
    bool searching() const { return running.load(); }

    // What a new game forgets in every worker: histories, evaluation caches,
    // pawn hashes, gain tables, the manager's memory of the last search; and
    // the transposition and PV tables (a used table is zeroed on every search
    // thread at once).
    void newGame();
    // Clears every worker's gain table.
    void clearGains();

private:
    static void mainJob(void* pool);
    static void helperJob(void* worker);
    static void deadlineJob(void* control);
    static void zeroJob(void* part);
    void searchMain();
    // Marks the transposition table to be zeroed before the next search
    // (waitForTables does it).
    void zeroTable() { zeroPending = true; }
    // Zeroes the table on every search thread at once, in the background;
    // finishZeroing waits for it.
    void startZeroing();
    void finishZeroing();
    // Cuts short a zeroing still under way or due (for a new size or new
    // threads); returns whether one was, so that the caller marks it again.
    bool stopZeroing();

    // One thread's share of zeroing the table: `count` of the table's
    // `of` chunks, from `first` on.
    struct ZeroPart {
        ThreadPool* pool;
        int first, count, of;
    };

    TranspositionTable tt;
    BusyMoves busyMoves;
    SearchControl searchControl;
    SearchManager searchManager{searchControl};
    std::vector<std::unique_ptr<Worker>> workers;
    std::vector<Worker*> workerList;
    std::vector<std::unique_ptr<SearchThread>> threads;
    // Ends a timed search at its hard limit, however few nodes the search
    // threads manage (and so however rarely they check the clock).
    std::unique_ptr<SearchThread> deadline;
    std::vector<ZeroPart> zeroParts;
    bool zeroing = false;      // zero jobs are out (set and read by the thread that owns the pool)
    bool zeroPending = false;  // the table is to be zeroed before a search (likewise)
    std::atomic<bool> cancelZeroing{false};
    std::atomic<bool> running{false};
    const Position* game = nullptr;
    int activeThreads = 1;
    // Set by abandon: the search that runs ends without its last report.
    std::atomic<bool> silent{false};
    // The generator of the choices of limited strength, seeded by the clock.
    u64 random = 0;
};

}  // namespace search
