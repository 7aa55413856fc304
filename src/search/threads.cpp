// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/threads.h"

#include <new>

#include "movegen/perft.h"
#include "search/root.h"
#include "search/settings.h"
#include "search/strength.h"
#include "search/tablebase.h"

namespace search {

SearchThread::SearchThread(std::size_t stackBytes) {
    if (!thread.start(&SearchThread::entry, this, stackBytes)) throw std::bad_alloc();
}

SearchThread::~SearchThread() {
    {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return !busy; });
        quit = true;
        wake.notifyAll();
    }
    thread.join();
}

void SearchThread::entry(void* self) { static_cast<SearchThread*>(self)->loop(); }

void SearchThread::loop() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return busy || quit; });
        if (!busy) return;
        const Job current = job;
        void* const currentArgument = argument;
        lock.unlock();
        current(currentArgument);
        lock.lock();
        busy = false;
        wake.notifyAll();
    }
}

void SearchThread::run(Job newJob, void* newArgument) {
    std::lock_guard<std::mutex> lock(mutex);
    job = newJob;
    argument = newArgument;
    busy = true;
    wake.notifyAll();
}

void SearchThread::wait() {
    std::unique_lock<std::mutex> lock(mutex);
    wake.wait(lock, [this] { return !busy; });
}

// The deadline thread only waits on a condition variable.
constexpr std::size_t DeadlineStackBytes = std::size_t(256) << 10;

ThreadPool::ThreadPool()
    : deadline(std::make_unique<SearchThread>(DeadlineStackBytes)),
      random(u64(coarseMicros()) * 0x9e3779b97f4a7c15ULL | 1) {
    resize(1);
}

ThreadPool::~ThreadPool() {
    wait();
    threads.clear();
}

bool ThreadPool::resizeTable(int megabytes) {
    stopZeroing();
    wait();
    const bool whole = tt.resize(megabytes);
    zeroTable();
    return whole;
}

void ThreadPool::startZeroing() {
    zeroPending = false;
    // Chunks of about 2 MiB, so that a zeroing can be cut short at once.
    const int parts = size();
    const u64 perThread = tt.sizeInBytes() / u64(parts) >> 21;
    const int chunks = perThread > 1 ? int(perThread < 4096 ? perThread : 4096) : 1;
    zeroParts.assign(std::size_t(parts), ZeroPart{this, 0, chunks, parts * chunks});
    cancelZeroing.store(false);
    for (int i = 0; i < parts; ++i) {
        zeroParts[std::size_t(i)].first = i * chunks;
        threads[std::size_t(i)]->run(&ThreadPool::zeroJob, &zeroParts[std::size_t(i)]);
    }
    zeroing = true;
}

bool ThreadPool::stopZeroing() {
    if (zeroPending) {
        zeroPending = false;
        return true;
    }
    if (!zeroing) return false;
    cancelZeroing.store(true);
    finishZeroing();
    return true;
}

void ThreadPool::zeroJob(void* part) {
    const ZeroPart& p = *static_cast<ZeroPart*>(part);
    for (int i = p.first; i < p.first + p.count && !p.pool->cancelZeroing.load(std::memory_order_relaxed); ++i)
        p.pool->tt.zeroPart(i, p.of);
}

int ThreadPool::resize(int count) {
    const bool wasZeroing = stopZeroing();
    wait();
    if (count < 1) count = 1;
    if (count != size()) {
        threads.clear();
        workers.clear();
        for (int i = 0; i < count; ++i) {
            try {
                auto worker = std::make_unique<Worker>(tt, searchControl, i, i == 0 ? &searchManager : nullptr);
                auto thread = std::make_unique<SearchThread>(SearchStackBytes);
                workers.push_back(std::move(worker));
                threads.push_back(std::move(thread));
            } catch (const std::bad_alloc&) {
                // The main worker has no alternative: without it there is no search.
                if (i == 0) throw;
                break;
            }
        }
        workerList.clear();
        for (auto& w : workers) workerList.push_back(w.get());
        searchManager.attach(workerList.data());
    }
    // The table is still to be made ready, now over every thread.
    if (wasZeroing) zeroTable();
    return size();
}

void ThreadPool::start(const Position& position, const GoRequest& go, const Settings& settings, Reporter& reporter,
                       int count) {
    wait();
    waitForTables();
    SearchControl& c = searchControl;
    activeThreads = count > 0 && count < size() ? count : size();
    c.settings = settings;
    c.limits = limitsFor(go, settings.moveOverheadMs, position.whiteToMove ? White : Black, activeThreads);
    c.searchMoveCount = go.searchMoveCount;
    c.multiPV = settings.multiPV > 1 ? settings.multiPV : 1;
    for (int i = 0; i < go.searchMoveCount; ++i) c.searchMoves[i] = go.searchMoves[i];
    limitStrength(c, settings.limitedElo());
    c.startTime = coarseMicros();
    c.reset(c.startTime, go.ponder, go.infinite);
    game = &position;
    silent.store(false);
    searchManager.begin(reporter, activeThreads);
    tt.advanceAge();
    running.store(true);
    if (c.limits.hard != NoLimit) deadline->run(&ThreadPool::deadlineJob, &c);
    threads[0]->run(&ThreadPool::mainJob, this);
}

void ThreadPool::abandon() {
    silent.store(true);
    stop();
    wait();
}

void ThreadPool::waitForTables() {
    if (zeroPending && !running.load()) startZeroing();
    finishZeroing();
}

void ThreadPool::finishZeroing() {
    if (!zeroing) return;
    for (auto& t : threads) t->wait();
    zeroing = false;
}

void ThreadPool::wait() {
    finishZeroing();
    if (!threads.empty()) threads[0]->wait();
}

void ThreadPool::mainJob(void* pool) { static_cast<ThreadPool*>(pool)->searchMain(); }

void ThreadPool::deadlineJob(void* control) {
    SearchControl& c = *static_cast<SearchControl*>(control);
    c.watchDeadline(c.limits.hard);
}

void ThreadPool::helperJob(void* worker) {
    Worker& w = *static_cast<Worker*>(worker);
    try {
        rootSearch(w);
    } catch (const SearchStopped&) {
    }
    w.publishedNodes.store(w.pos.nodeCount());
    w.publishedTbHits.store(w.tbHits);
}

namespace {

Move firstAllowedMove(Position& pos, const SearchControl& c) {
    Move legal[movegen::MaxMoves];
    const int n = movegen::legalMoves(pos, legal);
    for (int i = 0; i < n; ++i)
        if (c.allows(legal[i])) return storedMove(legal[i]);
    return n > 0 ? storedMove(legal[0]) : 0;
}

}  // namespace

void ThreadPool::searchMain() {
    SearchControl& c = searchControl;
    Worker& main = *workers[0];
    for (int i = 0; i < activeThreads; ++i) {
        prepareRoot(*workers[i], *game, c.limits.untimed);
        workers[i]->busy = activeThreads > 1 ? &busyMoves : nullptr;
    }
    // The root probe runs here, once, before any helper reads the root moves.
    prepareTablebases(workerList.data(), activeThreads);
    for (int i = 1; i < activeThreads; ++i) threads[i]->run(&ThreadPool::helperJob, workers[i].get());
    try {
        rootSearch(main);
    } catch (const SearchStopped&) {
    }
    // The helpers (and the deadline) end with the main worker. The result
    // does not wait for them: the vote reads what each has published, and
    // the report walks the main worker's position, so "bestmove" is out
    // however slowly a busy machine lets the helpers see the stop.
    c.endSearch();
    // A ponder search that ended by itself (a depth, node or mate limit, or
    // nothing left to search) still waits for "ponderhit" or "stop", and an
    // infinite one for "stop", as UCI asks.
    c.waitForFrontEnd();
    searchManager.end();
    // Back to the root by unmaking the moves of the line the stop interrupted.
    Position& pos = main.pos;
    while (pos.curPly > &pos.plyStack[1]) {
        if (pos.curPly->move) pos.unmakeMove(pos.curPly->move);
        else pos.unmakeNull();
    }
    searchManager.chooseResult();
    // A search of limited strength plays the line its level picks.
    choosePlayedLine(main, random);
    // A stop before the first move was scored must still name a legal move,
    // one of those "go searchmoves" allows: the first of the root's order, or
    // when the root was stopped before it had one, the first legal move the
    // list allows (any, when it allows none).
    // Without a legal move the result is the game's: mated or stalemated.
    if (!main.bestMove) main.bestMove = main.rootMoveCount > 0 ? main.rootMoves[0].move : firstAllowedMove(pos, c);
    if (!main.bestMove) {
        const bool inCheck =
            (pos.whiteToMove ? board::checkersOf<White>(*pos.curPly) : board::checkersOf<Black>(*pos.curPly)) != 0;
        main.rootScore = inCheck ? -MateScore : 0;
        main.completedDepth = 0;
    }
    main.publishedNodes.store(pos.nodeCount());
    main.publishedTbHits.store(main.tbHits);
    // The search counts as ended from here on, so that a command the front
    // end sends as soon as it reads "bestmove" is served; whoever touches
    // the workers or the table waits for this job first, and so for the
    // helpers and the deadline, which it waits for after the report.
    running.store(false);
    if (!silent.load()) searchManager.reportResult();
    for (int i = 1; i < activeThreads; ++i) threads[i]->wait();
    deadline->wait();
}

void ThreadPool::newGame() {
    wait();
    if (tt.used()) {
        // Zeroed on every thread at once; a new game is short enough to wait for.
        tt.beginClear();
        startZeroing();
        finishZeroing();
    }
    for (auto& w : workers) {
        w->history.reset();
        w->evalTables.clearCache();
        w->evalTables.pawns.clear();
        w->evalTables.gains.clear();
    }
    searchManager.newGame();
}

void ThreadPool::clearGains() {
    for (auto& w : workers) w->evalTables.gains.clear();
}

}  // namespace search
