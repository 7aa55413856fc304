// SPDX-License-Identifier: GPL-3.0-or-later
// What the reports say about the result: the win-draw-loss model's figures
// and the scores a root verdict of the tables gives.
#include "search/outcome.h"

#include <gtest/gtest.h>

#include "search/score.h"
#include "support/engine.h"

namespace search {
namespace {

// Over the whole range of scores and material: the figures are permille
// that sum to 1000, mirror when the score changes sign, never favour the
// side the score is against, and grow (or shrink) steadily with the score.
TEST(WdlModel, FiguresAreConsistentOverScoresAndMaterial) {
    for (int material = 0; material <= 80; material += 4) {
        WdlFigures previous{0, 0, 1000};
        for (int score = -3000; score <= 3000; score += 7) {
            SCOPED_TRACE(testing::Message() << "material " << material << " score " << score);
            const WdlFigures f = wdlOf(score, material);
            EXPECT_EQ(f.win + f.draw + f.loss, 1000);
            EXPECT_GE(f.win, 0);
            EXPECT_GE(f.draw, 0);
            EXPECT_GE(f.loss, 0);
            const WdlFigures mirrored = wdlOf(-score, material);
            EXPECT_EQ(mirrored.win, f.loss);
            EXPECT_EQ(mirrored.loss, f.win);
            if (score > 0) {
                EXPECT_GE(f.win, f.loss);
            }
            EXPECT_GE(f.win, previous.win);
            EXPECT_LE(f.loss, previous.loss);
            previous = f;
        }
        // A rook up is mostly won.
        EXPECT_GT(wdlOf(500, material).win, 500);
    }
    // A level game is drawn the more often the less material is left, and
    // mostly drawn in an ending.
    for (int material = 4; material <= 80; material += 4)
        EXPECT_LE(wdlOf(0, material).draw, wdlOf(0, material - 4).draw) << material;
    EXPECT_GT(wdlOf(0, 30).draw, 700);
}

TEST(WdlModel, MatesAndTablebaseScoresAreCertain) {
    const struct {
        int score;
        WdlFigures expected;
    } cases[] = {
        {mateIn(1), {1000, 0, 0}}, {mateIn(40), {1000, 0, 0}},     {matedIn(2), {0, 0, 1000}},
        {TbWin - 5, {1000, 0, 0}}, {TbWinBound + 1, {1000, 0, 0}}, {5 - TbWin, {0, 0, 1000}},
    };
    for (const auto& c : cases) {
        for (int material : {0, 30, 78}) {
            const WdlFigures f = wdlOf(c.score, material);
            EXPECT_EQ(f.win, c.expected.win) << c.score;
            EXPECT_EQ(f.draw, c.expected.draw) << c.score;
            EXPECT_EQ(f.loss, c.expected.loss) << c.score;
        }
    }
}

TEST(WdlModel, MaterialCountsBothSides) {
    test::Game game;
    const struct {
        const char* position;
        int material;
    } cases[] = {
        {"startpos", 78},
        {"fen 8/8/3k4/8/2n5/2K5/8/1B6 w - - 0 1", 6},
        {"fen 8/5k2/8/3pq3/8/2K5/4R3/8 w - - 0 1", 15},
        {"fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
    };
    for (const auto& c : cases) {
        game.set(c.position);
        EXPECT_EQ(modelMaterial(game.pos), c.material) << c.position;
    }
}

// A verdict rules the score: a draw is 0 whatever was searched, a win or a
// loss keeps a mate and a tablebase score of its own sign and turns anything
// else into the band's score at the root's distance to zeroing.
TEST(RootVerdicts, ScoresCarryTheTablesVerdict) {
    const int band = TbWin - 12;
    const struct {
        RootVerdict verdict;
        int searched, reported;
    } cases[] = {
        {RootVerdict::None, -688, -688},
        {RootVerdict::None, mateIn(3), mateIn(3)},
        {RootVerdict::Draw, -688, 0},
        {RootVerdict::Draw, 38, 0},
        {RootVerdict::Draw, TbWin - 3, 0},
        {RootVerdict::Win, 612, band},
        {RootVerdict::Win, -40, band},
        {RootVerdict::Win, 0, band},
        {RootVerdict::Win, TbWin - 3, TbWin - 3},
        {RootVerdict::Win, mateIn(7), mateIn(7)},
        {RootVerdict::Win, 3 - TbWin, band},
        {RootVerdict::Loss, 250, -band},
        {RootVerdict::Loss, matedIn(6), matedIn(6)},
        {RootVerdict::Loss, 9 - TbWin, 9 - TbWin},
    };
    for (const auto& c : cases) EXPECT_EQ(verdictScore(c.verdict, 12, c.searched), c.reported) << c.searched;
    // However long the distance, the score stays in the band.
    EXPECT_GT(verdictScore(RootVerdict::Win, 5000, 0), TbWinBound);
    EXPECT_LT(verdictScore(RootVerdict::Loss, 5000, 0), -TbWinBound);
    EXPECT_LT(verdictScore(RootVerdict::Win, 5000, 0), MateBound);
}

}  // namespace
}  // namespace search
