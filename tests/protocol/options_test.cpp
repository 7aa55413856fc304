// The options front ends and match runners use, through pipes: MultiPV,
// the ponder move, Clear Hash.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "movegen/perft.h"
#include "protocol/report.h"
#include "support/engine.h"

namespace {
// The position these tests set up: their own.
test::Game setup;

// Whether `moves` (coordinate texts) can be played one after the other from
// `position` ("startpos ..." or "fen ...", with or without "moves").
bool isLegalLine(const std::string& position, const std::vector<std::string>& moves) {
    test::startEngine();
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
    static const std::regex pattern("info multipv (\\d+) time \\d+ nodes \\d+ nps \\d+ score (cp|mate) (-?\\d+) depth (\\d+) seldepth \\d+ pv (.*)");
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

}  // namespace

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
        EXPECT_EQ(engine.waitFor("bestmove ", 60000, &seen).rfind("bestmove ", 0), 0u);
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
