// SPDX-License-Identifier: GPL-3.0-or-later
#include "eval/pawnending.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "board/attacks.h"
#include "board/board.h"
#include "eval/kpk.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "support/engine.h"
#include "support/own_game.h"

namespace {

// Checks the evaluation of endings with only kings and pawns. Tests load a FEN into the shared
// engine, and the helpers then read that current position, so the position must be set before
// material, score or pawn entry is asked for. The evaluator leaves its result in the current ply
// from the mover's side, and the fixture turns it to White's view before comparing. Fixed
// positions cover pawn races, a lone pawn, drawn cases and the ply fields that may change; random
// positions then check that swapping colours negates the score.
class PawnEnding : public ::testing::Test {
protected:
    static const eval::MaterialEntry& material() {
        return eval::materialEntry(eval::materialIndex(pos.curPly->material));
    }
    // Pawn-ending score of the current position, White's view.
    static int whiteView() {
        // The score is returned through the ply record, so the evaluator must run before eval is
        // read on the next line.
        eval::evaluatePawnEnding(pos, material().value, material().scale, eval::probePawns(pos, setup.tables().pawns));
        return pos.whiteToMove ? pos.curPly->eval : -pos.curPly->eval;
    }
    // The score before the race and the drawing rules, White's view.
    static int baseScore() {
        const PackedScore sum = pos.curPly->pst + eval::probePawns(pos, setup.tables().pawns).score;
        // A scale of 128 means unchanged. A lone pawn has scale 184, so its sum grows by 184/128
        // before the integer division drops the fraction.
        return material().scale * (material().value + endgameOf(sum)) / 128;
    }
    static int whiteViewOf(const std::string& fen) {
        setup.set("fen " + fen);
        return whiteView();
    }
};

TEST_F(PawnEnding, RunawayPasserWinsTheRace) {
    // a7 is out of reach of the king on h1 with either side to move: 50 * (6 + 3).
    for (const char* fen : {"8/P7/8/8/8/8/2P5/4K2k w - - 0 1", "8/P7/8/8/8/8/2P5/4K2k b - - 0 1"}) {
        setup.set(std::string("fen ") + fen);
        const int base = baseScore();
        // The race bonus is added after scaling, so the full 450 shows up whatever the material
        // scale is.
        EXPECT_EQ(whiteView(), base + 450) << fen;
    }
    // From c7 the king catches a7 only when it moves first (the larger square).
    setup.set("fen 8/P1k5/8/8/8/8/2P5/4K3 w - - 0 1");
    // White moves first and promotes at once. With Black to move, Kb7 attacks the pawn in time, so
    // the next case expects no bonus.
    EXPECT_EQ(whiteView(), baseScore() + 450);
    setup.set("fen 8/P1k5/8/8/8/8/2P5/4K3 b - - 0 1");
    EXPECT_EQ(whiteView(), baseScore());
}

TEST_F(PawnEnding, EqualRunawaysCancel) {
    // a6 and h3 both run free, both on their sixth rank: no race bonus.
    for (const char* fen : {"3K4/8/P7/8/8/7p/8/4k3 w - - 0 1", "3K4/8/P7/8/8/7p/8/4k3 b - - 0 1"}) {
        setup.set(std::string("fen ") + fen);
        const int base = baseScore();
        EXPECT_EQ(whiteView(), base) << fen;
    }
}

TEST_F(PawnEnding, KingAndPawnAgainstKing) {
    setup.set("fen 4k3/8/8/4K3/4P3/8/8/8 w - - 0 1");
    // A lone pawn skips the scale and the pawn-structure score. The pawn on e4 has rank index 3,
    // giving 250 + 225 = 475 plus the piece-square endgame part.
    EXPECT_EQ(whiteView(), 250 + 75 * 3 + endgameOf(pos.curPly->pst));
    setup.set("fen 4k3/8/8/4K3/4P3/8/8/8 b - - 0 1");
    EXPECT_EQ(whiteView(), 0);
    // A Black pawn is looked up on the turned board.
    setup.set("fen 8/8/8/8/4p3/4k3/8/4K3 w - - 0 1");
    // Ranks count from Black's side, so e4 has index 4 and the win is worth 550. The piece-square
    // sum is already in White's view and keeps its sign.
    EXPECT_EQ(whiteView(), -(250 + 75 * 4) + endgameOf(pos.curPly->pst));
    setup.set("fen 8/8/8/4p3/4k3/8/8/4K3 b - - 0 1");
    EXPECT_EQ(whiteView(), -(250 + 75 * 3) + endgameOf(pos.curPly->pst));
    setup.set("fen 8/8/8/4p3/4k3/8/8/4K3 w - - 0 1");
    EXPECT_EQ(whiteView(), 0);
}

TEST_F(PawnEnding, DrawingRules) {
    struct Case {
        const char* fen;
        bool draw;
    };
    const Case cases[] = {
        {"7k/8/8/7P/7P/8/8/K7 w - - 0 1", true},    // h-pawns, king in the corner
        {"8/6k1/8/7P/7P/8/8/K7 w - - 0 1", true},   // ... or next to it
        {"8/5k2/8/7P/7P/8/8/K7 w - - 0 1", false},  // too far away
        {"k7/8/8/P7/P7/8/8/7K b - - 0 1", true},    // a-pawns, king on a8
        {"k7/8/8/8/p7/p7/8/K7 b - - 0 1", true},    // Black a-pawns, White king on a1
        {"k7/8/8/8/8/8/8/4K3 w - - 0 1", true},     // bare kings, whatever the piece-square sum
        {"k7/8/8/8/8/8/8/4K3 b - - 0 1", true},
    };
    for (const Case& c : cases) {
        const int y = whiteViewOf(c.fen);
        if (c.draw) {
            EXPECT_EQ(y, 0) << c.fen;
        } else {
            // Any nonzero score will do here: the case only shows that the drawing rule did not
            // apply.
            EXPECT_NE(y, 0) << c.fen;
        }
    }
}

TEST_F(PawnEnding, WritesOnlyScoreAndAttackFacts) {
    setup.set("fen 8/5k2/4p3/3P4/8/2K5/8/8 w - - 0 1");
    PlyState& ply = *pos.curPly;
    pos.computeAttackFacts();
    // This must be a copy, because ply refers to the live record that the evaluation writes to.
    const PlyState facts = ply;
    // Marker values: the first two must survive the call, while the all-ones blocker sets must
    // come back empty, since kings and pawns cannot pin.
    ply.evalPositional = 1234;
    ply.lazyDepth = 7;
    ply.whiteKingBlockers = ply.blackKingBlockers = ~Bitboard{0};
    whiteView();
    EXPECT_EQ(ply.whiteAttacks, facts.whiteAttacks);
    EXPECT_EQ(ply.blackAttacks, facts.blackAttacks);
    EXPECT_EQ(ply.whiteKingCheckers, facts.whiteKingCheckers);
    EXPECT_EQ(ply.blackKingCheckers, facts.blackKingCheckers);
    EXPECT_EQ(ply.whiteKingBlockers, 0u);
    EXPECT_EQ(ply.blackKingBlockers, 0u);
    EXPECT_EQ(ply.evalPositional, 1234);
    EXPECT_EQ(ply.lazyDepth, 7);
}

// ---- Colour symmetry over random pawn positions -----------------------------

// A position given as a piece letter per square ('.' for empty).
struct Placement {
    // Index is rank * 8 + file with a1 at 0; capitals are White, small letters Black.
    char square[64];
    bool whiteToMove;
};

std::string fenOf(const Placement& p, const char* castling = "-") {
    std::string fen;
    for (int r = 7; r >= 0; --r) {
        int gap = 0;
        for (int f = 0; f < 8; ++f) {
            const char c = p.square[r * 8 + f];
            if (c == '.') {
                ++gap;
                continue;
            }
            // A run of empty squares is written before the piece that ends it, so ".P......"
            // becomes "1P6".
            if (gap) fen += char('0' + gap);
            gap = 0;
            fen += c;
        }
        if (gap) fen += char('0' + gap);
        if (r) fen += '/';
    }
    return fen + (p.whiteToMove ? " w " : " b ") + castling + " - 0 1";
}

// Colours swapped, ranks reversed, the other side to move.
Placement mirrored(const Placement& p) {
    Placement m{};
    for (int s = 0; s < 64; ++s) {
        // XOR with 56 reverses the rank and keeps the file: a2 (8) takes its piece from a7 (48).
        const char c = p.square[s ^ 56];
        m.square[s] = c == '.' ? c : char(c >= 'a' ? c - 'a' + 'A' : c - 'A' + 'a');
    }
    m.whiteToMove = !p.whiteToMove;
    return m;
}

// Kings and pawns with neither king attacked, so either side may move.
Placement randomPawnPosition(u64& seed, int maxPawns) {
    const auto next = [&seed](int n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat with short periods, so they are shifted out
        // before the remainder is taken.
        return int((seed >> 33) % u64(n));
    };
    for (;;) {
        Placement p{};
        for (char& c : p.square) c = '.';
        const int wk = next(64), bk = next(64);
        if (wk == bk || (std::abs(wk % 8 - bk % 8) <= 1 && std::abs(wk / 8 - bk / 8) <= 1)) continue;
        p.square[wk] = 'K';
        p.square[bk] = 'k';
        const int whitePawns = next(maxPawns + 1), blackPawns = next(maxPawns + 1);
        for (int i = 0; i < whitePawns + blackPawns; ++i) {
            const int s = 8 + next(48);
            // An occupied square is skipped rather than drawn again, so the pawn counts are upper
            // limits.
            if (p.square[s] == '.') p.square[s] = i < whitePawns ? 'P' : 'p';
        }
        bool attacked = false;
        for (int s = 8; s < 56; ++s) {
            const int f = s % 8;
            const auto is = [&](int t, char c) { return t >= 0 && t < 64 && p.square[t] == c; };
            // The file tests stop captures wrapping round the board: from a2 (8), adding 7 would
            // land on h2 (15).
            if (p.square[s] == 'P' && ((f > 0 && is(s + 7, 'k')) || (f < 7 && is(s + 9, 'k')))) attacked = true;
            if (p.square[s] == 'p' && ((f > 0 && is(s - 9, 'K')) || (f < 7 && is(s - 7, 'K')))) attacked = true;
        }
        if (attacked) continue;
        p.whiteToMove = next(2) == 0;
        return p;
    }
}

void expectMirroredEntries(const eval::PawnEntry& e, const eval::PawnEntry& m, const std::string& fen) {
    // The score is a White-minus-Black sum and changes sign, whereas the shelters below belong to
    // one side each and only change places.
    EXPECT_EQ(m.score, -e.score) << fen;
    EXPECT_EQ(m.whitePassedFiles, e.blackPassedFiles) << fen;
    EXPECT_EQ(m.blackPassedFiles, e.whitePassedFiles) << fen;
    // Reversing the ranks turns light squares dark.
    EXPECT_EQ(m.whiteLightPawns, e.blackDarkPawns) << fen;
    EXPECT_EQ(m.whiteDarkPawns, e.blackLightPawns) << fen;
    EXPECT_EQ(m.blackLightPawns, e.whiteDarkPawns) << fen;
    EXPECT_EQ(m.blackDarkPawns, e.whiteLightPawns) << fen;
    EXPECT_EQ(m.whiteDrawFactor, e.blackDrawFactor) << fen;
    EXPECT_EQ(m.whiteShelter, e.blackShelter) << fen;
    EXPECT_EQ(m.blackShelter, e.whiteShelter) << fen;
}

// Computes the entry directly, without the pawn table, and leaves the position set up for a
// following whiteView().
eval::PawnEntry entryOf(const std::string& fen) {
    setup.set("fen " + fen);
    eval::PawnEntry e{};
    eval::evaluatePawns(pos, e);
    return e;
}

TEST_F(PawnEnding, MirroredPositionMirrorsPawnEntryAndScore) {
    u64 seed = 12345;
    int kpkPositions = 0, nonZero = 0;
    for (int i = 0; i < 3000; ++i) {
        // Every third position has at most one pawn a side. About half of those end up with
        // exactly one pawn, which feeds the lone-pawn count checked below.
        const Placement p = randomPawnPosition(seed, i % 3 == 0 ? 1 : 7);
        const std::string fen = fenOf(p), mirrorFen = fenOf(mirrored(p));
        const eval::PawnEntry e = entryOf(fen);
        // Must be taken before the mirrored FEN replaces the shared position.
        const int y = whiteView();
        kpkPositions += popCount(pos.pieceBB[WhitePawn] | pos.pieceBB[BlackPawn]) == 1;
        nonZero += y != 0;
        const eval::PawnEntry m = entryOf(mirrorFen);
        expectMirroredEntries(e, m, fen);
        ASSERT_EQ(whiteView(), -y) << fen;
    }
    EXPECT_GT(kpkPositions, 200);
    // Zero equals its own negation, so enough nonzero scores are required for the comparison to
    // mean something.
    EXPECT_GT(nonZero, 1000);
}

TEST_F(PawnEnding, MirroredCastlingPositionsMirrorPawnEntry) {
    // The random positions have no castling rights, so these pairs cover their effect on shelter.
    // Rights change colour but not wing: "Qk" becomes "Kq".
    const std::pair<const char*, const char*> cases[] = {
        {"r3k2r/pp3ppp/2n5/3pp3/8/2P2N2/PP3PPP/R3K2R w KQkq - 0 1",
         "r3k2r/pp3ppp/2p2n2/8/3PP3/2N5/PP3PPP/R3K2R b KQkq - 0 1"},
        {"4k2r/1p3pp1/p6p/2pP4/2P5/1P4P1/P4P1P/R3K3 w Qk - 0 1",
         "r3k3/p4p1p/1p4p1/2p5/2Pp4/P6P/1P3PP1/4K2R b Kq - 0 1"},
        {"1k6/ppp5/8/8/8/8/5PPP/6K1 w - - 0 1", "6k1/5ppp/8/8/8/8/PPP5/1K6 b - - 0 1"},
    };
    // The two calls may run in either order; each returns its entry by value, so sharing one
    // position does no harm.
    for (const auto& [fen, mirrorFen] : cases) expectMirroredEntries(entryOf(fen), entryOf(mirrorFen), fen);
}

}  // namespace
