// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/manager.h"

#include "search/outcome.h"
#include "search/params.h"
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

void SearchManager::chooseResult() {
    resultWorker = 0;
    if (control.multiPV > 1) return;
    Worker& main = mainWorker();
    struct Ballot {
        Move move;
        int score, depth, worker;
    };
    // Every worker's last exact result, the main worker's first: a window's
    // end that a worker holds as its root score while it fails high or low
    // never votes, so a bound can never pass for a mate.
    Ballot ballots[MaxThreads];
    int count = 0;
    for (int i = 0; i < threadCount && count < MaxThreads; ++i) {
        const PublishedResult r = pool[i]->exactResult.load();
        const Ballot b{r.move, r.score, r.depth, i};
        // A helper that went past "go depth" does not vote with that depth.
        if (b.move && b.depth > 0 && (i == 0 || b.depth / 2 <= control.limits.depth)) ballots[count++] = b;
    }
    // Nothing scored yet: the main worker keeps what it has (no move, or
    // one that failed high before any exact score), and the pool names the
    // move to play.
    if (count == 0) return;
    int lowest = ballots[0].score;
    for (int i = 1; i < count; ++i) lowest = ballots[i].score < lowest ? ballots[i].score : lowest;
    // A ballot's weight grows with its depth and with how far its score lies
    // above the lowest; a move's votes are the weights of its ballots.
    auto votesFor = [&](Move m) {
        i64 total = 0;
        for (int i = 0; i < count; ++i)
            if (ballots[i].move == m) total += i64(ballots[i].score - lowest + VoteFloor) * ballots[i].depth;
        return total;
    };
    int chosen = 0;
    i64 chosenVotes = votesFor(ballots[0].move);
    for (int i = 1; i < count; ++i) {
        const Ballot &b = ballots[i], &r = ballots[chosen];
        const i64 v = b.move == r.move ? chosenVotes : votesFor(b.move);
        bool better;
        // A proven mate wins outright, the shorter one first.
        if (b.score > MateBound || r.score > MateBound) better = b.score > r.score;
        else if (v != chosenVotes) better = v > chosenVotes;
        // Of the ballots for one move, the deepest, then the highest.
        else if (b.depth != r.depth) better = b.depth > r.depth;
        else better = b.score > r.score;
        if (better) {
            chosen = i;
            chosenVotes = v;
        }
    }
    main.bestMove = ballots[chosen].move;
    main.rootScore = ballots[chosen].score;
    main.completedDepth = ballots[chosen].depth;
    resultWorker = ballots[chosen].worker;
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

i64 SearchManager::elapsed() const { return coarseMicros() - control.startTime; }

void SearchManager::check(int iteration) {
    const Worker& main = mainWorker();
    const Limits& limits = control.limits;
    const i64 now = coarseMicros();
    const i64 sinceStart = now - control.startTime;
    if (iteration == limits.depth) throw SearchStopped{};
    if (sinceStart - lastInfoTime > ProgressInterval) {
        lastInfoTime = sinceStart;
        reporter->progress(ProgressReport{sinceStart, totalNodes(), main.tt.hashfull(), totalTbHits()});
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
        // challenged the best move, its score holds and the helpers that
        // searched as deep as the main worker have the same move.
        if (iteration >= TimeRulesMinIteration) {
            if (!scoreDropping && used >= limits.normal) throw SearchStopped{};
            if (easyMove && used >= limits.easy) throw SearchStopped{};
            if (!bestChallenged && used >= limits.soft && !scoreDropping && helpersAgree()) throw SearchStopped{};
        }
    }
    if (control.stop.load(std::memory_order_relaxed)) throw SearchStopped{};
}

bool SearchManager::helpersAgree() const {
    const Worker& main = mainWorker();
    for (int i = 1; i < threadCount; ++i) {
        const PublishedResult r = pool[i]->publishedResult.load();
        if (r.move && r.depth >= main.completedDepth && r.move != storedMove(main.bestMove)) return false;
    }
    return true;
}

int SearchManager::confirmationDepth() const {
    if (!confirmAllowed || previousDepth < ConfirmMinDepth || control.limits.untimed) return 0;
    return previousDepth - ConfirmDepthCut;
}

void SearchManager::newBestScore(int score) {
    scoreDropping = score < lastIterationScore - ScoreDropMargin;
    if (scoreDropping) easyMove = false;
}

void SearchManager::iterationDone(int depth) {
    const Worker& main = mainWorker();
    if (depth == 2 && control.multiPV <= 1) {
        const RootMove* moves = main.rootMoves;
        auto word = [](const RootMove& r) { return u64(u16(r.score + 0x8000)) << 16 | storedMove(r.move); };
        if (main.rootMoveCount < 2 || word(moves[0]) >= word(moves[1]) + EasyMoveLead) easyMove = true;
    }
    lastIterationScore = main.rootScore;
}

void SearchManager::reportBest(int score, Bound bound, const Move* line, int length) const {
    const Worker& main = mainWorker();
    if (bound != Bound::Exact) score = boundInRange(score, bound == Bound::Lower);
    report({.elapsed = elapsed(),
            .nodes = totalNodes(),
            .score = score,
            .depth = main.completedDepth / 2,
            .selectiveDepth = selectiveDepth(main.pos),
            .moves = line,
            .length = length,
            .tbHits = totalTbHits(),
            .bound = bound});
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
        report({.elapsed = sinceStart,
                .nodes = nodes,
                .score = r.exactScore,
                .depth = r.depth / 2,
                .selectiveDepth = seldepth,
                .moves = r.pv,
                .length = r.pvLength,
                .line = k + 1,
                .tbHits = tbHits});
    }
}

void SearchManager::report(PvReport line) const {
    settleReport(mainWorker(), line);
    reporter->principalVariation(line);
}

void SearchManager::reportResult() {
    Worker& main = mainWorker();
    const i64 sinceStart = elapsed();
    const u64 nodes = totalNodes(), tbHits = totalTbHits();
    const int seldepth = selectiveDepth(main.pos);
    Move line[MaxVariation];
    const Move* best = line;
    int bestLength = 0;
    const RootMove* ranked[movegen::MaxMoves];
    const int lineCount = control.multiPV > 1 ? rankedLines(main, ranked, control.multiPV) : 0;
    if (const RootMove* played = main.playedLine) {
        // Limited strength: the line of the move played, the one it was chosen by.
        report({.elapsed = sinceStart,
                .nodes = nodes,
                .score = played->exactScore,
                .depth = played->depth / 2,
                .selectiveDepth = seldepth,
                .moves = played->pv,
                .length = played->pvLength,
                .tbHits = tbHits});
        best = played->pv;
        bestLength = played->pvLength;
    } else if (lineCount > 0) {
        for (int k = 0; k < lineCount; ++k)
            report({.elapsed = sinceStart,
                    .nodes = nodes,
                    .score = ranked[k]->exactScore,
                    .depth = ranked[k]->depth / 2,
                    .selectiveDepth = seldepth,
                    .moves = ranked[k]->pv,
                    .length = ranked[k]->pvLength,
                    .line = k + 1,
                    .tbHits = tbHits});
        best = ranked[0]->pv;
        bestLength = ranked[0]->pvLength;
    } else if (!main.bestMove) {
        // No legal move: the score is the game's result, the variation empty.
        report({.elapsed = sinceStart,
                .nodes = nodes,
                .score = main.rootScore,
                .depth = 0,
                .selectiveDepth = seldepth,
                .moves = line,
                .length = 0,
                .tbHits = tbHits});
    } else {
        // The exact result the move played came from, with its variation as
        // it was found: score, depth and variation of one search of the move.
        // A helper writing a new one this instant leaves its word (read
        // whole) with a variation walked anew. A search stopped before any
        // move had a score has no line: any score it gave would be made up.
        PublishedResult exact;
        bool whole = false;
        for (int attempt = 0; attempt < 4 && !whole; ++attempt)
            whole = pool[resultWorker]->readExact(exact, line, bestLength);
        if (!whole) {
            exact = pool[resultWorker]->exactResult.load();
            bestLength = exact.exists() ? principalVariation(main, line, MaxVariation) : 0;
        }
        if (exact.exists() && bestLength > 0 && line[0] == main.bestMove) {
            report({.elapsed = sinceStart,
                    .nodes = nodes,
                    .score = exact.score,
                    .depth = exact.depth / 2,
                    .selectiveDepth = seldepth,
                    .moves = line,
                    .length = bestLength,
                    .tbHits = tbHits});
        } else {
            bestLength = 0;
        }
    }
    const Move ponder = bestLength > 0 && best[0] == main.bestMove ? ponderMove(main, best, bestLength) : 0;
    reporter->bestMove(BestMoveReport{main.bestMove, ponder});
}

}  // namespace search
