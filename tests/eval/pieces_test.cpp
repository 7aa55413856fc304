// SPDX-License-Identifier: GPL-3.0-or-later
#include "eval/pieces.h"

#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "eval/pawns.h"
#include "support/engine.h"
#include "support/own_game.h"

namespace {

// The terms are run as the search runs them, recording nothing.
eval::NoTrace untraced;

using eval::EvalState;

class PieceTerms : public ::testing::Test {
protected:
    // Sets up the position and runs the pieces of both sides; the returned
    // state's acc holds White's terms only (Black's are run afterwards into
    // a separate sum so the attack facts of both sides are complete).
    static EvalState whiteTerms(const std::string& fen) {
        setup.set("fen " + fen);
        EvalState st{};
        eval::preparePieceTerms(pos, st, eval::probePawns(pos, setup.tables().pawns));
        eval::evaluatePieces<White>(pos, st, untraced);
        const PackedScore white = st.acc;
        eval::evaluatePieces<Black>(pos, st, untraced);
        st.acc = white;
        return st;
    }
};

Bitboard squares(std::initializer_list<int> list) {
    Bitboard b = 0;
    for (int s : list) b |= bit(s);
    return b;
}

struct TermCase {
    const char* what;
    const char* fen;
    PackedScore white;
};

// Whole White piece sums worked out by hand, one feature in focus each.
const TermCase termCases[] = {
    // Rook d1 checking along the open d-file: mobility 14 x (2, 3), cover of
    // the king on h1 (3, 1), open file (3, 6) + (20, 10), king in front (15, 0).
    {"rook on an open file with the king in front", "3k4/8/8/8/8/8/8/3R3K b - - 0 1", pack(69, 59)},
    // Knight e5: mobility 4 x (6, 8), loose bishop (5, 5), outpost (2, 3),
    // defended (2, 3), reaching a loose piece (5, 5), fifth rank (2, 2),
    // e-file (3, 3).
    {"defended knight outpost on e5", "k7/8/2b5/4N3/3P4/8/7K/8 w - - 0 1", pack(43, 53)},
    // Bishop a7: mobility b8 only (5, 5) (b6 is not above its rank), loose
    // pawn (3, 4), undefended dark pawn below it +2, pawn colour -(0 + 2/2),
    // trapped by b6 -(40, 40).
    {"bishop trapped by one pawn", "7k/B7/1p6/8/8/8/8/7K w - - 0 1", pack(-33, -30)},
    // With c7 as well: b6 is defended (no threat, no colour target), the
    // colour term is -(0 + 4/2), and the trap costs -(80, 80).
    {"bishop trapped by two pawns", "7k/B1p5/1p6/8/8/8/8/7K w - - 0 1", pack(-77, -77)},
};

TEST_F(PieceTerms, HandWorkedSums) {
    for (const TermCase& c : termCases) EXPECT_EQ(whiteTerms(c.fen).acc, c.white) << c.what;
}

TEST_F(PieceTerms, MirroredPositionGivesTheNegatedSum) {
    // The rook case seen from the other side.
    setup.set("fen 3r3k/8/8/8/8/8/8/3K4 w - - 0 1");
    EvalState st{};
    eval::preparePieceTerms(pos, st, eval::probePawns(pos, setup.tables().pawns));
    eval::evaluatePieces<Black>(pos, st, untraced);
    EXPECT_EQ(st.acc, -pack(69, 59));
}

TEST_F(PieceTerms, CheckingSlidersRecordTheEmptySquaresBetween) {
    const EvalState rook = whiteTerms("3k4/8/8/8/8/8/8/3R3K b - - 0 1");
    const PlyState& p = *pos.curPly;
    EXPECT_EQ(p.blackKingCheckers, squares({D1}));
    EXPECT_EQ(p.blackKingBlockers, squares({D2, D3, D4, D5, D6, D7}));
    EXPECT_EQ(pos.pinnerOf[D2], D1);
    EXPECT_EQ(eval::kingAttackCount(rook.kingAttack[White]), 1u);
    EXPECT_EQ(eval::kingAttackWeight(rook.kingAttack[White]), 25u);

    whiteTerms("8/6k1/8/8/8/8/1Q6/7K b - - 0 1");
    EXPECT_EQ(p.blackKingCheckers, squares({B2}));
    EXPECT_EQ(p.blackKingBlockers, squares({C3, D4, E5, F6}));
    EXPECT_EQ(pos.pinnerOf[C3], B2);
}

TEST_F(PieceTerms, LoneBlockerIsAPinWithTheSliderBehind) {
    // Black rook e8, Black knight e5, White king e1: the knight is pinned.
    whiteTerms("4r1k1/8/8/4n3/8/8/8/4K3 w - - 0 1");
    const PlyState& p = *pos.curPly;
    EXPECT_EQ(p.whiteKingBlockers, squares({E5}));
    EXPECT_EQ(pos.pinnerOf[E5], E8);
    EXPECT_EQ(p.whiteKingCheckers, 0u);
}

TEST_F(PieceTerms, PawnThreatsCountForTheAttacker) {
    // The d5 pawn forks the knight c4 and the bishop e4.
    const EvalState st = whiteTerms("4k3/8/8/3p4/2N1B3/8/8/4K3 w - - 0 1");
    EXPECT_EQ(st.threats[Black], 2);
    EXPECT_EQ(st.threats[White], 0);
    // A knight attacking a rook and a bishop attacking a queen.
    const EvalState heavy = whiteTerms("4k3/8/1r6/3N4/8/1q6/2B5/4K3 b - - 0 1");
    EXPECT_EQ(heavy.threats[White], 2);
}

}  // namespace
