// SPDX-License-Identifier: GPL-3.0-or-later
// The node searches, driven from a root prepared as the go command does:
// mate and draw scores, determinism, tactics, and the bound on deep lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/board.h"
#include "eval/evaluate.h"
#include "protocol/go.h"
#include "protocol/position.h"
#include "protocol/session.h"
#include "search/nodes.h"
#include "search/root.h"
#include "search/tt.h"
#include "support/engine.h"
#include "support/own_engine.h"

namespace {
// The searches run on the main worker, with the worker's own position.
search::Worker& worker = engine().pool().mainWorker();
Position& pos = worker.pos;
search::SilentReporter silent;
}  // namespace

namespace {

using namespace board;

struct Result {
    int score;
    Move move;  // bits 0-14
    u64 nodes;
};

class NodeSearch : public EngineSuite {
protected:
    // A new game (cleared tables, neutral history), the position, then the
    // root as the go command prepares it (every game key in the repetition
    // list, as with a clock), the table aged and the root evaluated.
    void setRoot(const std::string& position) {
        engine().newGame();
        test::setPosition(engine(), position);
        prepareRoot(1);
    }

    // The root at record `rootIndex` (1 normally; near the top of the stack
    // for the depth-bound test).
    static void prepareRoot(int rootIndex) {
        search::prepareRoot(worker, engine().game(), false);
        if (rootIndex != 1) {
            const PlyState root = pos.plyStack[1];
            std::memset(static_cast<void*>(pos.plyStack), 0, sizeof pos.plyStack);
            pos.plyStack[rootIndex] = root;
            pos.curPly = pos.plyStack + rootIndex;
        }
        search::SearchControl& control = worker.control;
        control.limits = search::Limits{};
        engine().pool().manager().begin(silent, 1);
        control.startTime = search::coarseMicros();
        control.limitStart = control.startTime;
        control.stop = false;
        control.pondering = false;
        worker.tt.advanceAge();
        eval::evaluate(pos, worker.evalTables, eval::WidestLow, eval::WidestHigh, 0);
    }

    static Result searchRoot(int depth, int alpha = -30000, int beta = 30000) {
        const bool inCheck = pos.whiteToMove ? pos.curPly->whiteKingCheckers : pos.curPly->blackKingCheckers;
        const int score = pos.whiteToMove ? search::searchPV<White>(worker, alpha, beta, depth, inCheck)
                                          : search::searchPV<Black>(worker, alpha, beta, depth, inCheck);
        return {score, Move((pos.curPly + 1)->move & 0x7fff), pos.nodeCount()};
    }

    static Move moveOf(const char* text) { return engine().game().moveFromText(text) & 0x7fff; }
};

// Stands for "wins material" (more than 200) in the score of a case.
constexpr int Winning = 1;

struct ScoreCase {
    const char* position;
    int depth;
    int score;         // exact, or Winning
    const char* move;  // expected best move, or nullptr
};

class NodeCases : public NodeSearch {
protected:
    template <std::size_t N> void expectCases(const ScoreCase (&cases)[N]) {
        for (const ScoreCase& c : cases) {
            SCOPED_TRACE(c.position);
            setRoot(c.position);
            const Result r = searchRoot(c.depth);
            if (c.score == Winning) EXPECT_GT(r.score, 200);
            else EXPECT_EQ(r.score, c.score);
            if (c.move) {
                EXPECT_EQ(r.move, moveOf(c.move));
            }
        }
    }
};

// A side that mates with its next move scores 30000 minus the distance of
// the mated position; the mated side the negation.
TEST_F(NodeCases, MatesAreScoredByDistance) {
    const ScoreCase cases[] = {
        // Mate in one: back rank, for either side.
        {"fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 6, 29999, "a1a8"},
        {"fen r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 6, 29999, "a8a1"},
        // Mate in two: the rook deflects the defender of the back rank.
        {"fen 1r4k1/5ppp/8/8/8/8/3R1PPP/3Q2K1 w - - 0 1", 8, 29997, "d2d8"},
        {"fen 3q2k1/3r1ppp/8/8/8/8/5PPP/1R4K1 b - - 0 1", 8, 29997, "d7d1"},
        // Mated in one: the only king move walks into the mate.
        {"fen 6k1/8/8/8/8/1r6/r7/7K w - - 0 1", 6, -29998, "h1g1"},
        {"fen 7k/R7/1R6/8/8/8/8/6K1 b - - 0 1", 6, -29998, "h8g8"},
        // Mate in three: two deflections of the back-rank defenders.
        {"fen 1rr3k1/5ppp/8/8/8/3Q4/3R1PPP/3R2K1 w - - 0 1", 10, 29995, "d3d8"},
        {"fen 3r2k1/3r1ppp/3q4/8/8/8/5PPP/1RR3K1 b - - 0 1", 10, 29995, "d6d1"},
        // Checkmated at the root; stalemated at the root.
        {"fen 6k1/5ppp/8/8/8/8/5PPP/r5K1 w - - 0 1", 4, -30000, nullptr},
        {"fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 4, 0, nullptr},
    };
    expectCases(cases);
}

// Draws by rule: the fifty-move counter at 100 (even when mated), a position
// repeated from the game, and a perpetual check found in the search line.
TEST_F(NodeCases, DrawsByRuleScoreZero) {
    const ScoreCase cases[] = {
        {"fen 6k1/5ppp/8/8/8/8/5PPP/r5K1 w - - 100 80", 6, 0, nullptr},
        {"fen 4k3/8/8/8/8/8/8/3QK3 w - - 100 80", 6, 0, nullptr},
        {"fen 4k3/8/8/8/8/8/8/3QK3 w - - 0 1 moves d1d2 e8f8 d2d1 f8e8", 6, 0, nullptr},
        // A queen down, White checks for ever (h5, e8, h5, ...).
        {"fen 7k/6p1/8/5Q2/8/7K/p7/q7 w - - 0 1", 12, 0, nullptr},
    };
    expectCases(cases);
    // Without the history the queen wins.
    setRoot("fen 4k3/8/8/8/8/8/8/3QK3 w - - 0 1");
    EXPECT_GT(searchRoot(6).score, 500);
}

// The right first move at a modest depth.
TEST_F(NodeCases, FindsTacticalMoves) {
    const ScoreCase cases[] = {
        // A knight fork wins the rook.
        {"fen r3k3/7p/8/1N6/8/8/7P/4K3 w - - 0 1", 8, Winning, "b5c7"},
        {"fen 4k3/7p/8/8/1n6/8/7P/R3K3 b - - 0 1", 8, Winning, "b4c2"},
        // Back-rank mate despite the queen's threats.
        {"fen 6k1/5ppp/8/8/8/8/1q3PPP/3R2K1 w - - 0 1", 6, 29999, "d1d8"},
        // Promotion race: the new queen covers the other promotion square.
        {"fen 8/6k1/8/P7/7p/8/2K5/8 w - - 0 1", 12, Winning, "a5a6"},
        {"fen 8/2k5/8/7P/p7/8/6K1/8 b - - 0 1", 12, Winning, "a4a3"},
    };
    expectCases(cases);
}

// The same search from cleared tables twice: the same tree.
TEST_F(NodeSearch, SearchIsDeterministic) {
    const char* position = "fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9";
    setRoot(position);
    const Result first = searchRoot(12);
    setRoot(position);
    const Result second = searchRoot(12);
    EXPECT_EQ(first.nodes, second.nodes);
    EXPECT_EQ(first.score, second.score);
    EXPECT_EQ(first.move, second.move);
    EXPECT_NE(first.move, 0u);
    EXPECT_GT(first.nodes, 1000u);
}

// A line never runs past the last record of the ply stack or the last slot
// of the repetition list: the node there answers with its static score.
TEST_F(NodeSearch, LinesStopAtTheEndOfTheStack) {
    const char* position = "fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 9";
    engine().newGame();
    test::setPosition(engine(), position);
    prepareRoot(PlyStackSize - 3);
    searchRoot(10);
    EXPECT_EQ(pos.curPly, pos.plyStack + PlyStackSize - 3);

    setRoot(position);
    const int top = RepKeysSize - 3;
    while (pos.repTop < top) pos.repKeys[++pos.repTop] = 0;
    searchRoot(10);
    EXPECT_EQ(pos.repTop, top);
    EXPECT_EQ(pos.curPly, pos.plyStack + 1);

    // At the last record itself the root answers at once with its evaluation.
    engine().newGame();
    test::setPosition(engine(), position);
    prepareRoot(PlyStackSize - 1);
    EXPECT_EQ(searchRoot(10).score, pos.curPly->eval);
    EXPECT_EQ(pos.nodeCount(), 0u);
}

// The zero-window types on their own, at the root record.
TEST_F(NodeSearch, ZeroWindowEdges) {
    // A bound beyond every score is answered at once.
    setRoot("startpos");
    EXPECT_EQ(search::searchCut<White>(worker, 30000, 8), 29999);
    EXPECT_EQ(search::searchShallow<White>(worker, -30000, 4), -29999);
    EXPECT_EQ(pos.nodeCount(), 0u);

    // Stand-pat: the quiescence returns eval + 5 and stores nothing.
    const int eval = pos.curPly->eval;
    EXPECT_EQ(search::qsearch<White>(worker, eval + 5, 0), eval + 5);
    for (int i = 0; i < 4; ++i) EXPECT_NE(worker.tt.entryAt(pos.curPly->key, i).lock, u32(pos.curPly->key >> 32));

    // A stalemated side scores 0 when the full move sequence ran (a bound
    // near its score), its estimate when only captures and checks were
    // generated (a bound far above it).
    setRoot("fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(search::searchShallow<Black>(worker, pos.curPly->eval, 4), 0);
    EXPECT_EQ(search::searchShallow<Black>(worker, pos.curPly->eval + 100, 4), pos.curPly->eval);
}

// The exclusion search leaves one move out and never claims a draw for it.
TEST_F(NodeSearch, ExclusionLeavesTheMoveOut) {
    // In check with a single evasion: without it the side is mated at once,
    // with it one move later.
    setRoot("fen k7/8/8/8/8/8/4RPPP/r6K w - - 0 1");
    EXPECT_EQ(search::searchExcludeInCheck<White>(worker, 0, 8, moveOf("e2e1")), -30000);
    EXPECT_EQ(search::searchCutInCheck<White>(worker, 0, 8), -29998);
    // Not in check with a single legal move: a fail-low, not a stalemate.
    setRoot("fen 4k3/8/8/8/p7/8/P4q2/7K w - - 0 1");
    EXPECT_EQ(search::searchExclude<White>(worker, 500, 8, moveOf("a2a3")), 499);
}

}  // namespace
