// SPDX-License-Identifier: GPL-3.0-or-later
// The two colours are one template: the evaluation of the colour-mirrored
// position must be exactly the negation, and the attack facts the full
// evaluation writes must agree with the stand-alone routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "movegen/movegen.h"
#include "movegen/perft.h"
#include "support/engine.h"
#include "support/own_game.h"

namespace {

class Symmetry : public ::testing::Test {
protected:
    static void SetUpTestSuite() { positions = new std::vector<std::string>(generatePositions()); }
    static void TearDownTestSuite() { delete positions; }
    static std::vector<std::string>* positions;

    static std::vector<std::string> generatePositions();
};
std::vector<std::string>* Symmetry::positions = nullptr;

using test::mirrorFen;

// Random legal playouts (fixed seed) from openings, middlegames, endgames
// with pieces, pawn endings and a few odd materials.
std::vector<std::string> Symmetry::generatePositions() {
    static const char* starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r2q1rk1/pp1nbppp/2p1pn2/3p4/2PP1B2/2N1PN2/PPQ2PPP/R3KB1R w KQ - 0 9",
        "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 2 12",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "8/5pk1/6p1/7p/2R4P/6P1/r4PK1/8 w - - 3 40",
        "6k1/5ppp/8/3N4/8/8/5PPP/2B3K1 w - - 0 1",
        "4r1k1/pp3ppp/8/3q4/3P4/8/PP3PPP/2R1Q1K1 b - - 0 25",
        "8/8/1p1k4/5ppp/PPK1n3/6P1/7P/8 w - - 0 40",
        "8/p4pk1/1p4p1/8/8/1P4P1/P4PK1/8 w - - 0 30",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1",
        "8/8/8/4k3/8/8/8/2B1KN2 w - - 0 1",
        "4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1",
        "r3k3/8/8/8/8/8/8/NNN1K2R w Kq - 0 1",
        "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
        "rnb1kbnr/pppp1ppp/8/4p3/5PPq/8/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    };
    std::vector<std::string> out;
    test::RandomPlay play(setup);
    for (const char* start : starts) {
        for (int game = 0; game < 6; ++game) {
            setup.set(std::string("fen ") + start);
            out.push_back(setup.fen());
            const int length = 4 + int(play.next() % 60);
            for (int ply = 0; ply < length; ++ply) {
                if (!play.move()) break;
                if (ply % 10 == 9 || ply == length - 1) out.push_back(setup.fen());
            }
        }
    }
    return out;
}

// Full evaluation of a FEN: White's view of the score.
int fullWhiteScore(const std::string& fen) {
    setup.set("fen " + fen);
    setup.tables().clearCache();
    eval::evaluate(pos, setup.tables(), eval::WidestLow, eval::WidestHigh, 0);
    return pos.whiteToMove ? pos.curPly->eval : -pos.curPly->eval;
}

TEST_F(Symmetry, MirroredPositionIsExactlyNegated) {
    ASSERT_GE(positions->size(), 300u);
    int compared = 0;
    for (const std::string& fen : *positions) {
        const std::string mirrored = mirrorFen(fen);
        const int y = fullWhiteScore(fen);
        const bool cornerDrive = (pos.curPly->flags & eval::MaterialBishopKnightMate) != 0;
        const int ym = fullWhiteScore(mirrored);
        // Bishop and knight mating: a score of exactly 0 takes the branch that
        // drives the White king, whichever side is ahead.
        if (cornerDrive && (y == 0 || ym == 0)) continue;
        ++compared;
        ASSERT_EQ(ym, -y) << fen << "  mirrored: " << mirrored;
    }
    EXPECT_GE(compared, 300);
}

TEST_F(Symmetry, AttackFactsMatchTheStandAloneRoutine) {
    for (const std::string& fen : *positions) {
        setup.set("fen " + fen);
        setup.tables().clearCache();
        eval::evaluate(pos, setup.tables(), eval::WidestLow, eval::WidestHigh, 0);
        const PlyState e = *pos.curPly;
        u8 pinners[64];
        std::memcpy(pinners, pos.pinnerOf, sizeof pinners);
        pos.computeAttackFacts();
        const PlyState& r = *pos.curPly;
        ASSERT_EQ(e.whiteAttacks, r.whiteAttacks) << fen;
        ASSERT_EQ(e.blackAttacks, r.blackAttacks) << fen;
        ASSERT_EQ(e.whiteKingCheckers, r.whiteKingCheckers) << fen;
        ASSERT_EQ(e.blackKingCheckers, r.blackKingCheckers) << fen;
        // The blocker sets agree on pieces; the only extra squares are the
        // empty ones between a checking slider and the king.
        struct Side {
            Bitboard evaluated, reference, checkers;
            int king;
        };
        const Side sides[] = {{e.whiteKingBlockers, r.whiteKingBlockers, r.whiteKingCheckers, pos.whiteKingSq},
                              {e.blackKingBlockers, r.blackKingBlockers, r.blackKingCheckers, pos.blackKingSq}};
        for (const Side& s : sides) {
            ASSERT_EQ(s.evaluated & pos.occupied, s.reference) << fen;
            Bitboard between = 0;
            for (Bitboard c = s.checkers; c; c &= c - 1)
                between |= tables::checkBlock[s.king][lowestSquare(c)] & ~bit(lowestSquare(c));
            ASSERT_EQ(s.evaluated & ~pos.occupied & ~between, 0u) << fen;
            for (Bitboard b = s.reference; b; b &= b - 1)
                ASSERT_EQ(pinners[lowestSquare(b)], pos.pinnerOf[lowestSquare(b)]) << fen;
        }
    }
}

// The breakdown comes from the evaluation's own code: its total is the
// evaluation, its rows add up to it exactly (the rounding of the phase blend
// and the scaling are rows of their own), and the piece-square row is the
// record's incremental sum.
eval::Breakdown explainFen(const std::string& fen) {
    setup.set("fen " + fen);
    return eval::explain(pos, setup.tables());
}

TEST_F(Symmetry, BreakdownAddsUpToTheEvaluation) {
    int scaled = 0, rounded = 0, pawnEndings = 0;
    for (const std::string& fen : *positions) {
        const int y = fullWhiteScore(fen);
        const eval::Breakdown b = explainFen(fen);
        ASSERT_EQ(b.total, y) << fen;
        ASSERT_EQ(pos.whiteToMove ? pos.curPly->eval : -pos.curPly->eval, y) << fen;
        int sum = 0;
        for (int t = 0; t < eval::TermCount; ++t) sum += b.contribution(t);
        ASSERT_EQ(sum, y) << fen;
        ASSERT_EQ(b.netParts(eval::TermPieceSquare), pos.curPly->pst) << fen;
        ASSERT_EQ(b.phase, int(pos.curPly->material & 0xff)) << fen;
        scaled += b.netValue[eval::TermScaling] != 0;
        rounded += b.netValue[eval::TermRounding] != 0;
        pawnEndings += b.phase == 0;
    }
    // The set reaches the rows that are easy to get wrong.
    EXPECT_GE(scaled, 10);
    EXPECT_GE(rounded, 10);
    EXPECT_GE(pawnEndings, 10);
}

// A side's shut-in pieces as a sorted list, their squares turned upside
// down when `flip`.
std::vector<std::pair<int, Bitboard>> trapsOf(const eval::SideFacts& f, bool flip) {
    std::vector<std::pair<int, Bitboard>> out;
    for (int t = 0; t < f.trapCount; ++t)
        out.emplace_back(flip ? f.traps[t].square ^ 56 : f.traps[t].square,
                         flip ? __builtin_bswap64(f.traps[t].by) : f.traps[t].by);
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(Symmetry, MirroredBreakdownSwapsTheSides) {
    int facts = 0;
    for (const std::string& fen : *positions) {
        const eval::Breakdown b = explainFen(fen);
        const bool cornerDrive = (pos.curPly->flags & eval::MaterialBishopKnightMate) != 0;
        const eval::Breakdown m = explainFen(mirrorFen(fen));
        // The facts do not depend on the score: the mirrored board has the
        // other side's facts upside down.
        for (const Colour c : {White, Black}) {
            const eval::SideFacts &own = b.facts[c], &twin = m.facts[opposite(c)];
            for (int k = 0; k < eval::FactCount; ++k) {
                ASSERT_EQ(twin.squares[k], __builtin_bswap64(own.squares[k])) << fen << " fact " << k;
                facts += own.squares[k] != 0;
            }
            ASSERT_EQ(trapsOf(twin, false), trapsOf(own, true)) << fen;
            facts += own.trapCount;
            // A side scores an outpost or a shut-in piece exactly when it has one.
            ASSERT_EQ(own.squares[eval::FactOutpost] != 0, b.side[eval::TermOutposts][c] != 0) << fen;
            ASSERT_EQ(own.trapCount != 0, b.side[eval::TermTrapped][c] != 0) << fen;
        }
        if (cornerDrive && (b.total == 0 || m.total == 0)) continue;
        for (int t = 0; t < eval::TermCount; ++t) {
            ASSERT_EQ(m.contribution(t), -b.contribution(t)) << fen << " row " << t;
            if (!eval::termHasParts(t)) continue;
            ASSERT_EQ(m.side[t][White], b.side[t][Black]) << fen << " row " << t;
            ASSERT_EQ(m.side[t][Black], b.side[t][White]) << fen << " row " << t;
        }
    }
    EXPECT_GE(facts, 300);
}

}  // namespace
