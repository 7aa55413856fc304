// SPDX-License-Identifier: GPL-3.0-or-later
// What only the main search thread does: it applies the limits (depth,
// nodes, mate, the clock) at the main worker's time checks, decides when a
// clear best move lets the search end early or the previous search's move is
// played after a short confirmation, and makes every report: the progress
// line, the lines of principal variation during the search, the last lines
// and the best move with its ponder move. The thread pool
// owns one; the main worker points at it, the helpers do not.
#pragma once

#include "board/types.h"
#include "search/control.h"
#include "search/reporter.h"
#include "search/score.h"

namespace search {

struct Worker;

// What every voting worker's weight in the final vote adds to its score's
// distance above the lowest score, so that the lowest still counts.
constexpr int VoteFloor = 20;

class SearchManager {
public:
    explicit SearchManager(SearchControl& searchControl) : control(searchControl) {}
    SearchManager(const SearchManager&) = delete;
    SearchManager& operator=(const SearchManager&) = delete;

    // The pool's workers, the main worker first (set by the pool whenever it
    // makes them).
    void attach(Worker* const* workers) { pool = workers; }
    // A new search with the first `threads` workers, reported to `reporter`.
    void begin(Reporter& reporter, int threads);
    // After the search: remembers how deep the main worker got, for the next
    // search's confirmation of its move.
    void end();
    // What a new game forgets: the previous search.
    void newGame();

    Worker& mainWorker() const { return *pool[0]; }
    // Once the main worker has stopped (its position back at the root): the
    // workers vote over their last exact results (Worker::exactResult), each
    // with a weight that grows with its depth and its score; the main worker
    // takes the best move, score and depth of the deepest worker behind the
    // winning move, or of the shortest proven mate. With one thread this is
    // its own last exact result: a move that failed high and was stopped
    // before it had a score is not played. MultiPV searches keep the main
    // worker's own result, as does a search stopped before any move had a
    // score. The helpers may still be running.
    void chooseResult();
    // Nodes and tablebase hits of every worker of the search: the main
    // worker's own counts, the others' as last published.
    u64 totalNodes() const;
    u64 totalTbHits() const;
    // Microseconds since the search started.
    i64 elapsed() const;

    // The main worker's time check after its own bookkeeping (the iteration
    // as in Worker::timeCheck): prints the progress line about once a second
    // and throws SearchStopped when a limit or a stop ends the search.
    void check(int iteration);

    // Playing the previous search's move: when allowed, the depth (half
    // plies) at which the table must hold that move with an exact score,
    // which is also the depth of the test that no other move comes close;
    // 0 when not allowed (no timed search, or the last one used it, or it
    // went less than ConfirmMinDepth half plies deep). A search that tries it calls
    // confirmationTried; one that goes on to search calls searchGoesOn.
    int confirmationDepth() const;
    void confirmationTried() { confirmAllowed = false; }
    void searchGoesOn() { confirmAllowed = true; }

    // Events of the main worker's root iterations, for the time rules.
    void iterationStarted() { scoreDropping = bestChallenged = false; }
    // A later move needed a search beyond the zero-window test, or took the
    // best move's place.
    void bestMoveChallenged() {
        bestChallenged = true;
        easyMove = false;
    }
    // A new best score in the iteration: whether it falls clearly below the
    // previous iteration's.
    void newBestScore(int score);
    // The first move of an iteration failed low.
    void firstMoveFailedLow() {
        scoreDropping = true;
        easyMove = false;
    }
    // The iteration at `depth` half plies is done: after the first one, a
    // move that leads the next by EasyMoveLead (or the only move) is an
    // easy move, which ends the search at the easy limit unless challenged.
    void iterationDone(int depth);
    // Whether the best move counts as an easy move now.
    bool easy() const { return easyMove; }

    // Reports of the main worker's root.
    void reportDepth(int depth) const { reporter->depthStarted(depth / 2); }
    void reportCurrentMove(Move move, int number) const { reporter->currentMove(move, number); }
    // A new best move of the single-line search, scored `score` (a lower
    // bound when it fails high), with its variation.
    void reportBest(int score, Bound bound, const Move* line, int length) const;
    // The lines of a MultiPV iteration.
    void reportLines() const;
    // Once the search has ended and the result is chosen (the main worker
    // at its root): the last lines and the best move with its ponder move.
    // The last line is that of the move played: the line a search of
    // limited strength chose, else the MultiPV lines, else the exact result
    // the vote took, with the variation it was found with (none when no
    // move had a score).
    void reportResult();

private:
    // A line as reported: settled (settleReport, outcome.h) and handed to the reporter.
    void report(PvReport line) const;
    // Whether every helper that searched at least as deep as the main worker
    // has the main worker's best move (as last published).
    bool helpersAgree() const;

    SearchControl& control;
    Worker* const* pool = nullptr;
    int threadCount = 1;
    Reporter* reporter = nullptr;
    int resultWorker = 0;  // whose exact result the last line reports
    i64 lastInfoTime = 0;  // of the last progress line, since the start

    // Across searches.
    i32 previousDepth = 1000;  // the main worker's completed depth in the last search
    bool confirmAllowed = false;
    // This search.
    i32 lastIterationScore = -MateScore;  // the root score after the last iteration
    bool easyMove = false;
    bool scoreDropping = false;
    bool bestChallenged = false;
};

}  // namespace search
