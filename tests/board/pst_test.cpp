// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "board/pst.h"
#include "support/engine.h"

using board::pst;

// Checks piece-square scores by spot values for both phases of the game, then by two symmetries
// over the whole table, so few numbers need spelling out.
TEST(PieceSquare, TableValues) {
    const struct {
        int piece, square, opening, endgame;
    } cases[] = {
        {WhiteKnight, E4, 20, 8}, {WhitePawn, E4, 4, -12},    {WhiteKing, G1, 49, -50}, {WhiteKing, E1, -1, -28},
        {WhiteRook, D7, 8, 1},    {BlackKnight, E5, -20, -8}, {WhitePawn, E1, 0, 0},    {BlackPawn, D8, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(openingOf(pst[c.piece][c.square]), c.opening) << c.piece << " " << c.square;
        EXPECT_EQ(endgameOf(pst[c.piece][c.square]), c.endgame) << c.piece << " " << c.square;
    }
    EXPECT_EQ(openingOf(pst[WhiteKnight][A8]), -120);
    EXPECT_EQ(openingOf(pst[WhiteKnight][H8]), -120);
    for (int p = 1; p <= 7; ++p)
        for (int s = 0; s < 64; ++s) {
            // 63 - s turns the board half round: Black's e5 (36) takes White's d4 (27) negated,
            // which the wing symmetry below equates with e4.
            EXPECT_EQ(pst[p + 8][s], -pst[p][63 - s]);
            EXPECT_EQ(pst[p][s], pst[p][s ^ 7]);  // symmetric between the wings
        }
}
