#include "search/manager.h"

#include "search/outcome.h"
#include "search/root.h"
#include "search/worker.h"

namespace search {

void SearchManager::begin(Reporter& searchReporter, int threads) {
    reporter = &searchReporter;
    threadCount = threads;
    lastInfoTime = 0;
    lastIterationScore = -MateScore;
    easyMove = scoreDropping = bestChallenged = false;
}

void SearchManager::end() { previousDepth = mainWorker().completedDepth; }

void SearchManager::newGame() {
    previousDepth = 1000;
    confirmAllowed = false;
}

u64 SearchManager::totalNodes() const {
    u64 total = pool[0]->pos.nodeCount();
    for (int i = 1; i < threadCount; ++i) total += pool[i]->publishedNodes.load(std::memory_order_relaxed);
    return total;
}

u64 SearchManager::totalTbHits() const {
    u64 total = pool[0]->tbHits;
    for (int i = 1; i < threadCount; ++i) total += pool[i]->publishedTbHits.load(std::memory_order_relaxed);
    return total;
}

i64 SearchManager::elapsed() const { return nowMicros() - control.startTime; }

void SearchManager::check(int iteration) {
    const Worker& main = mainWorker();
    const Limits& limits = control.limits;
    const i64 now = nowMicros();
    const i64 sinceStart = now - control.startTime;
    if (iteration == limits.depth) throw SearchStopped{};
    if (sinceStart - lastInfoTime > 1000000) {
        lastInfoTime = sinceStart;
        reporter->progress(sinceStart, totalNodes(), main.tt.hashfull(), totalTbHits());
    }
    if (limits.nodes && i64(totalNodes()) >= limits.nodes) throw SearchStopped{};
    // "go mate N": a mate in at most N moves is proven.
    if (limits.mate && iteration > 0 && main.rootScore >= mateIn(int(2 * limits.mate - 1))) throw SearchStopped{};
    if (!control.pondering.load(std::memory_order_relaxed)) {
        const i64 used = now - control.limitStart.load(std::memory_order_relaxed);
        // The hard limit protects the clock at every check.
        if (used > limits.hard) throw SearchStopped{};
        // The others end the search only between iterations from the
        // eighth on: the normal limit unless the score is dropping, the
        // easy limit for an easy move, the soft limit when nothing
        // challenged the best move and its score holds.
        if (iteration >= 8) {
            if (!scoreDropping && used >= limits.normal) throw SearchStopped{};
            if (easyMove && used >= limits.easy) throw SearchStopped{};
            if (!bestChallenged && used >= limits.soft && !scoreDropping) throw SearchStopped{};
        }
    }
    if (control.stop.load(std::memory_order_relaxed)) throw SearchStopped{};
}

int SearchManager::confirmationDepth() const {
    if (!confirmAllowed || previousDepth < 18 || control.limits.untimed) return 0;
    return previousDepth - 6;
}

void SearchManager::newBestScore(int score) {
    scoreDropping = score < lastIterationScore - 25;
    if (scoreDropping) easyMove = false;
}

void SearchManager::iterationDone(int depth) {
    const Worker& main = mainWorker();
    if (depth == 2 && control.multiPV <= 1) {
        const RootMove* moves = main.rootMoves;
        if (main.rootMoveCount < 2 || moves[0].score - moves[1].score >= 200) easyMove = true;
    }
    lastIterationScore = main.rootScore;
}

void SearchManager::reportBest(int score) const {
    Worker& main = mainWorker();
    Move line[MaxVariation];
    const int length = principalVariation(main, line, MaxVariation);
    PvReport report{elapsed(), totalNodes(), score, main.completedDepth / 2, selectiveDepth(main.pos), line, length, 0,
                    totalTbHits()};
    settleReport(main, report);
    reporter->principalVariation(report);
}

void SearchManager::reportLines() const {
    const Worker& main = mainWorker();
    const RootMove* ranked[movegen::MaxMoves];
    const int count = rankedLines(main, ranked, control.multiPV);
    const i64 sinceStart = elapsed();
    const u64 nodes = totalNodes(), tbHits = totalTbHits();
    const int seldepth = selectiveDepth(main.pos);
    for (int k = 0; k < count; ++k) {
        const RootMove& r = *ranked[k];
        PvReport report{sinceStart, nodes, r.exactScore, r.depth / 2, seldepth, r.pv, r.pvLength, k + 1, tbHits};
        settleReport(main, report);
        reporter->principalVariation(report);
    }
}

}  // namespace search
