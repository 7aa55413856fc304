// SPDX-License-Identifier: GPL-3.0-or-later
// The options table: how setoption lines are read, what setting each option
// does to the engine, the README's and the manual's lists against the table;
// and, through pipes, the options front ends and match runners use: MultiPV,
// the ponder move, Clear Hash.
#include <gtest/gtest.h>
#include <memory>

#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "movegen/perft.h"
#include "protocol/go.h"
#include "protocol/options.h"
#include "protocol/report.h"
#include "protocol/session.h"
#include "search/limits.h"
#include "search/syzygy.h"
#include "support/engine.h"
#include "support/own_game.h"

namespace {
// Whether `moves` (coordinate texts) can be played one after the other from
// `position` ("startpos ..." or "fen ...", with or without "moves").
bool isLegalLine(const std::string& position, const std::vector<std::string>& moves) {
    std::string played = position.find(" moves") == std::string::npos ? position + " moves" : position;
    for (const std::string& move : moves) {
        setup.set(played);
        Move legal[512];
        const int n = movegen::legalMoves(setup.pos, legal);
        bool found = false;
        char text[6];
        for (int i = 0; i < n; ++i) found = found || move == protocol::moveText(legal[i], text);
        if (!found) return false;
        played += " " + move;
    }
    return true;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

struct Line {
    int number;
    int score;  // mates as ±(100000 - moves)
    int depth;
    std::vector<std::string> moves;
};

// The "info multipv" lines of a search's output.
std::vector<Line> multiPvLines(const std::vector<std::string>& output) {
    static const std::regex pattern(
        "info multipv (\\d+) time \\d+ nodes \\d+ nps \\d+ score (cp|mate) (-?\\d+) depth (\\d+) seldepth \\d+ pv "
        "(.*)");
    std::vector<Line> lines;
    for (const std::string& text : output) {
        std::smatch m;
        if (!std::regex_match(text, m, pattern)) continue;
        int score = std::stoi(m[3]);
        if (m[2] == "mate") score = score > 0 ? 100000 - score : -100000 - score;
        lines.push_back(Line{std::stoi(m[1]), score, std::stoi(m[4]), words(m[5])});
    }
    return lines;
}

// The report's last lines 1..n.
std::vector<Line> finalLines(const std::vector<Line>& lines) {
    std::vector<Line> out;
    for (std::size_t i = lines.size(); i-- > 0;) {
        out.insert(out.begin(), lines[i]);
        if (lines[i].number == 1) break;
    }
    return out;
}

long long nodesOfLastReport(const std::vector<std::string>& output) {
    static const std::regex pattern("info (multipv \\d+ )?time \\d+ nodes (\\d+) .*");
    long long nodes = -1;
    for (const std::string& text : output) {
        std::smatch m;
        if (std::regex_match(text, m, pattern)) nodes = std::stoll(m[2]);
    }
    return nodes;
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The facts a document gives about an option, as text.
struct Listed {
    std::string name, type, defaultValue, range;
    bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& l) {
    return out << l.name << " | " << l.type << " | " << l.defaultValue << " | " << l.range;
}

const char* typeName(protocol::OptionType type) {
    using enum protocol::OptionType;
    return type == Spin ? "spin" : type == Check ? "check" : type == Button ? "button" : "string";
}

std::string defaultText(const protocol::OptionRow& row) {
    using enum protocol::OptionType;
    if (row.type == Spin) return std::to_string(row.defaultValue);
    if (row.type == Check) return row.defaultValue ? "true" : "false";
    return row.type == String ? row.defaultText : "";
}

// Every row of the table, as the README's option table gives them.
std::vector<Listed> tableRows() {
    std::vector<Listed> rows;
    for (const protocol::OptionRow& row : protocol::optionTable())
        rows.push_back(
            {row.name, typeName(row.type), defaultText(row),
             row.type == protocol::OptionType::Spin ? std::to_string(row.min) + ".." + std::to_string(row.max) : ""});
    return rows;
}

}  // namespace

// One rule reads every setoption line: names in any case, spins clamped to
// their range, Hash with its own rule, checks true or false, strings whole.
// At the options' defaults a session gives the clock's own limits: after
// 1.e4 with 60 s on each clock, Black's hard limit is half the clock less
// 10 ms (29.99 s), and the normal limit a 22nd of that (1.363181 s), with
// the soft and easy limits three quarters and a quarter of it. A default
// Move Overhead above 0 would take its milliseconds off all four.
TEST(Options, DefaultsGiveTheClocksOwnLimits) {
    protocol::Session engine;
    test::startEngine(engine);
    test::setPosition(engine, "startpos moves e2e4");
    search::GoRequest go;
    int perft = -1;
    auto pos = std::make_unique<Position>(engine.game());
    ASSERT_FALSE(protocol::parseGo(*pos, "go wtime 60000 btime 60000", go, perft));
    const search::Limits l = search::limitsFor(go, engine.settings().moveOverheadMs, Black);
    EXPECT_EQ(l.hard, 29990000);
    EXPECT_EQ(l.normal, 1363181);
    EXPECT_EQ(l.soft, 1022385);
    EXPECT_EQ(l.easy, 340795);
    EXPECT_FALSE(l.untimed);
}

TEST(Options, SetOptionLinesFollowOneRule) {
    const struct Case {
        const char* line;
        const char* option;  // the row's name; nullptr for an unknown option
        bool usable;
        long number;
        const char* text = "";
    } cases[] = {
        {"setoption name hash value 16", "Hash", true, 16},
        {"setoption name HASHTABLE value 32", "Hash", true, 32},  // the first four letters name Hash
        {"setoption name Hash value 3", "Hash", false, 0},        // out of range: ignored
        {"setoption name Hash value 2049", "Hash", false, 0},
        {"setoption name Hash value lots", "Hash", false, 0},
        {"setoption value 8 name Hash", "Hash", false, 0},
        {"setoption name Has value 16", nullptr, false, 0},
        {"setoption name THREADS value 0", "Threads", true, 1},  // out of range: the nearest bound
        {"setoption name Threads value 100000", "Threads", true, 512},
        {"setoption name multipv value -3", "MultiPV", true, 1},
        {"setoption name move overhead value 9999", "Move Overhead", true, 5000},
        {"setoption name Move Overhead value 12ms", "Move Overhead", true, 12},
        {"setoption name Threads value many", "Threads", false, 0},
        {"setoption name Threads value", "Threads", false, 0},
        {"setoption name Threads", "Threads", false, 0},
        {"setoption name  MultiPV   value 2", "MultiPV", true, 2},
        {"setoption name Ponder value TRUE", "Ponder", true, 1},
        {"setoption name uci_chess960 value False ", "UCI_Chess960", true, 0},
        {"setoption name Ponder value maybe", "Ponder", false, 0},
        {"setoption name Clear Hash", "Clear Hash", true, 0},
        {"setoption name clear hash value now", "Clear Hash", true, 0},
        {"setoption name SyzygyProbeLimit value -1", "SyzygyProbeLimit", true, 0},
        {"setoption name syzygyprobedepth value 1000", "SyzygyProbeDepth", true, 100},
        {"setoption name Syzygy50MoveRule value false", "Syzygy50MoveRule", true, 0},
        {"setoption name SyzygyPath value /tables/a b:/tables/c", "SyzygyPath", true, 0, "/tables/a b:/tables/c"},
        {"setoption name SYZYGYPATH value", "SyzygyPath", true, 0, ""},
        {"setoption name Style value solid", nullptr, false, 0},
        {"setoption name Move Overheads value 5", nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const protocol::OptionSetting s = protocol::readSetOption(c.line);
        // A build without tablebases knows no Syzygy option.
        const bool known = c.option && (search::syzygy::BuiltIn || std::string(c.option).rfind("Syzygy", 0) != 0);
        if (!known) {
            EXPECT_EQ(s.row, nullptr);
            continue;
        }
        ASSERT_NE(s.row, nullptr);
        EXPECT_STREQ(s.row->name, c.option);
        EXPECT_EQ(s.usable, c.usable);
        if (!c.usable) continue;
        if (s.row->type == protocol::OptionType::String) EXPECT_EQ(s.text, c.text);
        else EXPECT_EQ(s.number, c.number);
    }
    // The name of an unknown option, for its reply; no name at all, no reply.
    EXPECT_EQ(protocol::readSetOption("setoption name  Style  value x").name, "Style");
    EXPECT_EQ(protocol::readSetOption("setoption").name.data(), nullptr);
}

// A fresh engine starts at the table's defaults, and each option, set under
// a lower-case name, reaches the value the search reads.
TEST(Options, EverySettingReachesTheEngine) {
    protocol::Session e;
    test::startEngine(e);
    const search::Settings& settings = e.settings();
    const std::map<std::string, std::function<long()>> value = {
        {"Hash", [&] { return settings.hashMegabytes; }},
        {"Threads", [&] { return e.pool().size(); }},
        {"MultiPV", [&] { return settings.multiPV; }},
        {"Ponder", [&] { return settings.ponder; }},
        {"Move Overhead", [&] { return settings.moveOverheadMs; }},
        {"UCI_Chess960", [&] { return e.game().chess960; }},
        {"UCI_ShowWDL", [&] { return settings.showWdl; }},
        {"UCI_LimitStrength", [&] { return settings.limitStrength; }},
        {"UCI_Elo", [&] { return settings.elo; }},
        {"SyzygyProbeDepth", [&] { return settings.tbProbeDepth; }},
        {"Syzygy50MoveRule", [&] { return settings.tbRule50; }},
        {"SyzygyProbeLimit", [&] { return settings.tbProbeLimit; }},
    };
    for (const protocol::OptionRow& row : protocol::optionTable()) {
        using enum protocol::OptionType;
        if (row.type == Button || row.type == String) continue;
        if (row.needsTablebases && !search::syzygy::BuiltIn) continue;
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(value.count(row.name)) << "no way to read the option's value";
        const auto& now = value.at(row.name);
        EXPECT_EQ(now(), row.defaultValue);
        const std::string set = "setoption name " + lowerCase(row.name) + " value ";
        if (row.type == Check) {
            e.setOption((set + "TRUE").c_str());
            EXPECT_EQ(now(), 1);
            e.setOption((set + "perhaps").c_str());
            EXPECT_EQ(now(), 1);
            e.setOption((set + "false").c_str());
            EXPECT_EQ(now(), 0);
        } else {
            e.setOption((set + std::to_string(row.min - 1)).c_str());
            EXPECT_EQ(now(), row.hashRule ? row.defaultValue : row.min);
            // (Not Threads: hundreds of threads are too many for a test.)
            if (std::string(row.name) != "Threads") {
                e.setOption((set + std::to_string(row.max + 1)).c_str());
                EXPECT_EQ(now(), row.hashRule ? row.defaultValue : row.max);
            }
        }
        e.setOption((set + defaultText(row)).c_str());
        EXPECT_EQ(now(), row.defaultValue);
    }
}

// The README's option table and the manual page's option list give every
// row of the table, in its order, with its type, default and range.
TEST(Options, ReadmeAndManualListTheTable) {
    std::vector<Listed> readme;
    {
        std::ifstream in(TROSKAV_README);
        ASSERT_TRUE(in) << TROSKAV_README;
        bool inside = false;
        for (std::string line; std::getline(in, line);) {
            if (line == "| option | type | default | range | meaning |") inside = true;
            else if (inside && line.rfind("|", 0) != 0) break;
            else if (inside && line.rfind("|---", 0) != 0) {
                std::vector<std::string> cells;
                for (std::size_t at = 1; at < line.size();) {
                    const std::size_t bar = line.find(" |", at);
                    std::string cell = line.substr(at, bar - at);
                    cell = std::regex_replace(cell, std::regex("^ +|`"), "");
                    cells.push_back(cell);
                    at = bar == std::string::npos ? line.size() : bar + 2;
                }
                ASSERT_GE(cells.size(), 4u) << line;
                readme.push_back({cells[0], cells[1], cells[2], cells[3]});
            }
        }
    }
    EXPECT_EQ(readme, tableRows());

    // The manual: ".TP", ".B NAME", then "TYPE, MIN to MAX, default D:".
    std::vector<Listed> manual;
    {
        std::ifstream in(TROSKAV_MANUAL);
        ASSERT_TRUE(in) << TROSKAV_MANUAL;
        static const std::regex facts(
            "(spin), (-?\\d+) to (-?\\d+), default ([^:]+):.*|(check|string), default ([^:]+):.*|(button):.*");
        bool inside = false;
        std::string name;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind(".SH", 0) == 0) inside = line == ".SH OPTIONS";
            if (!inside) continue;
            if (line.rfind(".B ", 0) == 0 && name == ".TP") {
                name = line.substr(3);
                continue;
            }
            if (!name.empty() && name != ".TP") {
                std::smatch m;
                if (!std::regex_match(line, m, facts)) ADD_FAILURE() << name << ": " << line;
                else if (m[1].matched)
                    manual.push_back({name, "spin", m[4], std::string(m[2]) + ".." + std::string(m[3])});
                else if (m[5].matched) manual.push_back({name, m[5], m[6], ""});
                else manual.push_back({name, "button", "", ""});
            }
            name = line == ".TP" ? ".TP" : "";
        }
    }
    EXPECT_EQ(manual, tableRows());
}

TEST(Options, MultiPvReportsDistinctLegalLinesBestFirst) {
    test::EngineProcess engine;
    const std::string position = "fen r1bq1rk1/pp1nbppp/2p1pn2/3p4/2PP4/2NBPN2/PP3PPP/R1BQK2R w KQ - 2 8";
    engine.send("setoption name MultiPV value 3");
    engine.send("position " + position);
    engine.send("go depth 11");
    std::vector<std::string> seen;
    const std::string best = engine.waitFor("bestmove ", 60000, &seen);
    ASSERT_EQ(best.rfind("bestmove ", 0), 0u) << best;
    const std::vector<Line> last = finalLines(multiPvLines(seen));
    ASSERT_EQ(last.size(), 3u);
    std::set<std::string> firstMoves;
    for (std::size_t k = 0; k < last.size(); ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_EQ(last[k].number, int(k + 1));
        EXPECT_EQ(last[k].depth, 11);
        ASSERT_FALSE(last[k].moves.empty());
        firstMoves.insert(last[k].moves[0]);
        EXPECT_TRUE(isLegalLine(position, last[k].moves));
        if (k > 0) {
            EXPECT_LE(last[k].score, last[k - 1].score);
        }
    }
    EXPECT_EQ(firstMoves.size(), 3u);
    // The best line's move is played, and its reply is the one expected.
    const std::vector<std::string> answer = words(best);
    EXPECT_EQ(answer[1], last[0].moves[0]);
    if (last[0].moves.size() > 1) {
        ASSERT_EQ(answer.size(), 4u) << best;
        EXPECT_EQ(answer[3], last[0].moves[1]);
    }
    // Every line the search printed is legal, not only the final ones.
    for (const Line& l : multiPvLines(seen)) EXPECT_TRUE(isLegalLine(position, l.moves));

    // More lines than legal moves: all of them.
    const std::string twoMoves = "fen 7k/8/8/8/8/8/8/K6R b - - 0 1";
    engine.send("setoption name MultiPV value 500");
    engine.send("position " + twoMoves);
    engine.send("go depth 6");
    seen.clear();
    ASSERT_EQ(engine.waitFor("bestmove ", 30000, &seen).rfind("bestmove ", 0), 0u);
    const std::vector<Line> both = finalLines(multiPvLines(seen));
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(std::set<std::string>({both[0].moves[0], both[1].moves[0]}), std::set<std::string>({"h8g7", "h8g8"}));
    for (const Line& l : multiPvLines(seen)) EXPECT_LE(l.number, 2);

    // Back to one line: no "multipv" token at all.
    engine.send("setoption name MultiPV value 1");
    engine.send("position " + position);
    engine.send("go depth 5");
    seen.clear();
    ASSERT_EQ(engine.waitFor("bestmove ", 30000, &seen).rfind("bestmove ", 0), 0u);
    for (const std::string& text : seen) EXPECT_EQ(text.find("multipv"), std::string::npos) << text;
}

// A ponder search ended by "ponderhit" names the move and the reply to expect.
TEST(Options, PonderhitEndsWithALegalPonderMove) {
    test::EngineProcess engine;
    const std::string position = "startpos moves e2e4 c7c5 g1f3";
    engine.send("setoption name Ponder value true");
    engine.send("position " + position);
    engine.send("go ponder wtime 2000 btime 2000 winc 20 binc 20");
    ASSERT_EQ(engine.waitFor("info depth 6", 30000), "info depth 6");
    engine.send("ponderhit");
    const std::string best = engine.waitFor("bestmove ", 30000);
    const std::vector<std::string> answer = words(best);
    ASSERT_EQ(answer.size(), 4u) << best;
    EXPECT_EQ(answer[2], "ponder");
    EXPECT_TRUE(isLegalLine(position, {answer[1], answer[3]})) << best;
}

// Clear Hash forgets what a search leaves behind: the next search is the
// search of a fresh start, node for node.
TEST(Options, ClearHashMakesTheNextSearchAFreshOne) {
    test::EngineProcess engine;
    const std::string position = "position fen r1bq1rk1/pp1nbppp/2p1pn2/3p4/2PP4/2NBPN2/PP3PPP/R1BQK2R w KQ - 2 8";
    auto search = [&] {
        engine.send("go depth 9");
        std::vector<std::string> seen;
        test::expectBestMove(engine, 60000, &seen);
        return nodesOfLastReport(seen);
    };
    engine.send("ucinewgame");
    engine.send(position);
    const long long fresh = search();
    const long long warm = search();
    engine.send("setoption name Clear Hash");
    const long long cleared = search();
    EXPECT_GT(fresh, 0);
    EXPECT_NE(warm, fresh);  // the tables did carry over, so the clear had work to do
    EXPECT_EQ(cleared, fresh);
}
