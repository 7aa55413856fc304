// SPDX-License-Identifier: GPL-3.0-or-later
// The variations the search reports: replayed with the engine's own move
// generator and make, every move must be legal and no move may follow a
// position that is drawn by threefold repetition (the game's positions
// count) or by the fifty-move rule.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "movegen/movegen.h"
#include "movegen/perft.h"
#include "protocol/session.h"
#include "search/control.h"
#include "search/reporter.h"
#include "search/root.h"
#include "search/settings.h"
#include "support/engine.h"
#include "support/own_engine.h"

namespace {
// Keeps every variation the search reports, and the final one: the last
// reported before the best move.
struct Recorder : search::Reporter {
    std::vector<std::vector<Move>> reported;
    std::vector<int> numbers;  // the reports' line numbers
    std::vector<Move> final;
    void depthStarted(int) override {}
    void currentMove(Move, int) override {}
    void principalVariation(const search::PvReport& r) override {
        reported.emplace_back(r.moves, r.moves + r.length);
        numbers.push_back(r.line);
    }
    void progress(const search::ProgressReport&) override {}
    void bestMove(const search::BestMoveReport&) override {
        if (!reported.empty()) final = reported.back();
    }
};

// Drawn by the rules: the fifty-move rule, or a third occurrence among the
// records from the game's start to here.
bool isDraw(const Position& p) {
    if (p.curPly->rule50 >= 100) return true;
    int seen = 0;
    for (const PlyState* s = p.plyStack; s <= p.curPly; ++s) seen += s->key == p.curPly->key;
    return seen >= 3;
}

// Replays a line from the game position; returns whether it ends at a draw,
// after checking each move's legality and that nothing follows a draw.
bool replayEndsInDraw(const std::vector<Move>& line) {
    auto p = std::make_unique<Position>(engine().game());
    for (std::size_t i = 0; i < line.size(); ++i) {
        EXPECT_FALSE(isDraw(*p)) << "move " << i << " follows a draw";
        p->computeAttackFacts();
        Move legal[movegen::MaxMoves];
        const int n = movegen::legalMoves(*p, legal);
        bool found = false;
        for (int j = 0; j < n; ++j) found = found || (legal[j] & 0x7fff) == (line[i] & 0x7fff);
        EXPECT_TRUE(found) << "move " << i << " is not legal";
        if (!found) return false;
        p->makeMove(line[i]);
    }
    return isDraw(*p);
}

}  // namespace

TEST(Variation, EndsAtTheFirstDraw) {
    test::startEngine(engine());
    const struct {
        const char* position;
        int depth;
    } cases[] = {
        // White must give perpetual check (Black threatens Rf1 mate).
        {"fen 7k/5p1p/8/6Q1/8/8/r4rPP/7K w - - 0 1", 12},
        // The same, where the game has already been through the cycle once.
        {"fen 7k/5p1p/8/6Q1/8/8/r4rPP/7K w - - 0 1 moves g5f6 h8g8 f6g5 g8h8", 12},
        // A rook ending eight half moves before the fifty-move rule.
        {"fen 8/8/4k3/r7/8/3K4/8/7R w - - 92 120", 12},
    };
    search::ThreadPool& pool = engine().pool();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        engine().newGame();
        test::setPosition(engine(), c.position);
        Recorder recorder;
        search::GoRequest go;
        go.depth = c.depth;
        pool.start(engine().game(), go, engine().settings(), recorder);
        pool.wait();
        ASSERT_FALSE(recorder.final.empty());
        for (const auto& line : recorder.reported) replayEndsInDraw(line);
        EXPECT_TRUE(replayEndsInDraw(recorder.final)) << "the final line stops short of the draw";
    }
}

// MultiPV with helper threads: only the main worker reports, in whole
// blocks of lines 1..N, and its final lines are distinct and legal with the
// best one's move as the result.
TEST(Variation, MultiPvWithHelperThreads) {
    test::startEngine(engine());
    search::ThreadPool& pool = engine().pool();
    ASSERT_EQ(pool.resize(3), 3);
    engine().newGame();
    test::setPosition(engine(), "fen r1bq1rk1/pp1nbppp/2p1pn2/3p4/2PP4/2NBPN2/PP3PPP/R1BQK2R w KQ - 2 8");
    Recorder recorder;
    search::GoRequest go;
    go.depth = 10;
    search::Settings settings = engine().settings();
    settings.multiPV = 3;
    pool.start(engine().game(), go, settings, recorder);
    pool.wait();
    ASSERT_FALSE(recorder.numbers.empty());
    ASSERT_EQ(recorder.numbers.size() % 3, 0u);
    for (std::size_t i = 0; i < recorder.numbers.size(); ++i) EXPECT_EQ(recorder.numbers[i], int(i % 3) + 1) << i;
    search::Worker& main = pool.mainWorker();
    const search::RootMove* ranked[movegen::MaxMoves];
    ASSERT_EQ(search::rankedLines(main, ranked, 3), 3);
    EXPECT_EQ(ranked[0]->move, main.bestMove);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(ranked[k]->depth, 20);
        for (int j = 0; j < k; ++j) EXPECT_NE(ranked[k]->move, ranked[j]->move);
        replayEndsInDraw(std::vector<Move>(ranked[k]->pv, ranked[k]->pv + ranked[k]->pvLength));
    }
    pool.resize(1);
}

// The reply "bestmove ... ponder" names: the variation's second move, else
// the table's move after the first when it is legal there, else none.
TEST(Variation, PonderMoveFallsBackToALegalTableMove) {
    test::startEngine(engine());
    engine().newGame();
    test::setPosition(engine(), "startpos");
    search::Worker& w = engine().pool().mainWorker();
    search::prepareRoot(w, engine().game(), false);
    const Move e2e4 = makeMoveWord(E2, E4), e7e5 = makeMoveWord(E7, E5), c7c5 = makeMoveWord(C7, C5);
    const Move line[2] = {e2e4, e7e5};
    EXPECT_EQ(search::ponderMove(w, line, 2), e7e5);
    EXPECT_EQ(search::ponderMove(w, line, 1), 0);  // nothing in the table yet
    w.pos.makeMove(e2e4);
    const u64 after = w.pos.curPly->key;
    w.pos.unmakeMove(e2e4);
    w.tt.storeLower(after, c7c5, 10, 0, 0);
    EXPECT_EQ(search::ponderMove(w, line, 1), c7c5);
    w.tt.beginClear();
    w.tt.zeroPart(0, 1);
    w.tt.storeLower(after, makeMoveWord(E4, E5), 10, 0, 0);  // White's move: not legal for Black
    EXPECT_EQ(search::ponderMove(w, line, 1), 0);
    EXPECT_EQ(w.pos.curPly, &w.pos.plyStack[1]);  // the root is left as it was
}

// A variation never starts with, or goes on with, a move that leaves the
// mover's king in check.
TEST(Variation, NoMoveThatLeavesTheKingInCheck) {
    test::startEngine(engine());
    engine().newGame();
    test::setPosition(engine(), "fen 4k3/4n3/8/8/8/8/4R3/4K3 b - - 0 1");
    search::Worker& w = engine().pool().mainWorker();
    search::prepareRoot(w, engine().game(), false);
    Move out[8];
    EXPECT_EQ(search::variationFrom(w, makeMoveWord(E7, C6), out, 8), 0);  // the knight is pinned
    EXPECT_EQ(search::variationFrom(w, makeMoveWord(E8, D8), out, 8) >= 1, true);
    EXPECT_EQ(out[0], makeMoveWord(E8, D8));
    EXPECT_EQ(w.pos.curPly, &w.pos.plyStack[1]);
}
