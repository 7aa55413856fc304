// SPDX-License-Identifier: GPL-3.0-or-later
#include "eval/pawns.h"

#include <gtest/gtest.h>

#include <random>

#include "board/board.h"
#include "movegen/perft.h"
#include "support/engine.h"
#include "support/own_game.h"

namespace {

using eval::PawnEntry;

class PawnStructure : public ::testing::Test {
protected:
    static PawnEntry entryOf(const std::string& fen) {
        setup.set("fen " + fen);
        PawnEntry e{};
        eval::evaluatePawns(pos, e);
        return e;
    }
};

TEST_F(PawnStructure, HandScoredEntries) {
    struct Case {
        const char* fen;
        PackedScore score;
        int whitePassed, whiteDraw, blackDraw, whiteLight, whiteDark;
    };
    const Case cases[] = {
        // Symmetric: one island each, castling rights cancel. Eight files, none
        // free: fileDrawFactor[8] = 0. Rank 2 light squares a2, c2, e2, g2: 1 + 2 + 2 + 1.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0, 0, 0, 6, 6},
        // a7: base (60, 75), outside (10, 20), isolated on an open file -(15, 20),
        // one island -3, king distances to a8: 10 * 42 - 5 * 42, both kings 42
        // from a7. One free file: 5 * 5; no Black pawn: 6 * 6. a7 is dark.
        {"7k/P7/8/8/8/8/8/7K w - - 0 1", pack(60 + 10 - 15, 75 + 20 - 20 - 3 + 210), 1, 25, 36, 0, 1},
        // e4: doubled and isolated on an open file -(10, 18) - (15, 20), passed
        // (10, 10), king distances to e5: 2 * 18 - 1 * 24. e3 (e4 in front):
        // -(4, 8) - (5, 8). One island -3. King proximity: Black 18, White 24.
        // e4 is light (weight 5), e3 dark (weight 3).
        {"7k/8/8/8/4P3/4P3/8/K7 w - - 0 1", pack(-10 - 15 + 10 - 4 - 5, -18 - 20 + 10 + 36 - 24 - 8 - 8 - 3 + 18 - 24),
         1 << 4, 25, 36, 5, 3},
        // d5, e5: both passed (20, 25) + outside (2, 5); e5 connected to d5 (5, 10)
        // twice; king distances to d6: 4 * 24 - 2 * 30, to e6: 4 * 18 - 2 * 30;
        // one island; proximity Black 18, White 24. d5 light, e5 dark.
        {"7k/8/8/3PP3/8/8/8/K7 w - - 0 1", pack(22 + 32, 30 + 36 + 30 + 20 + 12 - 3 - 6), 0x18, 16, 36, 5, 5},
        // d3 is backward: it finds a neighbour only on d4, which e5 attacks,
        // open file (10, 15). c4 is passed and defended by d3 (nothing extra on
        // its fourth rank): (10, 10), king distances to c5: 2 * 30 - 1 * 24. One
        // island. Black's e5 is isolated on an open file (15, 20) and a
        // candidate (5, 5). Both nearest kings 18.
        {"7k/8/8/4p3/2P5/3P4/8/K7 w - - 0 1", pack(-10 + 10 + 15 - 5, -15 + 10 + 36 - 3 + 20 - 5 + 3), 0x04, 16, 25, 6,
         0},
        // No pawns: castling terms only (one White right, two Black), no king
        // proximity, both draw factors 6 * 6.
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", pack(5 - 10, 0), 0, 36, 36, 0, 0},
    };
    for (const Case& c : cases) {
        const PawnEntry e = entryOf(c.fen);
        EXPECT_EQ(e.key, pos.curPly->pawnKey) << c.fen;
        EXPECT_EQ(e.score, c.score) << c.fen;
        EXPECT_EQ(e.whitePassedFiles, c.whitePassed) << c.fen;
        EXPECT_EQ(e.blackPassedFiles, 0) << c.fen;
        EXPECT_EQ(e.whiteDrawFactor, c.whiteDraw) << c.fen;
        EXPECT_EQ(e.blackDrawFactor, c.blackDraw) << c.fen;
        EXPECT_EQ(e.whiteLightPawns, c.whiteLight) << c.fen;
        EXPECT_EQ(e.whiteDarkPawns, c.whiteDark) << c.fen;
    }
}

TEST_F(PawnStructure, PassedWhenTheOnlyStopperIsOutnumbered) {
    struct Case {
        const char* fen;
        int whitePassed;
    };
    const Case cases[] = {
        {"7k/8/8/3p4/4P3/8/8/K7 w - - 0 1", 0},         // d5 stops e4, nothing defends e4
        {"7k/8/8/3p4/4P3/3P4/8/K7 w - - 0 1", 1 << 4},  // d3 defends: one against one
        {"7k/8/8/3p4/4P3/5P2/8/K7 w - - 0 1", 1 << 4},  // f3 likewise
        {"7k/8/3p4/8/4P3/3P4/8/K7 w - - 0 1", 0},       // d6 is not on the capture square
        {"7k/8/8/3p1p2/4P3/3P4/8/K7 w - - 0 1", 0},     // two stoppers, one defender
    };
    for (const Case& c : cases) EXPECT_EQ(entryOf(c.fen).whitePassedFiles & (1 << 4), c.whitePassed) << c.fen;
}

TEST_F(PawnStructure, ShelterCountsShieldStormAndCastling) {
    // Intact g1 shield: the shield sum of unmoved pawns counts 10; Black's
    // pawns on their second rank cost no storm.
    setup.set("fen 6k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1");
    EXPECT_EQ(eval::shelterAt<White>(pos, G1), 10);
    EXPECT_EQ(eval::shelterAt<Black>(pos, G8), 10);
    // No enemy pawn on a shelter file is a storm cost too: 5 + 10 + 10.
    setup.set("fen 6k1/8/8/8/8/8/5PPP/6K1 w - - 0 1");
    EXPECT_EQ(eval::shelterAt<White>(pos, G1), 10 + 25);
    // h-pawn gone: shelter[0][0] = 30 on the edge file.
    setup.set("fen 6k1/5ppp/8/8/8/8/5PP1/6K1 w - - 0 1");
    EXPECT_EQ(eval::shelterAt<White>(pos, G1), 30);
    // A Black pawn on g3 (third rank of the king's file) adds storm 50.
    setup.set("fen 6k1/5p1p/8/8/8/6p1/5PP1/6K1 w - - 0 1");
    EXPECT_EQ(eval::shelterAt<White>(pos, G1), 30 + 50);
    // King on e1 with the right to castle short takes the g1 shelter + 5
    // instead of its own: f2 only (55 + 30), no pawn on its centre diagonal (4).
    const PawnEntry e = entryOf("4k3/pppppppp/8/8/8/8/5PPP/4K2R w K - 0 1");
    EXPECT_EQ(eval::shelterAt<White>(pos, E1), 55 + 30 + 4);
    EXPECT_EQ(e.whiteShelter, pack(10 + 5, 0));
    // Black's king: no White pawn on the e- and d-files, storm 10 + 10.
    EXPECT_EQ(e.blackShelter, pack(10 + 20, 0));
    // Intact shields at the start: 10 on e1 and e8 (g1 gives 10 + 5).
    const PawnEntry start = entryOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(start.whiteShelter, pack(10, 0));
    EXPECT_EQ(start.blackShelter, pack(10, 0));
}

TEST_F(PawnStructure, ProbeComputesOnMissAndKeepsOnHit) {
    setup.set("fen 7k/P7/8/8/8/8/8/7K w - - 0 1");
    PawnEntry& first = eval::probePawns(pos, setup.tables().pawns);
    EXPECT_EQ(&first, &setup.tables().pawns.slot(pos.curPly->pawnKey));
    EXPECT_EQ(first.key, pos.curPly->pawnKey);
    const PackedScore score = first.score;
    first.score += 1;  // a hit must not recompute
    EXPECT_EQ(eval::probePawns(pos, setup.tables().pawns).score, score + 1);
    first.key ^= 1;  // a different key in the slot must be replaced
    EXPECT_EQ(eval::probePawns(pos, setup.tables().pawns).score, score);
}

// The probe keeps the part of an entry that depends on the pawns alone and
// reuses it after king moves and lost castling rights: every entry it gives
// must equal the one computed afresh, at every position of random games.
TEST_F(PawnStructure, EntriesFromKeptStructuresEqualFreshOnes) {
    const char* starts[] = {"startpos", "fen r3k2r/pp3ppp/2p5/3pP3/3P4/2P5/PP3PPP/R3K2R w KQkq d6 0 1",
                            "fen 8/5k2/1p3pp1/p1p4p/P1P4P/1P3PP1/5K2/8 w - - 0 1"};
    std::mt19937 rng(7);
    int plies = 0;
    for (const char* start : starts) {
        for (int game = 0; game < 4; ++game) {
            setup.set(start);
            for (int ply = 0; ply < 150; ++ply, ++plies) {
                PawnEntry fresh{};
                eval::evaluatePawns(pos, fresh);
                const PawnEntry& kept = eval::probePawns(pos, setup.tables().pawns);
                ASSERT_TRUE(kept == fresh) << start << " ply " << ply;
                Move moves[movegen::MaxMoves];
                const int n = movegen::legalMoves(pos, moves);
                if (n == 0 || pos.curPly->rule50 >= 100) break;
                pos.makeMove(moves[rng() % n]);
            }
        }
    }
    EXPECT_GT(plies, 1000);
}

}  // namespace

TEST(PawnTables, ShelterTableIsSymmetric) {
    EXPECT_EQ(eval::shelterTable[0].files[0], tables::fileMask[0]);
    EXPECT_EQ(eval::shelterTable[0].files[1], tables::fileMask[1]);
    EXPECT_EQ(eval::shelterTable[7].files[0], tables::fileMask[7]);
    EXPECT_EQ(eval::shelterTable[7].files[2], tables::fileMask[5]);
    for (int f = 0; f < 4; ++f)
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(eval::shelterTable[f].kingFileWeights[j], eval::shelterTable[7 - f].kingFileWeights[j]);
}
