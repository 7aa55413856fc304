// SPDX-License-Identifier: GPL-3.0-or-later
// The root of the search, on a thread pool of its own: the one list of root
// moves that the single-line and the MultiPV loops keep, and the manager's
// memory from one search to the next (the previous search's move played at
// once after a short confirmation).
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "movegen/perft.h"
#include "protocol/go.h"
#include "search/manager.h"
#include "search/root.h"
#include "search/settings.h"
#include "search/threads.h"
#include "support/engine.h"

namespace {

class Root : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pool.table().resize(8)); }

    // The settings of the searches (the options at their defaults but MultiPV).
    search::Settings settings;

    // The game position for the next searches.
    void setPosition(const std::string& text) { setup->set(text); }
    // Searches the game position as the go command would, with `multiPV`
    // lines and the root restricted to `searchMoves` (move texts; all moves
    // when empty); returns the main worker.
    search::Worker& run(const std::string& go, int multiPV = 1, const std::string& searchMoves = "") {
        search::GoRequest request;
        int perft = 0;
        protocol::parseGo(game(), go.c_str(), request, perft);
        settings.multiPV = multiPV;
        std::istringstream texts(searchMoves);
        for (std::string m; texts >> m;)
            request.searchMoves[request.searchMoveCount++] = game().moveFromText(m.c_str());
        pool.start(game(), request, settings, silent);
        pool.wait();
        return pool.mainWorker();
    }
    std::set<Move> legalMoves() {
        Move moves[movegen::MaxMoves];
        const int n = movegen::legalMoves(game(), moves);
        std::set<Move> s;
        for (int i = 0; i < n; ++i) s.insert(moves[i] & 0x7fff);
        return s;
    }

    search::ThreadPool pool;
    search::SilentReporter silent;
    std::unique_ptr<test::Game> setup = std::make_unique<test::Game>();
    Position& game() { return setup->pos; }
};

// After a search to a fixed depth the list holds every move the root may
// play once, sorted by score with the best move and its score first; in a
// MultiPV search the lines reported are the list's best entries, searched
// to the last depth, and equal scores do not break that.
TEST_F(Root, OneSortedListServesBothLoops) {
    const struct {
        const char* position;
        int depth;
        int multiPV;
        const char* searchMoves;
    } cases[] = {
        {"startpos", 8, 1, ""},
        // Deep enough for the aspiration windows.
        {"fen r1bq1rk1/pp1nbppp/2p1pn2/3p4/2PP4/2NBPN2/PP3PPP/R1BQK2R w KQ - 2 8", 12, 1, ""},
        {"fen r1bq1rk1/pp1nbppp/2p1pn2/3p4/2PP4/2NBPN2/PP3PPP/R1BQK2R w KQ - 2 8", 10, 3, ""},
        // Most king moves score alike.
        {"fen 8/8/4k3/8/8/4K3/4P3/8 w - - 0 1", 12, 4, ""},
        // A mate in one among other mates and wins.
        {"fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 8, 2, ""},
        {"startpos", 8, 2, "e2e4 d2d4 g1f3"},
        {"startpos", 8, 1, "b1c3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.position) + " multipv " + std::to_string(c.multiPV) + " searchmoves " +
                     c.searchMoves);
        pool.newGame();
        setPosition(c.position);
        const search::Worker& w = run("go depth " + std::to_string(c.depth), c.multiPV, c.searchMoves);

        std::set<Move> expected = legalMoves();
        if (*c.searchMoves) {
            expected.clear();
            std::istringstream texts(c.searchMoves);
            for (std::string m; texts >> m;) expected.insert(game().moveFromText(m.c_str()) & 0x7fff);
        }
        std::set<Move> listed;
        for (int i = 0; i < w.rootMoveCount; ++i) listed.insert(w.rootMoves[i].move);
        EXPECT_EQ(w.rootMoveCount, int(expected.size()));
        EXPECT_EQ(listed, expected);
        ASSERT_GT(w.rootMoveCount, 0);
        for (int i = 1; i < w.rootMoveCount; ++i) EXPECT_GE(w.rootMoves[i - 1].score, w.rootMoves[i].score) << i;
        EXPECT_EQ(w.rootMoves[0].move, w.bestMove);
        EXPECT_EQ(w.rootMoves[0].score, w.rootScore);
        EXPECT_EQ(w.completedDepth, 2 * c.depth);

        const search::RootMove* ranked[movegen::MaxMoves];
        const int lines = search::rankedLines(w, ranked, c.multiPV);
        if (c.multiPV == 1) {
            EXPECT_EQ(lines, 0);  // a single-line search keeps no lines
            continue;
        }
        ASSERT_EQ(lines, std::min(c.multiPV, w.rootMoveCount));
        EXPECT_EQ(ranked[0]->move, w.bestMove);
        for (int k = 0; k < lines; ++k) {
            EXPECT_EQ(ranked[k]->depth, 2 * c.depth) << k;
            EXPECT_EQ(ranked[k]->exactScore, w.rootMoves[k].score) << k;
            EXPECT_GE(ranked[k]->pvLength, 1) << k;
            EXPECT_EQ(ranked[k]->pv[0], ranked[k]->move) << k;
        }
    }
}

// A timed search whose position the previous search expected, with the
// table holding its reply deep enough and no other move close, plays that
// reply without iterating; not twice in a row, not after a new game, and
// never without a clock or with several lines.
TEST_F(Root, PlaysTheExpectedReplyAfterAConfirmation) {
    // Black must trade queens (else Qxd8 mates); White must take back.
    const std::string before = "fen 3q2k1/5ppp/8/8/8/8/3Q1PPP/3R2K1 b - - 0 1";
    const std::string after = before + " moves d8d2";
    const std::string timed = "go depth 11 wtime 3600000 btime 3600000";
    const Move reply = makeMoveWord(D1, D2);
    const int fullDepth = 22;

    const struct {
        const char* what;
        bool newGame;  // between the two searches
        std::string go;
        int multiPV;
        bool confirmed;
    } cases[] = {
        {"timed", false, timed, 1, true},
        {"after a new game", true, timed, 1, false},
        {"without a clock", false, "go depth 11", 1, false},
        {"with two lines", false, timed, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pool.newGame();
        setPosition(before);
        ASSERT_EQ(run(c.go, c.multiPV).bestMove, makeMoveWord(D8, D2));
        ASSERT_EQ(pool.mainWorker().completedDepth, fullDepth);
        if (c.newGame) pool.newGame();
        setPosition(after);
        const search::Worker& second = run(c.go, c.multiPV);
        EXPECT_EQ(second.bestMove, reply);
        EXPECT_EQ(second.completedDepth != fullDepth, c.confirmed) << second.completedDepth;
        if (!c.confirmed) continue;
        EXPECT_EQ(second.rootMoveCount, 0);  // no root loop ran
        // The next search of the same position iterates again.
        const search::Worker& third = run(c.go, c.multiPV);
        EXPECT_EQ(third.bestMove, reply);
        EXPECT_EQ(third.completedDepth, fullDepth);
    }
}

}  // namespace
