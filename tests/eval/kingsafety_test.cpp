// SPDX-License-Identifier: GPL-3.0-or-later
#include "eval/kingsafety.h"

#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "eval/pawns.h"
#include "eval/pieces.h"
#include "support/engine.h"
#include "support/own_game.h"

namespace {

// The terms are run as the search runs them, recording nothing.
eval::NoTrace untraced;

using eval::EvalState;

class KingSafety : public ::testing::Test {
protected:
    // Runs the piece terms of both sides, then the king-safety step alone;
    // returns the state with acc holding only what the king-safety step added.
    static EvalState kingTerms() {
        EvalState st{};
        eval::preparePieceTerms(pos, st, eval::probePawns(pos, setup.tables().pawns));
        eval::evaluatePieces<White>(pos, st, untraced);
        eval::evaluatePieces<Black>(pos, st, untraced);
        st.acc = 0;
        eval::evaluateKingSafety(pos, st, untraced);
        return st;
    }
    static EvalState kingTerms(const std::string& fen) {
        setup.set("fen " + fen);
        return kingTerms();
    }
};

TEST_F(KingSafety, DangerCountsOnlyWithTheAttackersQueen) {
    // Queen f3, rook d1 and knight c6 all bear on squares next to the king.
    const EvalState withQueen = kingTerms("4k3/8/2N5/8/8/5Q2/8/3R2K1 b - - 0 1");
    EXPECT_EQ(eval::kingAttackCount(withQueen.kingAttack[White]), 3u);
    EXPECT_EQ(eval::kingAttackWeight(withQueen.kingAttack[White]), 80u);
    // (80 x 9) / 8 = 90 in the opening part, plus the Black king's shelter.
    EXPECT_EQ(withQueen.acc, pack(90, 0) + eval::probePawns(pos, setup.tables().pawns).blackShelter);

    // Rook, bishop and knight without a queen: neither danger nor shelter.
    const EvalState noQueen = kingTerms("4k3/8/2N5/6B1/8/8/8/3R2K1 b - - 0 1");
    EXPECT_EQ(eval::kingAttackCount(noQueen.kingAttack[White]), 3u);
    EXPECT_EQ(eval::kingAttackWeight(noQueen.kingAttack[White]), 55u);
    EXPECT_EQ(noQueen.acc, 0);

    // A pawn alone on the king zone: one attacker of weight 0.
    EXPECT_EQ(kingTerms("4k3/8/3P4/8/8/8/8/4K3 b - - 0 1").kingAttack[White], 1u << 16);
}

struct Case {
    const char* what;
    const char* fen;
    PackedScore added;
};

const Case cases[] = {
    {"rook h1 shut in, pawn h2", "4k3/8/8/8/8/8/7P/6KR w - - 0 1", pack(-50, 0)},
    {"rook h1 shut in, pawn h4", "4k3/8/8/8/7P/8/8/6KR w - - 0 1", pack(-30, 0)},
    {"rook h1 shut in, no pawn", "4k3/8/8/8/8/8/8/6KR w - - 0 1", 0},
    {"lowest rook on a1, pawn a3", "4k3/8/8/8/8/P7/1P6/RRK5 w - - 0 1", pack(-40, 0)},
    {"Black rook h8 shut in, pawn h7", "6kr/7p/8/8/8/8/8/4K3 b - - 0 1", pack(50, 0)},
    {"loose enemy pawn beside the king", "4k3/8/8/8/8/8/6p1/6K1 w - - 0 1", 5},
    {"enemy pawn beside the king, defended", "8/8/8/8/8/5k2/6p1/6K1 w - - 0 1", 0},
    {"king on the h-file cut off, no pawn on g", "7k/8/8/8/8/8/8/K5R1 w - - 0 1", pack(5, 20)},
    {"king on the h-file cut off, pawn on g", "7k/6p1/8/8/8/8/8/K5R1 w - - 0 1", 5},
    // Knight c4 and bishop e4 both attacked by the d5 pawn.
    {"two pieces hit by pawns", "4k3/8/8/3p4/2N1B3/8/8/4K3 w - - 0 1", -pack(15, 25)},
};

TEST_F(KingSafety, KingTerms) {
    for (const Case& c : cases) EXPECT_EQ(kingTerms(c.fen).acc, c.added) << c.what;
}

TEST_F(KingSafety, AdjacentKingsCheckEachOther) {
    // Only reachable by hand: move the Black king from d4 next to e1.
    setup.set("fen 8/8/8/8/3k4/8/8/4K3 w - - 0 1");
    pos.pieceAt[D4] = 0;
    pos.pieceAt[E2] = BlackKing;
    pos.pieceBB[BlackKing] = pos.pieceBB[8] = bit(E2);
    pos.blackKingSq = E2;
    setup.setOccupancy(pos.pieceBB[0] | pos.pieceBB[8]);
    kingTerms();
    const PlyState& p = *pos.curPly;
    EXPECT_EQ(p.whiteKingCheckers, bit(E2));
    EXPECT_EQ(p.blackKingCheckers, bit(E1));
    EXPECT_EQ(p.whiteAttacks, tables::kingAttacks[E1]);
    EXPECT_EQ(p.blackAttacks, tables::kingAttacks[E2]);
}

}  // namespace
