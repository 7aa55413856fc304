// SPDX-License-Identifier: GPL-3.0-or-later
// The levels of UCI_Elo and the choice among the searched lines.
#include "search/strength.h"

#include <gtest/gtest.h>

#include <random>

namespace search {
namespace {

// Every knob moves towards full strength as the rating rises, and the top
// of the range is full strength: one line, no caps, no error.
TEST(Strength, LevelsRiseMonotonicallyToFullStrength) {
    auto capOf = [](const StrengthLevel& l) { return l.nodes == 0 ? i64(1) << 62 : l.nodes; };
    StrengthLevel previous = strengthLevel(MinElo);
    EXPECT_GE(previous.lines, 2);
    EXPECT_GT(previous.spread, 0);
    for (int elo = MinElo; elo <= MaxElo; elo += 10) {
        SCOPED_TRACE(elo);
        const StrengthLevel l = strengthLevel(elo);
        EXPECT_GE(l.lines, 1);
        EXPECT_GE(l.depth, 1);
        EXPECT_LE(l.lines, previous.lines);
        EXPECT_GE(l.depth, previous.depth);
        EXPECT_GE(capOf(l), capOf(previous));
        EXPECT_LE(l.spread, previous.spread);
        EXPECT_LE(l.maxLoss, previous.maxLoss);
        previous = l;
    }
    const StrengthLevel top = strengthLevel(MaxElo);
    EXPECT_EQ(top.lines, 1);
    EXPECT_EQ(top.nodes, 0);
    EXPECT_EQ(top.spread, 0);
    // Ratings outside the range count as its ends.
    EXPECT_EQ(strengthLevel(MinElo - 500).depth, strengthLevel(MinElo).depth);
    EXPECT_EQ(strengthLevel(MaxElo + 500).lines, top.lines);
}

// The choice never goes beyond the level's largest loss, always takes the
// best line when the level makes no errors, and errs more often (and by more)
// at a lower level.
TEST(Strength, ChoiceErrsMoreAtLowerLevels) {
    const int scores[] = {120, 95, 60, 10, -150, -900};
    const int count = 6;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    double meanLoss[3] = {0, 0, 0};
    const int levels[3] = {MinElo, 1400, 1900};
    for (int k = 0; k < 3; ++k) {
        const StrengthLevel level = strengthLevel(levels[k]);
        for (int trial = 0; trial < 2000; ++trial) {
            double draws[count];
            for (double& d : draws) d = uniform(random);
            const int chosen = pickLine(scores, count, level, draws);
            ASSERT_GE(chosen, 0);
            ASSERT_LT(chosen, count);
            EXPECT_LE(scores[0] - scores[chosen], level.maxLoss);
            meanLoss[k] += scores[0] - scores[chosen];
        }
    }
    EXPECT_GT(meanLoss[0], meanLoss[1]);
    EXPECT_GT(meanLoss[1], meanLoss[2]);
    EXPECT_GT(meanLoss[2], 0);

    StrengthLevel exact = strengthLevel(1700);
    exact.spread = 0;
    const double draws[count] = {0.1, 0.9, 0.99, 0.5, 0.999, 0.3};
    EXPECT_EQ(pickLine(scores, count, exact, draws), 0);
    // A mate counts as the best there is: a worse line is never played
    // instead at a level whose largest loss is below the mate's margin.
    const int mating[] = {MateScore - 5, 700};
    const double even[2] = {0.0, 0.9999};
    EXPECT_EQ(pickLine(mating, 2, strengthLevel(MinElo), even), 0);
}

}  // namespace
}  // namespace search
