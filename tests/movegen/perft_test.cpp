// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "movegen/perft.h"
#include "support/engine.h"
#include "support/own_game.h"

namespace {

struct PerftCase {
    std::string fen;
    int depth;
    u64 nodes;
};

// The standard positions with every count small enough for a quick run; the
// deeper counts are there for a check by hand ("go perft N").
std::vector<PerftCase> loadCases(u64 maxNodes, const char* file = TROSKAV_TEST_DATA "/perft.epd") {
    std::vector<PerftCase> cases;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::size_t semi = line.find(" ;");
        std::string fen = line.substr(0, semi);
        std::istringstream fields(line.substr(semi));
        for (std::string field; std::getline(fields, field, ';');) {
            std::istringstream f(field);
            std::string d;
            u64 nodes;
            if (f >> d >> nodes && d.size() > 1 && d[0] == 'D' && nodes <= maxNodes)
                cases.push_back({fen, std::stoi(d.substr(1)), nodes});
        }
    }
    return cases;
}

}  // namespace

TEST(Perft, StandardPositions) {
    auto cases = loadCases(5000000);
    ASSERT_GE(cases.size(), 20u);
    for (const PerftCase& c : cases) {
        setup.set("fen " + c.fen);
        EXPECT_EQ(movegen::perft(pos, c.depth), c.nodes) << c.fen << " depth " << c.depth;
    }
}

// Positions that stress the rules the standard set touches lightly: en
// passant into a discovered check, promotions with and without check, and
// castling through attacked squares (counts from an independent generator).
TEST(Perft, RuleCorners) {
    const PerftCase cases[] = {
        {"8/8/8/2k5/2pP4/8/B7/4K3 b - d3 0 3", 3, 492},            // en passant pinned along a diagonal
        {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 6, 1440467},       // en passant with a discovered check
        {"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 6, 1134888},         // double step into a rank pin
        {"8/8/3k4/3p4/8/3P4/3K4/8 w - - 0 1", 4, 3213},            // bare pawns
        {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 3, 27826},   // castling under attack
        {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 4, 1720476},  // castling rights lost by captures
        {"8/P1k5/K7/8/8/8/8/8 w - - 0 1", 4, 1329},                // under-promotion near the king
        {"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 6, 3821001},         // promotion into a rook's line
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 3, 9483},      // promotions with captures
        {"8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", 4, 23527},           // a lone king against queen and knight
    };
    for (const PerftCase& c : cases) {
        setup.set("fen " + c.fen);
        EXPECT_EQ(movegen::perft(pos, c.depth), c.nodes) << c.fen;
    }
}

// Chess960 start positions to depth 4 and later positions with rights on
// inner rooks to depth 3 and beyond (counts from an independent generator).
TEST(Perft, Chess960Positions) {
    test::Chess960Rules rules(setup.pos);
    auto cases = loadCases(1000000, TROSKAV_TEST_DATA "/perft960.epd");
    ASSERT_GE(cases.size(), 150u);
    for (const PerftCase& c : cases) {
        if (c.depth > 4) continue;
        setup.set("fen " + c.fen);
        EXPECT_EQ(movegen::perft(pos, c.depth), c.nodes) << c.fen << " depth " << c.depth;
    }
}
