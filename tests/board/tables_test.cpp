// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "board/tables.h"
#include "support/engine.h"
#include "support/own_game.h"

using namespace tables;

namespace {

// Compares precomputed board tables with hand-picked entries and, for sliding pieces, with an
// independent walk over the board. Expected sets are built by setting one bit per listed square,
// so order and repeats make no difference. Slider lookups through the position depend on the
// occupancy last given to setup, which must therefore be set before they are queried.
Bitboard squares(std::initializer_list<int> list) {
    Bitboard b = 0;
    for (int s : list) b |= bit(s);
    return b;
}

class Tables : public ::testing::Test {};

}  // namespace

TEST_F(Tables, FirstDrawnKeyIsTheSideKey) {
    EXPECT_EQ(sideKey, 0x1220AB8C8D92BD3DULL);
    EXPECT_EQ(castleKey[0], 0u);
    // The index is a four-bit mask, and a combined key is the XOR of its single-bit keys: 3 is 1
    // and 2.
    EXPECT_EQ(castleKey[3], castleKey[1] ^ castleKey[2]);
    EXPECT_EQ(castleKey[15], castleKey[1] ^ castleKey[2] ^ castleKey[4] ^ castleKey[8]);
}

TEST_F(Tables, RotatedLayouts) {
    EXPECT_EQ(indexA8H1[A1], 0);
    EXPECT_EQ(indexA8H1[A2], 1);
    EXPECT_EQ(indexA8H1[B1], 2);
    EXPECT_EQ(indexA8H1[A3], 3);
    EXPECT_EQ(indexA1H8[H1], 0);
    EXPECT_EQ(indexA1H8[G1], 1);
    EXPECT_EQ(indexA1H8[H2], 2);
    // The diagonals are numbered from the h1 corner, so 1 + 2 + ... + 7 = 28 squares come before
    // the long one starting on a1.
    EXPECT_EQ(indexA1H8[A1], 28);
    EXPECT_EQ(indexA1H8[B2], 29);
    EXPECT_EQ(indexA1H8[A8], 63);
    // Each layout is a permutation of the squares.
    for (auto* index : {indexL90, indexA8H1, indexA1H8}) {
        Bitboard seen = 0;
        // Only 64 different indexes fill all the bits; a duplicate would leave a gap.
        for (int s = 0; s < 64; ++s) seen |= bit(index[s]);
        EXPECT_EQ(seen, ~Bitboard{0});
    }
}

// Slider lookups agree with a square-by-square walk for random occupancies.
TEST_F(Tables, SliderLookupsMatchRayWalks) {
    // The fixed seed makes a failure repeatable. It must not be zero, since shifts and XORs would
    // then yield zero for ever.
    u64 seed = 12345;
    auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    auto walk = [](int s, Bitboard occ, const int(*dirs)[2]) {
        Bitboard b = 0;
        for (int d = 0; d < 4; ++d)
            for (int f = fileOf(s) + dirs[d][0], r = rankOf(s) + dirs[d][1]; f >= 0 && f < 8 && r >= 0 && r < 8;
                 f += dirs[d][0], r += dirs[d][1]) {
                b |= bit(r * 8 + f);
                // The blocker itself is attacked, so its bit is set before the ray stops.
                if (occ & bit(r * 8 + f)) break;
            }
        return b;
    };
    static const int rookDirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    static const int bishopDirs[4][2] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    for (int trial = 0; trial < 2000; ++trial) {
        // ANDing two draws leaves about a quarter of the squares occupied, so rays of varied
        // length occur.
        Bitboard occ = next() & next();
        if (trial == 0) occ = 0;
        if (trial == 1) occ = ~Bitboard{0};
        setup.setOccupancy(occ);
        for (int s = 0; s < 64; ++s) {
            ASSERT_EQ(pos.rookAttacks(s), walk(s, occ, rookDirs)) << s;
            ASSERT_EQ(pos.bishopAttacks(s), walk(s, occ, bishopDirs)) << s;
        }
    }
    setup.setOccupancy(0);
    EXPECT_EQ(pos.rookAttacks(A1), (rankMask[0] | fileMask[0]) & ~bit(A1));
    // The a1-h8 direction has no other square through a8, so nothing is attacked.
    EXPECT_EQ(a1h8Attacks[A8][0], 0u);
    EXPECT_EQ(a8h1Attacks[A8][0], squares({B7, C6, D5, E4, F3, G2, H1}));
    setup.setOccupancy(~Bitboard{0});
    EXPECT_EQ(pos.rookAttacks(A1), squares({B1, A2}));
}

TEST_F(Tables, KingEvasionAndCheckBlock) {
    // Squares on the checker's line are excluded, even behind the king: e2 here, and both d5 and
    // f3 for c6 against e4.
    EXPECT_EQ(kingEvasion[E1][E8], squares({D1, D2, F1, F2}));
    EXPECT_EQ(kingEvasion[E1][F2], squares({D1, D2, E2, F1, F2}));
    EXPECT_EQ(kingEvasion[E4][C6], kingAttacks[E4] & ~squares({D5, F3}));
    EXPECT_EQ(kingEvasion[E4][F6], kingAttacks[E4]);
    EXPECT_EQ(kingEvasion[E4][E4], 0u);
    EXPECT_EQ(checkBlock[E1][F3], bit(F3));  // knight: no common line
    // The set holds the squares between king and checker plus the checker's own, where a capture
    // ends the check.
    EXPECT_EQ(checkBlock[E1][E3], squares({E2, E3}));
    EXPECT_EQ(checkBlock[E1][E1], bit(E1));
    EXPECT_EQ(checkBlock[A1][H8], squares({B2, C3, D4, E5, F6, G7, H8}));
}

TEST_F(Tables, LineKind) {
    EXPECT_EQ(lineKind[A1][H8], 1);
    EXPECT_EQ(lineKind[H1][A8], 0);
    EXPECT_EQ(lineKind[A1][H1], 2);
    EXPECT_EQ(lineKind[A1][A8], 3);
    // 37 marks two squares without a common line, and also a square paired with itself.
    EXPECT_EQ(lineKind[A1][B3], 37);
    for (int s = 0; s < 64; ++s) EXPECT_EQ(lineKind[s][s], 37);
}

TEST_F(Tables, LeapersPawnsAndPawnMasks) {
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(pawnAttacksWhite[56 + f], 0u);
        EXPECT_EQ(pawnAttacksBlack[f], 0u);
    }
    EXPECT_EQ(pawnAttacksWhite[A2], bit(B3));
    EXPECT_EQ(pawnAttacksBlack[H7], bit(G6));
    EXPECT_EQ(knightAttacks[A1], squares({B3, C2}));
    EXPECT_EQ(popCount(knightAttacks[D4]), 8);
    EXPECT_EQ(escortZoneWhite[A6], squares({B7, B8}));
    // A pawn on e2 is treated as if on e3: five moves to promote.
    EXPECT_EQ(outOfSquareWhite[E2], outOfSquareWhite[E3]);
    // The set holds king squares too far from e8: a1 is seven steps away, more than the pawn's
    // five, while c3 is exactly five.
    EXPECT_TRUE(outOfSquareWhite[E3] & bit(A1));
    EXPECT_FALSE(outOfSquareWhite[E3] & bit(C3));
    EXPECT_EQ(passedMaskWhite[E4], (fileMask[3] | fileMask[4] | fileMask[5]) & ranksAbove[3]);
    // Two files left of b3 is off the board, so the entry is empty instead of wrapping to another
    // rank.
    EXPECT_EQ(squareTwoLeft[B3], 0u);
    EXPECT_EQ(squareTwoLeft[C3], bit(A3));
}
