// SPDX-License-Identifier: GPL-3.0-or-later
// The "eval" command as a front end reads it: the score line first, then one
// table row per term group with its keyword, then the data line, whose
// numbers add up to the score.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine.h"

namespace {

const char* const rows[] = {"material", "imbalance", "psqt", "pawns",   "passed",   "mobility", "threats",
                            "outposts", "lines",     "king", "trapped", "rounding", "scaling"};

TEST(EvalReport, TableAndDataLineAddUpToTheScore) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r1b2rk1/pp1nqppp/2p1p3/3pP3/2PP4/2N2N2/PP1Q1PPP/R3KB1R b KQ - 0 11",
        "8/5pk1/6p1/7p/2R4P/6P1/r4PK1/8 w - - 3 40",
        "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        const test::RunResult r = test::runEngine(std::string("position fen ") + fen + "\neval\nd\nisready\n");
        const std::vector<std::string> out = test::lines(r.output);
        auto at = std::find_if(out.begin(), out.end(),
                               [](const std::string& l) { return l.rfind("info string eval ", 0) == 0; });
        ASSERT_NE(at, out.end());
        const int score = std::stoi(at->substr(17));
        ASSERT_EQ(*++at, "term       white-mg white-eg black-mg black-eg   net-mg   net-eg       cp");
        int tableSum = 0;
        for (const char* row : rows) {
            std::istringstream in(*++at);
            std::string word;
            in >> word;
            ASSERT_EQ(word, row);
            std::vector<int> numbers;
            for (int v; in >> v;) numbers.push_back(v);
            ASSERT_TRUE(numbers.size() == 7 || numbers.size() == 1) << *at;
            if (numbers.size() == 7) {
                EXPECT_EQ(numbers[4], numbers[0] - numbers[2]) << *at;
                EXPECT_EQ(numbers[5], numbers[1] - numbers[3]) << *at;
            }
            tableSum += numbers.back();
        }
        EXPECT_EQ(tableSum, score);
        ASSERT_EQ((++at)->rfind("phase ", 0), 0u);
        std::istringstream totalRow(*++at);
        std::string totalWord;
        int totalValue = 0;
        totalRow >> totalWord >> totalValue;
        ASSERT_EQ(totalWord, "total");
        EXPECT_EQ(totalValue, score);

        std::istringstream data(*++at);
        std::string info, string, keyword, word;
        int phase, scale, total;
        data >> info >> string >> keyword >> word >> phase >> word >> scale >> word >> total;
        ASSERT_EQ(keyword, "evalterms");
        EXPECT_EQ(total, score);
        EXPECT_TRUE(phase >= 0 && phase <= 32 && scale >= 0 && scale <= 255);
        int dataSum = 0;
        for (const char* row : rows) {
            int wo, we, bo, be, cp;
            data >> word >> wo >> we >> bo >> be >> cp;
            ASSERT_EQ(word, row);
            dataSum += cp;
        }
        EXPECT_FALSE(data >> word);
        EXPECT_EQ(dataSum, score);
        EXPECT_EQ((++at)->rfind("info string evalfacts white ", 0), 0u);
        // "eval" leaves the position as it was.
        const std::string placement(fen, std::strchr(fen, ' '));
        EXPECT_NE(r.output.find("Fen: " + placement + " "), std::string::npos);
    }
}

// The facts line read into side -> kind -> its words, sorted, with every
// square turned upside down when `flip` (and the sides swapped with it).
using Facts = std::map<std::string, std::map<std::string, std::vector<std::string>>>;
Facts readFacts(const std::string& line, bool flip) {
    std::istringstream in(line);
    std::string info, string, keyword, word, side, kind;
    in >> info >> string >> keyword;
    EXPECT_EQ(keyword, "evalfacts");
    Facts out;
    while (in >> word) {
        if (word == "white" || word == "black") {
            side = (word == "white") != flip ? "white" : "black";
        } else if (std::isalpha(static_cast<unsigned char>(word[1]))) {
            kind = word;
            out[side][kind];
        } else {
            // A square, or a shut-in piece's square and what shuts it in,
            // those in any order.
            std::vector<std::string> squares;
            for (std::size_t i = 0; i < word.size(); i += 3)
                squares.push_back({word[i], flip ? char('1' + '8' - word[i + 1]) : word[i + 1]});
            std::sort(squares.begin() + 1, squares.end());
            std::string joined = squares[0];
            for (std::size_t i = 1; i < squares.size(); ++i) joined += "/" + squares[i];
            out[side][kind].push_back(joined);
        }
    }
    for (auto& [name, kinds] : out)
        for (auto& [k, words] : kinds) std::sort(words.begin(), words.end());
    return out;
}

// What the evaluation scores on each board, found by hand: passed pawns,
// the three kinds of weak pawn, outposts, a bishop shut in by enemy pawns
// and a rook by its own king (with what shuts each in). The colour mirror
// of each board gives the mirrored facts.
TEST(EvalReport, FactsLineGivesWhatTheTermsScore) {
    const struct {
        const char* fen;
        const char* facts;
    } cases[] = {
        {"4k3/8/3p4/4p3/2P1P3/8/8/4K3 w - - 0 1",
         "white passed isolated c4 e4 doubled backward outposts trapped "
         "black passed isolated doubled backward d6 outposts trapped"},
        {"8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1",
         "white passed isolated a4 d4 f4 d5 doubled d4 d5 backward outposts trapped "
         "black passed isolated a5 f5 d6 doubled backward outposts trapped"},
        {"r1bqkb1r/pp3ppp/2n2n2/3p4/3N4/2N5/PP3PPP/R1BQKB1R w KQkq - 0 8",
         "white passed isolated doubled backward outposts d4 trapped "
         "black passed d5 isolated d5 doubled backward outposts trapped"},
        {"4k3/B1p5/1p6/8/8/8/5PPP/6K1 w - - 0 1",
         "white passed f2 g2 h2 isolated doubled backward outposts trapped a7/b6/c7 "
         "black passed b6 c7 isolated doubled backward outposts trapped"},
        {"4k3/8/8/8/8/8/5PPP/5K1R w - - 0 1",
         "white passed f2 g2 h2 isolated doubled backward outposts trapped h1/f1 "
         "black passed isolated doubled backward outposts trapped"},
    };
    std::string input;
    for (const auto& c : cases)
        input += std::string("position fen ") + c.fen + "\neval\nposition fen " + test::mirrorFen(c.fen) + "\neval\n";
    const test::RunResult r = test::runEngine(input + "isready\n");
    std::vector<std::string> facts;
    for (const std::string& l : test::lines(r.output))
        if (l.rfind("info string evalfacts ", 0) == 0) facts.push_back(l);
    ASSERT_EQ(facts.size(), 2 * std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].fen);
        EXPECT_EQ(facts[2 * i], std::string("info string evalfacts ") + cases[i].facts);
        EXPECT_EQ(readFacts(facts[2 * i + 1], true), readFacts(facts[2 * i], false));
    }
}

}  // namespace
