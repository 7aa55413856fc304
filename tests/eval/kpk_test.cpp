// SPDX-License-Identifier: GPL-3.0-or-later
#include "eval/kpk.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/engine.h"

namespace {

using eval::kpkDefenderToMove;
using eval::kpkPawnToMove;
using eval::kpkWin;

class KingAndPawn : public ::testing::Test {};

// Plain square arithmetic, kept apart from the engine's tables.
bool onBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }
bool adjacent(int a, int b) { return a != b && std::abs(a % 8 - b % 8) <= 1 && std::abs(a / 8 - b / 8) <= 1; }
bool pawnAttacks(int p, int s) { return s / 8 == p / 8 + 1 && std::abs(s % 8 - p % 8) == 1; }
bool legalWhiteToMove(int wk, int bk, int p) {
    return wk != bk && wk != p && bk != p && !adjacent(wk, bk) && !pawnAttacks(p, bk);
}
bool legalBlackToMove(int wk, int bk, int p) { return wk != bk && wk != p && bk != p && !adjacent(wk, bk); }

bool whiteWins(int wk, int bk, int p) { return kpkWin(kpkPawnToMove, wk, bk, p); }
bool blackLoses(int wk, int bk, int p) { return kpkWin(kpkDefenderToMove, wk, bk, p); }

// Whether a queen or rook on q attacks s, the White king on wk blocking.
bool lineAttacks(int q, int s, int wk, bool queen) {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((df == 0 && dr == 0) || (!queen && df != 0 && dr != 0)) continue;
            for (int f = q % 8 + df, r = q / 8 + dr; onBoard(f, r); f += df, r += dr) {
                if (r * 8 + f == s) return true;
                if (r * 8 + f == wk) break;
            }
        }
    return false;
}

// Black to move after a promotion on q with a queen or rook: stalemated?
bool stalemated(int wk, int bk, int q, bool queen) {
    if (lineAttacks(q, bk, wk, queen)) return false;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = bk % 8 + df, r = bk / 8 + dr, s = r * 8 + f;
            if ((df || dr) && onBoard(f, r) && !adjacent(s, wk) && s != wk &&
                (s == q ? !adjacent(q, wk) : !lineAttacks(q, s, wk, queen)))
                return false;
        }
    return true;
}

bool promotionWinsAtOnce(int wk, int bk, int q) {
    if (adjacent(bk, q) && !adjacent(wk, q)) return false;
    return !stalemated(wk, bk, q, true) || !stalemated(wk, bk, q, false);
}

TEST_F(KingAndPawn, ExamplePositions) {
    struct Case {
        int wk, p, bk;
        bool pawnToMove, defenderToMove;
    };
    const Case cases[] = {
        {E6, E5, E8, true, true},   {E5, E4, E8, true, false}, {E5, E4, E7, false, true},
        {A1, A2, A8, false, false}, {A4, B7, A6, true, false},  // White wins only by promoting to a rook; Black takes b7
        {H6, H5, H8, false, false},                             // rook pawn with the king in the corner
        {E1, E2, E7, false, false},                             // defender in front, attacker behind the pawn
    };
    for (const Case& c : cases) {
        EXPECT_EQ(whiteWins(c.wk, c.bk, c.p), c.pawnToMove) << c.wk << " " << c.p << " " << c.bk;
        EXPECT_EQ(blackLoses(c.wk, c.bk, c.p), c.defenderToMove) << c.wk << " " << c.p << " " << c.bk;
    }
    // Why only the rook: a queen on b8 leaves the king on a6 no move and no check.
    EXPECT_TRUE(stalemated(A4, A6, B8, true));
    EXPECT_FALSE(stalemated(A4, A6, B8, false));
}

// Every legal entry agrees with one move of play: White to move wins exactly
// when some move reaches a Black-to-move loss or promotes at once; Black to
// move loses exactly when mated, or when it has a move, cannot take the pawn
// and every move reaches a White-to-move win.
TEST_F(KingAndPawn, EveryEntryFollowsFromOneMove) {
    int whiteWinCount = 0;
    for (int wk = 0; wk < 64; ++wk)
        for (int bk = 0; bk < 64; ++bk)
            for (int p = A2; p <= H7; ++p) {
                if (legalWhiteToMove(wk, bk, p)) {
                    bool win = false;
                    for (int to = 0; to < 64; ++to)
                        if (adjacent(wk, to) && to != p && !adjacent(to, bk) && to != bk && blackLoses(to, bk, p))
                            win = true;
                    const int one = p + 8, two = p + 16;
                    if (one != wk && one != bk) {
                        if (one >= A8) win = win || promotionWinsAtOnce(wk, bk, one);
                        else win = win || blackLoses(wk, bk, one);
                        if (p < A3 && two != wk && two != bk && blackLoses(wk, bk, two)) win = true;
                    }
                    ASSERT_EQ(whiteWins(wk, bk, p), win) << "White to move " << wk << " " << bk << " " << p;
                    whiteWinCount += win;
                }
                if (legalBlackToMove(wk, bk, p)) {
                    bool hasMove = false, allLose = true;
                    for (int to = 0; to < 64; ++to) {
                        if (!adjacent(bk, to) || adjacent(to, wk) || to == wk || pawnAttacks(p, to)) continue;
                        if (to == p && adjacent(wk, p)) continue;  // the pawn is defended
                        hasMove = true;
                        if (to == p || !whiteWins(wk, to, p)) allLose = false;
                    }
                    const bool mated = !hasMove && pawnAttacks(p, bk);
                    ASSERT_EQ(blackLoses(wk, bk, p), mated || (hasMove && allLose))
                        << "Black to move " << wk << " " << bk << " " << p;
                }
            }
    EXPECT_GT(whiteWinCount, 100000);
}

TEST_F(KingAndPawn, SafePromotionWinsAndTakingThePawnDraws) {
    for (int wk = 0; wk < 64; ++wk)
        for (int bk = 0; bk < 64; ++bk)
            for (int p = A2; p <= H7; ++p) {
                if (p >= A7 && legalWhiteToMove(wk, bk, p) && p + 8 != wk && p + 8 != bk &&
                    (!adjacent(bk, p + 8) || adjacent(wk, p + 8)) && !stalemated(wk, bk, p + 8, false)) {
                    EXPECT_TRUE(whiteWins(wk, bk, p)) << wk << " " << bk << " " << p;
                }
                if (legalBlackToMove(wk, bk, p) && adjacent(bk, p) && !adjacent(wk, p)) {
                    EXPECT_FALSE(blackLoses(wk, bk, p)) << wk << " " << bk << " " << p;
                }
            }
}

TEST_F(KingAndPawn, MirroringTheFilesKeepsTheResult) {
    const auto flip = [](int s) { return s ^ 7; };
    for (int wk = 0; wk < 64; ++wk)
        for (int bk = 0; bk < 64; ++bk)
            for (int p = A2; p <= H7; ++p) {
                if (legalWhiteToMove(wk, bk, p)) {
                    ASSERT_EQ(whiteWins(wk, bk, p), whiteWins(flip(wk), flip(bk), flip(p)));
                }
                if (legalBlackToMove(wk, bk, p)) {
                    ASSERT_EQ(blackLoses(wk, bk, p), blackLoses(flip(wk), flip(bk), flip(p)));
                }
            }
}

}  // namespace
