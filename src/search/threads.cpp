#include "search/threads.h"

#include <new>

#include "movegen/perft.h"
#include "search/root.h"
#include "search/tablebase.h"

namespace search {

SearchThread::SearchThread(std::size_t stackBytes) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) throw std::bad_alloc();
    const bool ok = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                    pthread_create(&handle, &attributes, &SearchThread::entry, this) == 0;
    pthread_attr_destroy(&attributes);
    if (!ok) throw std::bad_alloc();
}

SearchThread::~SearchThread() {
    {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return !busy; });
        quit = true;
        wake.notify_all();
    }
    pthread_join(handle, nullptr);
}

void* SearchThread::entry(void* self) {
    static_cast<SearchThread*>(self)->loop();
    return nullptr;
}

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
        wake.notify_all();
    }
}

void SearchThread::run(Job newJob, void* newArgument) {
    std::lock_guard<std::mutex> lock(mutex);
    job = newJob;
    argument = newArgument;
    busy = true;
    wake.notify_all();
}

void SearchThread::wait() {
    std::unique_lock<std::mutex> lock(mutex);
    wake.wait(lock, [this] { return !busy; });
}

ThreadPool::ThreadPool() { resize(1); }

ThreadPool::~ThreadPool() {
    wait();
    threads.clear();
}

int ThreadPool::resize(int count) {
    wait();
    if (count < 1) count = 1;
    if (count == size()) return count;
    threads.clear();
    workers.clear();
    for (int i = 0; i < count; ++i) {
        try {
            auto worker = std::make_unique<Worker>(tt, searchControl, i);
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
    return size();
}

void ThreadPool::start(const Position& position, const GoRequest& go, Reporter& reporter, Finished done,
                       void* context, int count) {
    wait();
    SearchControl& c = searchControl;
    c.limits = limitsFor(go, position.whiteToMove ? White : Black);
    c.searchMoveCount = go.searchMoveCount;
    c.multiPV = go.multiPV > 1 ? go.multiPV : 1;
    for (int i = 0; i < go.searchMoveCount; ++i) c.searchMoves[i] = go.searchMoves[i];
    c.reporter = &reporter;
    c.startTime = nowMicros();
    c.limitStart.store(c.startTime);
    c.lastInfoTime = 0;
    c.stop.store(false);
    c.stopRequested.store(false);
    c.pondering.store(go.ponder);
    game = &position;
    activeThreads = count > 0 && count < size() ? count : size();
    finished = done;
    finishedContext = context;
    for (int i = 0; i < size(); ++i) {
        workers[i]->allWorkers = workerList.data();
        workers[i]->workerCount = activeThreads;
    }
    tt.advanceAge();
    running.store(true);
    threads[0]->run(&ThreadPool::mainJob, this);
}

void ThreadPool::wait() {
    if (!threads.empty()) threads[0]->wait();
}

void ThreadPool::mainJob(void* pool) { static_cast<ThreadPool*>(pool)->searchMain(); }

void ThreadPool::helperJob(void* worker) {
    Worker& w = *static_cast<Worker*>(worker);
    try {
        rootSearch(w);
    } catch (const SearchStopped&) {
    }
    w.publishedNodes.store(w.pos.nodeCount());
    w.publishedTbHits.store(w.tbHits);
}

void ThreadPool::searchMain() {
    SearchControl& c = searchControl;
    Worker& main = *workers[0];
    for (int i = 0; i < activeThreads; ++i) prepareRoot(*workers[i], *game, c.limits.untimed);
    // The root probe runs here, once, before any helper reads the root moves.
    prepareTablebases(workerList.data(), activeThreads);
    for (int i = 1; i < activeThreads; ++i) threads[i]->run(&ThreadPool::helperJob, workers[i].get());
    try {
        rootSearch(main);
    } catch (const SearchStopped&) {
    }
    // The helpers end with the main worker.
    c.stop.store(true);
    for (int i = 1; i < activeThreads; ++i) threads[i]->wait();
    // A ponder search that ended by itself (a depth, node or mate limit, or
    // nothing left to search) still waits for "ponderhit" or "stop".
    c.waitWhilePondering();
    main.prevDepth = main.completedDepth;
    Position& pos = main.pos;
    while (pos.curPly > &pos.plyStack[1]) {
        if (pos.curPly->move) pos.unmakeMove(pos.curPly->move);
        else pos.unmakeNull();
    }
    // A stop before the first move was scored must still name a legal move.
    if (!main.bestMove) {
        Move legal[movegen::MaxMoves];
        if (movegen::legalMoves(pos, legal) > 0) main.bestMove = storedMove(legal[0]);
    }
    main.publishedNodes.store(pos.nodeCount());
    main.publishedTbHits.store(main.tbHits);
    // The search counts as ended from here on, so that a command the front
    // end sends as soon as it reads "bestmove" is served; whoever touches
    // the workers or the table waits for this job first.
    running.store(false);
    finished(main, finishedContext);
}

void ThreadPool::newGame() {
    wait();
    tt.clearIfUsed(size());
    for (auto& w : workers) {
        w->history.reset();
        w->evalTables.clearCache();
        w->evalTables.pawns.clear();
        w->evalTables.gains.clear();
        w->newGame();
    }
}

void ThreadPool::clearGains() {
    for (auto& w : workers) w->evalTables.gains.clear();
}

}  // namespace search
