// SPDX-License-Identifier: GPL-3.0-or-later
// The search threads in-process: a parallel search ends with a legal move
// and counts every thread's nodes; a one-thread search repeats exactly; a
// stop right after the start always ends the search with one report.
#include "search/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "movegen/perft.h"
#include "protocol/go.h"
#include "protocol/session.h"
#include "search/control.h"
#include "search/reporter.h"
#include "search/root.h"
#include "support/engine.h"
#include "support/own_engine.h"

namespace {
struct Outcome {
    Move best;
    u64 mainNodes;
    u64 totalNodes;
};

// Counts the searches that reported their best move, and keeps the last
// one's outcome as it stood at that report.
struct FinishRecorder : search::SilentReporter {
    search::ThreadPool* pool = nullptr;
    std::atomic<int> calls{0};
    Outcome last;
    void bestMove(const search::BestMoveReport& r) override {
        const search::Worker& main = pool->mainWorker();
        EXPECT_EQ(r.move, main.bestMove);
        last = {r.move, main.pos.nodeCount(), pool->manager().totalNodes()};
        ++calls;
    }
};

// Searches the game position set up by `position` with `threads` threads.
Outcome runSearch(const std::string& position, const std::string& go, int threads) {
    test::startEngine(engine());
    protocol::Session& e = engine();
    e.pool().resize(threads);
    engine().newGame();
    test::setPosition(engine(), position);
    search::GoRequest request;
    int perft = 0;
    protocol::parseGo(*std::make_unique<Position>(engine().game()), go.c_str(), request, perft);
    FinishRecorder recorder;
    recorder.pool = &e.pool();
    e.pool().start(e.game(), request, e.settings(), recorder);
    e.pool().wait();
    EXPECT_EQ(recorder.calls.load(), 1);
    return recorder.last;
}

bool legalInGame(Move m) {
    Move moves[movegen::MaxMoves];
    const int n = movegen::legalMoves(*std::make_unique<Position>(engine().game()), moves);
    for (int i = 0; i < n; ++i)
        if ((moves[i] & 0x7fff) == m) return true;
    return false;
}

}  // namespace

TEST(SearchThreads, ParallelSearchEndsWithALegalMoveAndCountsEveryThread) {
    // The pawn ending is over so fast that the helpers, which stop at their
    // next move once the main worker is done, may not have searched at all.
    const struct {
        const char* position;
        bool helpersSearch;
    } cases[] = {{"startpos moves e2e4 c7c5", true},
                 {"fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", true},
                 {"fen 8/2k5/8/3P4/8/8/5K2/8 w - - 0 1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        const Outcome o = runSearch(c.position, "go depth 12", 4);
        EXPECT_TRUE(legalInGame(o.best));
        if (c.helpersSearch) EXPECT_GT(o.totalNodes, o.mainNodes);
        else EXPECT_GE(o.totalNodes, o.mainNodes);
    }
    engine().pool().resize(1);
}

// The threads put off the moves another thread is searching: a search that
// ends by its depth or is stopped in the middle leaves no move marked busy.
TEST(SearchThreads, NoMoveStaysMarkedBusyAfterASearch) {
    const std::string position = "fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9";
    for (const char* go : {"go depth 13", "go movetime 150", "go nodes 300000"}) {
        SCOPED_TRACE(go);
        const Outcome o = runSearch(position, go, 4);
        EXPECT_TRUE(legalInGame(o.best));
        EXPECT_TRUE(engine().pool().busy().empty());
    }
    search::BusyMoves busy;
    const u64 a = search::BusyMoves::keyOf(0x1234, 0x0a1c), b = search::BusyMoves::keyOf(0x1234, 0x0b1d);
    EXPECT_NE(a, b);
    busy.mark(a);
    EXPECT_TRUE(busy.busy(a));
    EXPECT_FALSE(busy.busy(b));
    busy.clear(b);  // another move's clear leaves the mark
    EXPECT_TRUE(busy.busy(a));
    busy.clear(a);
    EXPECT_TRUE(busy.empty());
    engine().pool().resize(1);
}

// The root order with five root moves, the second and the fourth searched
// by another thread: each case gives who takes the moves and in which order.
TEST(SearchThreads, RootOrderHandsOutEachMoveOnceAndPutsOffBusyOnes) {
    search::RootMove moves[5];
    for (int i = 0; i < 5; ++i) moves[i].move = Move(0x0100 + i);
    const u64 root = 0x5eed;
    const struct {
        bool shared, helper;
        std::vector<int> order;
    } cases[] = {
        {false, true, {0, 1, 2, 3, 4}},  // one thread: no table
        {true, false, {0, 1, 2, 3, 4}},  // the main worker keeps the list's order
        {true, true, {0, 2, 4, 1, 3}},   // a helper puts the busy ones last
    };
    for (const auto& c : cases) {
        search::BusyMoves busy;
        const u64 other[] = {search::BusyMoves::keyOf(root, moves[1].move),
                             search::BusyMoves::keyOf(root, moves[3].move)};
        for (u64 k : other) busy.mark(k);
        std::vector<int> order;
        {
            search::RootOrder taker(c.shared ? &busy : nullptr, c.helper, root, moves, 5);
            for (int i; (i = taker.next()) >= 0;) {
                order.push_back(i);
                // The move being searched is marked, after the first.
                if (c.shared && order.size() > 1) {
                    EXPECT_TRUE(busy.busy(search::BusyMoves::keyOf(root, moves[i].move)));
                }
            }
        }
        EXPECT_EQ(order, c.order);
        // Once the order has ended, it leaves no mark of its own.
        for (u64 k : other) busy.clear(k);
        EXPECT_TRUE(busy.empty());
    }
}

TEST(SearchThreads, OneThreadRepeatsExactly) {
    const std::string position = "fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9";
    const Outcome first = runSearch(position, "go depth 14", 1);
    const Outcome second = runSearch(position, "go depth 14", 1);
    EXPECT_EQ(first.best, second.best);
    EXPECT_EQ(first.mainNodes, second.mainNodes);
    EXPECT_EQ(first.totalNodes, first.mainNodes);
    EXPECT_GT(first.mainNodes, 10000u);
}

TEST(SearchThreads, StopRightAfterStartEndsEverySearchOnce) {
    test::startEngine(engine());
    protocol::Session& e = engine();
    for (int threads : {1, 4}) {
        e.pool().resize(threads);
        engine().newGame();
        test::setPosition(engine(), "startpos");
        search::GoRequest request;
        int perft = 0;
        protocol::parseGo(*std::make_unique<Position>(engine().game()), "go infinite", request, perft);
        FinishRecorder recorder;
        recorder.pool = &e.pool();
        for (int i = 0; i < 50; ++i) {
            e.pool().start(e.game(), request, e.settings(), recorder);
            e.pool().stop();
            e.pool().wait();
            EXPECT_TRUE(legalInGame(recorder.last.best));
        }
        EXPECT_EQ(recorder.calls.load(), 50);
    }
    e.pool().resize(1);
}

// The vote over the workers' results: each case gives every worker its last
// exact result (best move, score, depth in half plies) and, for a worker in
// the middle of a fail-high, the window's end it holds as its root score, and
// the worker whose result the main worker takes.
// What a worker publishes comes back whole from its word: scores of either
// sign up to the mates, the deepest depth, and only a move's stored bits
// (a root move's ordering bits above them are not part of the result).
TEST(SearchThreads, APublishedResultSurvivesItsWord) {
    const search::PublishedResult cases[] = {
        {makeMoveWord(12, 28), 35, 2},
        {makeMoveWord(63, 0), -search::MateScore, search::MaxSearchDepth * 2},
        {makeMoveWord(0, 63), search::MateScore - 1, 1},
        {makeMoveWord(52, 60) | 0xffffu << 16, -1, 0xffff},
    };
    for (const search::PublishedResult& r : cases) {
        search::PublishedWord word;
        word.store(r);
        const search::PublishedResult back = word.load();
        EXPECT_EQ(back.move, storedMove(r.move));
        EXPECT_EQ(back.score, r.score);
        EXPECT_EQ(back.depth, r.depth);
        EXPECT_TRUE(back.exists());
        word.clear();
        EXPECT_FALSE(word.load().exists());
    }
}

TEST(SearchThreads, TheVotePicksTheWorkerWhoseResultIsPlayed) {
    struct Result {
        Move move;
        int score, depth;
        int failHigh = 0;  // the bound a worker holds while failing high, 0 = none
    };
    struct Case {
        const char* what;
        std::vector<Result> workers;
        int multiPV;
        int expected;
    };
    const Move a = 0x0a1c, b = 0x0b1d, c = 0x0c1e;
    const std::vector<Case> cases = {
        {"one worker", {{a, 10, 20}}, 1, 0},
        {"the deepest of the workers behind one move", {{a, 10, 20}, {a, 10, 22}, {a, 10, 20}}, 1, 1},
        {"of equal depths, the higher score", {{a, 10, 20}, {a, 30, 20}}, 1, 1},
        {"a move most workers back outvotes the main worker's",
         {{a, 20, 20}, {b, 15, 22}, {b, 15, 22}, {b, 12, 20}},
         1,
         1},
        {"a far better score outvotes more workers", {{a, 0, 20}, {a, 0, 20}, {c, 300, 20}}, 1, 2},
        {"a proven mate wins outright, the shortest one", {{a, 50, 24}, {b, 29990, 12}, {c, 29994, 10}}, 1, 2},
        {"a worker without a move does not vote", {{a, 10, 20}, {0, 500, 0}, {b, 900, 0}}, 1, 0},
        {"no move on the main worker: the helpers' results count", {{0, 0, 0}, {b, 10, 20}}, 1, 1},
        {"MultiPV keeps the main worker", {{a, 10, 20}, {b, 90, 24}}, 3, 0},
        {"losing scores count as well", {{a, -250, 20}, {b, -40, 22}}, 1, 1},
        // The helper's aspiration window ends above the mates: as its root
        // score, that bound once won the vote as a proven mate.
        {"a fail-high bound never wins as a mate", {{a, 40, 20, 0}, {b, 30, 20, 29990}}, 1, 0},
        {"nor outvotes exact scores", {{a, 40, 20, 0}, {b, 30, 20, 900}, {b, 30, 20, 900}, {a, 40, 18, 0}}, 1, 0},
    };
    search::TranspositionTable table;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        search::SearchControl control;
        control.multiPV = k.multiPV;
        search::SearchManager manager(control);
        std::vector<std::unique_ptr<search::Worker>> workers;
        std::vector<search::Worker*> list;
        for (std::size_t i = 0; i < k.workers.size(); ++i) {
            workers.push_back(std::make_unique<search::Worker>(table, control, int(i), i == 0 ? &manager : nullptr));
            search::Worker& w = *workers.back();
            const Result& r = k.workers[i];
            if (r.move) w.publishExact(r.move, r.score, r.depth, &r.move, 1);
            // Where the root search leaves a worker failing high: its best
            // move, score and depth at the window's end.
            w.bestMove = r.move;
            w.rootScore = r.failHigh ? r.failHigh : r.score;
            w.completedDepth = r.failHigh ? r.depth + 2 : r.depth;
            w.publishResult();
            list.push_back(&w);
        }
        manager.attach(list.data());
        search::SilentReporter silent;
        manager.begin(silent, int(list.size()));
        manager.chooseResult();
        const Result& played = k.workers[std::size_t(k.expected)];
        EXPECT_EQ(list[0]->bestMove, played.move);
        EXPECT_EQ(list[0]->rootScore, played.score);
        EXPECT_EQ(list[0]->completedDepth, played.depth);
    }
}

// After the first iteration the best move is an easy move when its ordering
// word (score biased by 0x8000 above the 15-bit move) leads the next one's
// by 200 << 16: a lead of 200 when its move bits are not below the other's,
// else of 201; or when it is the only move.
TEST(SearchThreads, TheEasyMoveLeadIsComparedAsWholeWords) {
    const struct {
        int first, second;  // scores
        Move firstMove, secondMove;
        int count;
        bool easy;
    } cases[] = {
        {250, 50, 0x0200, 0x0100, 2, true},         {250, 50, 0x0100, 0x0200, 2, false},
        {251, 50, 0x0100, 0x0200, 2, true},         {249, 50, 0x0200, 0x0100, 2, false},
        {-29990, -30000, 0x0100, 0x0200, 2, false}, {10, 0, 0x0100, 0, 1, true},
    };
    search::TranspositionTable table;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " over " + std::to_string(c.second));
        search::SearchControl control;
        search::SearchManager manager(control);
        auto worker = std::make_unique<search::Worker>(table, control, 0, &manager);
        search::Worker& main = *worker;
        search::Worker* list[] = {&main};
        manager.attach(list);
        search::SilentReporter silent;
        manager.begin(silent, 1);
        main.rootMoveCount = c.count;
        main.rootMoves[0].move = c.firstMove;
        main.rootMoves[0].score = c.first;
        main.rootMoves[1].move = c.secondMove;
        main.rootMoves[1].score = c.second;
        manager.iterationDone(2);
        EXPECT_EQ(manager.easy(), c.easy);
    }
}
