// SPDX-License-Identifier: GPL-3.0-or-later
// The "eval" command as a front end reads it: the score line first, then one
// table row per term group with its keyword, then the data line, whose
// numbers add up to the score.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
        // "eval" leaves the position as it was.
        const std::string placement(fen, std::strchr(fen, ' '));
        EXPECT_NE(r.output.find("Fen: " + placement + " "), std::string::npos);
    }
}

}  // namespace
