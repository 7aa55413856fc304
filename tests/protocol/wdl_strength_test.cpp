// SPDX-License-Identifier: GPL-3.0-or-later
// UCI_ShowWDL and UCI_LimitStrength with UCI_Elo, through pipes as a front
// end uses them.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "movegen/perft.h"
#include "protocol/report.h"
#include "support/engine.h"

namespace {

std::vector<std::string> searchLines(test::EngineProcess& engine, const std::string& position, const std::string& go) {
    std::vector<std::string> seen;
    test::searchBestMove(engine, position, go, 60000, &seen);
    return seen;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The legal moves of a position ("startpos ..." or "fen ...") as texts.
std::set<std::string> legalMoves(const std::string& position) {
    test::Game game;
    game.set(position);
    Move moves[movegen::MaxMoves];
    const int n = movegen::legalMoves(game.pos, moves);
    std::set<std::string> texts;
    char text[6];
    for (int i = 0; i < n; ++i) texts.insert(protocol::moveText(moves[i], text));
    return texts;
}

std::string field(const std::string& line, const std::string& name) {
    const std::vector<std::string> w = words(line);
    for (std::size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == name) return w[i + 1];
    return "";
}

}  // namespace

// Off by default; when set, every line with a score has the figures right
// after it: they sum to 1000, never favour the side the score is against,
// and a mate is certain either way.
TEST(ShowWdl, FiguresFollowEveryScore) {
    test::EngineProcess engine;
    const std::string middlegame = "fen r1bq1rk1/pp1nbppp/2p1pn2/3p4/2PP4/2NBPN2/PP3PPP/R1BQK2R w KQ - 2 8";
    for (const std::string& line : searchLines(engine, middlegame, "go depth 6"))
        EXPECT_EQ(line.find(" wdl "), std::string::npos) << line;

    engine.send("setoption name UCI_ShowWDL value true");
    static const std::regex scored(
        " score (cp|mate) (-?\\d+)(?: lowerbound| upperbound)? wdl (\\d+) (\\d+) (\\d+) depth ");
    const struct {
        std::string position;
        const char* certain;  // the figures the last line must give, or nullptr
    } cases[] = {
        {middlegame, nullptr},
        {"startpos moves f2f3 e7e5 g2g4", " wdl 1000 0 0 "},       // Black mates at once
        {"startpos moves f2f3 e7e5 g2g4 d8h4", " wdl 0 0 1000 "},  // mated: no move left
        {"fen k7/8/1K6/8/8/8/8/7R b - - 0 1", " wdl 0 0 1000 "},   // mated after the only move
        {"fen 4k3/8/8/8/8/8/8/RQ2K3 w - - 0 1", nullptr},          // far ahead
    };
    engine.send("setoption name MultiPV value 2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        std::string last;
        for (const std::string& line : searchLines(engine, c.position, "go depth 8")) {
            if (line.find(" score ") == std::string::npos) continue;
            std::smatch m;
            ASSERT_TRUE(std::regex_search(line, m, scored)) << line;
            const int score = std::stoi(m[2]), win = std::stoi(m[3]), draw = std::stoi(m[4]), loss = std::stoi(m[5]);
            EXPECT_EQ(win + draw + loss, 1000) << line;
            if (score > 0) {
                EXPECT_GE(win, loss) << line;
            }
            if (score < 0) {
                EXPECT_LE(win, loss) << line;
            }
            if (m[1] == "mate") {
                EXPECT_EQ(score > 0 ? win : loss, 1000) << line;
            }
            if (field(line, "multipv").empty() || field(line, "multipv") == "1") last = line;
        }
        ASSERT_FALSE(last.empty());
        if (c.certain) {
            EXPECT_NE(last.find(c.certain), std::string::npos) << last;
        }
    }
    engine.send("setoption name UCI_ShowWDL value false");
    for (const std::string& line : searchLines(engine, middlegame, "go depth 5"))
        EXPECT_EQ(line.find(" wdl "), std::string::npos) << line;
}

// A limited search plays a legal move quickly, names it in its last line
// (the line it was chosen by, as searched), and at the lowest level does not
// always play the move its search ranked first.
TEST(LimitStrength, WeakLevelsPlayTheLineTheyReport) {
    test::EngineProcess engine;
    engine.send("setoption name UCI_LimitStrength value true");
    engine.send("setoption name UCI_Elo value 1000");
    ASSERT_TRUE(engine.ready());
    const std::string positions[] = {
        "startpos",
        "startpos moves e2e4 e7e5 g1f3 b8c6 f1b5",
        "fen r1bq1rk1/pp1nbppp/2p1pn2/3p4/2PP4/2NBPN2/PP3PPP/R1BQK2R w KQ - 2 8",
        "fen 8/5k2/8/3p4/3P4/2K5/4R3/6r1 w - - 0 1",
    };
    int otherThanFirst = 0, searches = 0;
    for (int round = 0; round < 4; ++round) {
        for (const std::string& position : positions) {
            SCOPED_TRACE(position);
            const std::vector<std::string> lines =
                searchLines(engine, position, "go wtime 4000 btime 4000 winc 40 binc 40");
            ASSERT_GE(lines.size(), 3u);
            const std::vector<std::string> best = words(lines.back());
            EXPECT_TRUE(legalMoves(position).count(best[1])) << lines.back();
            const std::string& last = lines[lines.size() - 2];
            EXPECT_EQ(field(last, "multipv"), "") << last;
            EXPECT_EQ(field(last, "pv"), best[1]) << last;
            EXPECT_LT(std::stoi(field(last, "time")), 1000) << last;
            // The search ranked its lines; the move played is one of them.
            std::string ranked;
            std::set<std::string> searched;
            for (const std::string& line : lines) {
                if (field(line, "multipv").empty()) continue;
                searched.insert(field(line, "pv"));
                if (field(line, "multipv") == "1") ranked = field(line, "pv");
            }
            EXPECT_TRUE(searched.count(best[1])) << lines.back();
            otherThanFirst += best[1] != ranked;
            ++searches;
        }
    }
    EXPECT_GT(otherThanFirst, 0) << searches << " searches";
}

// The top of the range, as the engine announces it, is full strength: the
// same search, node for node; a rating above it is the top. The top is where
// full strength was measured, so no number promises more than it plays.
TEST(LimitStrength, TopLevelSearchesAsFullStrength) {
    std::string top;
    {
        test::EngineProcess engine;
        engine.send("uci");
        const std::string line = engine.waitFor("option name UCI_Elo ", 30000);
        top = field(line, "max");
        ASSERT_FALSE(top.empty()) << line;
    }
    EXPECT_EQ(std::stoi(top) % 50, 0) << top;
    const std::string position = "fen r1bq1rk1/pp1nbppp/2p1pn2/3p4/2PP4/2NBPN2/PP3PPP/R1BQK2R w KQ - 2 8";
    const std::string levels[] = {"", top, std::to_string(std::stoi(top) + 400)};
    std::string answers[std::size(levels)];
    for (std::size_t i = 0; i < std::size(levels); ++i) {
        test::EngineProcess engine;
        if (!levels[i].empty()) {
            engine.send("setoption name UCI_LimitStrength value true");
            engine.send("setoption name UCI_Elo value " + levels[i]);
        }
        const std::vector<std::string> lines = searchLines(engine, position, "go depth 9 wtime 600000 btime 600000");
        answers[i] = field(lines[lines.size() - 2], "nodes") + " " + lines.back();
    }
    EXPECT_EQ(answers[1], answers[0]);
    EXPECT_EQ(answers[2], answers[0]);
}
