// SPDX-License-Identifier: GPL-3.0-or-later
// The search's use of the tables: the root ranking against the root probe,
// and the position handed to the probes.
#include "search/tablebase.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "movegen/perft.h"
#include "protocol/report.h"
#include "search/root.h"
#include "search/settings.h"
#include "support/engine.h"
#include "support/own_game.h"

namespace search {
namespace {
#if TROSKAV_SYZYGY

const std::string Tables = TROSKAV_TEST_DATA "/syzygy";

// Positions of the endings of the test tables, each side to move, with an
// en-passant capture available and with a half-move clock near 100.
const char* const Endings[] = {
    "8/8/8/4k3/8/8/8/3QK3 w - - 0 1",  // KQvK
    "8/8/8/4k3/8/8/8/3QK3 b - - 0 1",
    "8/8/8/4k3/8/8/8/3QK3 w - - 96 80",  // a long mate spoils some wins
    "8/8/8/8/8/2k5/8/R3K3 w - - 0 1",    // KRvK
    "8/8/8/8/8/2k5/8/R3K3 b - - 0 1",    "8/8/8/8/8/2k5/8/R3K3 w - - 90 70",
    "8/8/8/4k3/8/8/8/2B1K1N1 w - - 0 1",  // KBNvK
    "8/8/8/4k3/8/8/8/2B1K1N1 b - - 0 1",
    "8/8/8/8/4k3/8/4P3/4K3 w - - 0 1",  // KPvK
    "8/8/8/8/4k3/8/4P3/4K3 b - - 0 1",
    "8/8/8/3pP3/8/8/2k5/K7 w - d6 0 2",  // KPvKP, en passant
    "8/8/4k3/8/3pP3/8/8/K7 b - e3 0 1",
    "8/8/8/8/8/5k2/4p3/1R2K3 w - - 0 1",  // KRvKP
    "8/8/8/8/8/5k2/4p3/1R2K3 b - - 0 1",
    "8/8/3k4/8/8/2K5/8/1Q3r2 w - - 0 1",  // KQvKR
    "8/8/3k4/8/8/2K5/8/1Q3r2 b - - 0 1",
    "8/8/3k4/8/2n5/2K5/8/1B6 w - - 0 1",  // KBvKN
    "8/8/3k4/8/2n5/2K5/8/1B6 b - - 0 1",
};

std::string text(Move m) {
    char buffer[6];
    return protocol::moveText(m, buffer);
}

std::string text(const syzygy::RootMove& m) {
    std::string s = {char('a' + m.from % 8), char('1' + m.from / 8), char('a' + m.to % 8), char('1' + m.to / 8)};
    if (m.promotion != syzygy::Promotion::None) s += " qrbn"[int(m.promotion)];
    return s;
}

// The root as a search thread sees it, on one worker of its own.
struct Root {
    TranspositionTable tt;
    SearchControl control;
    // The settings the search reads: its control's own.
    Settings& settings = control.settings;
    std::unique_ptr<Worker> worker;
    Worker* list[1];

    explicit Root(const std::string& fen) {
        tt.resize(1);
        worker = std::make_unique<Worker>(tt, control, 0);
        list[0] = worker.get();
        setup.set("fen " + fen);
        prepareRoot(*worker, setup.pos, true);
    }
    int rank() { return prepareTablebases(list, 1); }
    std::set<std::string> kept() const {
        std::set<std::string> s;
        for (int i = 0; i < control.searchMoveCount; ++i) s.insert(text(control.searchMoves[i]));
        return s;
    }
};

// The moves whose result, as it counts with or without the fifty-move rule,
// is the best of those in `allowed` (all when empty).
std::set<std::string> bestByProbe(const syzygy::RootProbe& probe, bool rule50,
                                  const std::set<std::string>& allowed = {}) {
    syzygy::Wdl best = syzygy::Wdl::Loss;
    for (int i = 0; i < probe.count; ++i)
        if (allowed.empty() || allowed.count(text(probe.moves[i])))
            best = std::max(best, syzygy::effective(probe.moves[i].wdl, rule50));
    std::set<std::string> s;
    for (int i = 0; i < probe.count; ++i)
        if ((allowed.empty() || allowed.count(text(probe.moves[i]))) &&
            syzygy::effective(probe.moves[i].wdl, rule50) == best)
            s.insert(text(probe.moves[i]));
    return s;
}

class TablebaseRoot : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(syzygy::init(Tables).largest, 4); }
    static void TearDownTestSuite() { syzygy::init(""); }
};

TEST_F(TablebaseRoot, KeepsExactlyTheMovesThatKeepTheBestResult) {
    for (const char* fen : Endings) {
        for (const bool rule50 : {true, false}) {
            SCOPED_TRACE(std::string(fen) + (rule50 ? " with" : " without") + " the fifty-move rule");
            Root root(fen);
            root.settings.tbRule50 = rule50;
            syzygy::RootProbe probe;
            ASSERT_TRUE(syzygy::probeRoot(tablebasePosition(root.worker->pos), probe));
            const std::set<std::string> expected = bestByProbe(probe, rule50);
            EXPECT_EQ(root.rank(), int(expected.size()));
            EXPECT_EQ(root.kept(), expected);
            // Every move of the probe is a legal move of the engine.
            Move legal[movegen::MaxMoves];
            EXPECT_EQ(movegen::legalMoves(root.worker->pos, legal), probe.count);
            // The node probes' settings come with it.
            EXPECT_EQ(root.worker->tbPieces, 4);
            EXPECT_EQ(root.worker->tbDepth, 2);
        }
    }
}

TEST_F(TablebaseRoot, WinsTheFiftyMoveRuleSpoilsCountAsDraws) {
    // With 96 half moves played the queen cannot mate in time: with the rule
    // every queen move that keeps the (spoilt) win counts as a draw, like the
    // moves that give the queen away; without it only the former are kept.
    const char* fen = "8/8/8/4k3/8/8/8/3QK3 w - - 96 80";
    Root with(fen);
    with.settings.tbRule50 = true;
    with.rank();
    Root without(fen);
    without.settings.tbRule50 = false;
    without.rank();
    EXPECT_GT(with.kept().size(), without.kept().size());
    for (const std::string& m : without.kept()) EXPECT_TRUE(with.kept().count(m)) << m;
    EXPECT_TRUE(with.kept().count("d1d4"));  // Kxd4 follows
    EXPECT_FALSE(without.kept().count("d1d4"));
}

TEST_F(TablebaseRoot, SearchMovesOfTheFrontEndAreHonoured) {
    const char* fen = "8/8/3k4/8/8/2K5/8/1Q3r2 w - - 0 1";  // KQvKR: Qxf1 wins, most moves only draw or lose
    Root full(fen);
    syzygy::RootProbe probe;
    ASSERT_TRUE(syzygy::probeRoot(tablebasePosition(full.worker->pos), probe));
    // A winning move and a worse one: only the winning one stays.
    {
        Root root(fen);
        root.control.searchMoves[0] = makeMoveWord(1, 5);    // b1f1, takes the rook
        root.control.searchMoves[1] = makeMoveWord(18, 26);  // c3c4
        root.control.searchMoveCount = 2;
        EXPECT_EQ(root.rank(), 1);
        EXPECT_EQ(root.kept(), (std::set<std::string>{"b1f1"}));
    }
    // Without a winning move among them, the best of the ones given.
    {
        const std::set<std::string> given = {"c3c4", "c3b4", "b1b8", "b1a1"};
        Root root(fen);
        for (const std::string& m : given) {
            const int from = (m[0] - 'a') + 8 * (m[1] - '1'), to = (m[2] - 'a') + 8 * (m[3] - '1');
            root.control.searchMoves[root.control.searchMoveCount++] = makeMoveWord(from, to);
        }
        const std::set<std::string> expected = bestByProbe(probe, true, given);
        EXPECT_EQ(root.rank(), int(expected.size()));
        EXPECT_EQ(root.kept(), expected);
        for (const std::string& m : root.kept()) EXPECT_TRUE(given.count(m)) << m;
    }
}

TEST_F(TablebaseRoot, LeavesTheRootAloneWhereTheTablesDoNotReach) {
    for (const char* fen : {"4k3/8/8/8/8/8/8/R3K3 w Q - 0 1",        // castling rights
                            "4k3/8/8/8/8/8/8/RQ2K1N1 w - - 0 1"}) {  // five pieces
        SCOPED_TRACE(fen);
        Root root(fen);
        EXPECT_EQ(root.rank(), 0);
        EXPECT_EQ(root.control.searchMoveCount, 0);
    }
    const char* const krk = "8/8/8/4k3/8/8/8/3RK3 w - - 0 1";
    // SyzygyProbeLimit below the root's pieces turns the root probe and the
    // node probes off.
    Root limited(krk);
    limited.settings.tbProbeLimit = 2;
    EXPECT_EQ(limited.rank(), 0);
    EXPECT_EQ(limited.worker->tbPieces, 2);
    Root off(krk);
    off.settings.tbProbeLimit = 0;
    EXPECT_EQ(off.rank(), 0);
    EXPECT_EQ(off.worker->tbDepth, NoTablebaseDepth);
    // SyzygyProbeDepth counts plies; the node searches count half plies.
    Root deep(krk);
    deep.settings.tbProbeDepth = 5;
    EXPECT_GT(deep.rank(), 0);
    EXPECT_EQ(deep.worker->tbDepth, 10);
}

TEST_F(TablebaseRoot, PositionOfTheProbesCarriesEveryField) {
    // Both bishop colours, en passant, the clock, the side to move.
    setup.set("fen 8/8/8/3pP3/8/2b5/2k1B3/K7 w - d6 7 30");
    const syzygy::TbPosition t = tablebasePosition(setup.pos);
    auto sq = [](const char* s) { return u64{1} << ((s[0] - 'a') + 8 * (s[1] - '1')); };
    EXPECT_EQ(t.white, sq("a1") | sq("e2") | sq("e5"));
    EXPECT_EQ(t.black, sq("c2") | sq("c3") | sq("d5"));
    EXPECT_EQ(t.kings, sq("a1") | sq("c2"));
    EXPECT_EQ(t.bishops, sq("c3") | sq("e2"));
    EXPECT_EQ(t.pawns, sq("d5") | sq("e5"));
    EXPECT_EQ(t.queens | t.rooks | t.knights, 0u);
    EXPECT_EQ(t.ep, 43u);  // d6
    EXPECT_EQ(t.rule50, 7u);
    EXPECT_EQ(t.castling, 0u);
    EXPECT_TRUE(t.whiteToMove);
}

#endif

}  // namespace
}  // namespace search
