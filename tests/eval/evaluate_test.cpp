// SPDX-License-Identifier: GPL-3.0-or-later
#include "eval/evaluate.h"

#include <gtest/gtest.h>

#include <string>

#include "board/attacks.h"
#include "board/board.h"
#include "board/makemove.h"
#include "eval/kingsafety.h"
#include "eval/material.h"
#include "eval/passed.h"
#include "eval/pawns.h"
#include "eval/pieces.h"
#include "movegen/gain.h"
#include "support/engine.h"
#include "support/own_game.h"

namespace {

// The terms are run as the search runs them, recording nothing.
eval::NoTrace untraced;
using eval::WidestHigh;
using eval::WidestLow;

class Evaluate : public ::testing::Test {
protected:
    // Full evaluation of the current position (the cache is emptied first).
    static int fullWhiteScore() {
        setup.tables().clearCache();
        eval::evaluate(pos, setup.tables(), WidestLow, WidestHigh, 0);
        return pos.whiteToMove ? pos.curPly->eval : -pos.curPly->eval;
    }
    static int whiteScoreOf(const std::string& fen) {
        setup.set("fen " + fen);
        return fullWhiteScore();
    }
};

TEST_F(Evaluate, LazyExitComparesTheMoversEstimateWithTheWindowAndMargin) {
    // After e7e5 the mover is Black (White to move); after e2e4 it is White.
    for (const char* game : {"startpos moves e2e4 e7e5", "startpos moves e2e4"}) {
        setup.set(game);
        PlyState& p = *pos.curPly;
        PlyState& parent = pos.curPly[-1];
        const Move m = p.move;
        const int toMoveSign = pos.whiteToMove ? 1 : -1;
        // With a window no estimate can reach, the exit is taken: learn the
        // estimate for a parent positional score of 0 (material is level).
        parent.evalPositional = 0;
        parent.lazyDepth = 0;
        setup.tables().clearCache();
        const int beyond = pos.whiteToMove ? 1 << 20 : -(1 << 20);
        eval::evaluate(pos, setup.tables(), beyond, beyond, m);
        ASSERT_EQ(p.lazyDepth, 1) << game;
        const int base = toMoveSign * p.eval;

        const int moverSign = -toMoveSign;
        // True when the call with window (-50, 50) exits lazily, the mover
        // seeing the estimate `moverEstimate`.
        auto lazyAt = [&](int moverEstimate, int parentDepth) {
            parent.evalPositional = moverEstimate * moverSign - base;
            parent.lazyDepth = u8(parentDepth);
            setup.tables().clearCache();
            p.whiteAttacks = p.blackAttacks = 0;
            eval::evaluate(pos, setup.tables(), -50, 50, m);
            return p.lazyDepth == parentDepth + 1;
        };
        // The mover sees -400: the side to move gets +400.
        EXPECT_TRUE(lazyAt(-400, 0)) << game;
        EXPECT_EQ(p.eval, 400) << game;
        EXPECT_EQ(p.evalPositional, -400 * moverSign) << game;
        {
            const Bitboard w = p.whiteAttacks, b = p.blackAttacks;
            pos.computeAttackFacts();
            EXPECT_EQ(w, p.whiteAttacks);
            EXPECT_EQ(b, p.blackAttacks);
        }
        // The mover's estimate exactly on a bound is inside the window.
        EXPECT_FALSE(lazyAt(-50, 0)) << game;
        EXPECT_EQ(p.lazyDepth, 0) << game;
        EXPECT_TRUE(lazyAt(-51, 0)) << game;
        EXPECT_FALSE(lazyAt(50, 0)) << game;
        EXPECT_TRUE(lazyAt(51, 0)) << game;
        // One lazy parent widens the window by 16 on each side.
        EXPECT_FALSE(lazyAt(66, 1)) << game;
        EXPECT_TRUE(lazyAt(67, 1)) << game;
        EXPECT_EQ(p.lazyDepth, 2) << game;
        EXPECT_FALSE(lazyAt(-66, 1)) << game;
        EXPECT_TRUE(lazyAt(-67, 1)) << game;
    }
}

TEST_F(Evaluate, WithoutAMoveTheEvaluationIsAlwaysFull) {
    setup.set("startpos moves e2e4 e7e5");
    pos.curPly[-1].lazyDepth = 3;
    setup.tables().gains.clear();
    setup.tables().clearCache();
    pos.curPly->lazyDepth = 7;
    eval::evaluate(pos, setup.tables(), 1 << 20, 1 << 20, 0);
    EXPECT_EQ(pos.curPly->lazyDepth, 0);
    for (i16 g : setup.tables().gains.entries) ASSERT_EQ(g, 0);
}

TEST_F(Evaluate, FiftyMoveCounterScalesTheScore) {
    const std::string placement = "r1bqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - ";
    const int y0 = whiteScoreOf(placement + "0 3");
    ASSERT_GT(y0, 200);
    EXPECT_EQ(whiteScoreOf(placement + "50 3"), y0);
    EXPECT_EQ(whiteScoreOf(placement + "51 3"), 63 * y0 / 64);
    EXPECT_EQ(whiteScoreOf(placement + "100 3"), 14 * y0 / 64);
    // The factor reaches 0 at 114 and stays there: no sign flip beyond.
    EXPECT_EQ(whiteScoreOf(placement + "114 3"), 0);
    EXPECT_EQ(whiteScoreOf(placement + "150 3"), 0);
}

TEST_F(Evaluate, CacheHitReturnsTheStoredScore) {
    setup.set("startpos moves e2e4");
    fullWhiteScore();
    PlyState& p = *pos.curPly;
    eval::CacheEntry& e = setup.tables().cache[p.key & (eval::EvalCacheEntries - 1)];
    e.word0 = (e.word0 & 0xffff0000u) | u16(i16(-1234));
    p.whiteAttacks = p.blackAttacks = 0;
    p.lazyDepth = 5;
    eval::evaluate(pos, setup.tables(), WidestLow, WidestHigh, 0);
    EXPECT_EQ(p.eval, -1234);
    EXPECT_EQ(p.lazyDepth, 0);
    // Black to move, level material: White's view is +1234.
    EXPECT_EQ(p.evalPositional, 1234);
    EXPECT_NE(p.whiteAttacks, 0u);
    // A different key in the same slot is a miss.
    e.word1 ^= 1;
    eval::evaluate(pos, setup.tables(), WidestLow, WidestHigh, 0);
    EXPECT_NE(p.eval, -1234);
}

TEST_F(Evaluate, MaterialOutsideTheIndexIsCountedOnTheBoard) {
    // Three White knights against a rook.
    setup.set("fen 4k3/8/8/8/8/8/1r6/NNN1K3 b - - 0 1");
    EXPECT_EQ(eval::countMaterial(pos), 3 * 325 - 500);
    fullWhiteScore();
    EXPECT_NE(pos.curPly->material & 0x80000000u, 0u);
    EXPECT_EQ(pos.curPly->flags, eval::MaterialWhitePieces | eval::MaterialBlackPieces);
    // Once a knight is gone the index is trusted again.
    pos.makeMove(makeMoveWord(B2, B1));
    eval::evaluate(pos, setup.tables(), WidestLow, WidestHigh, pos.curPly->move);
    EXPECT_EQ(pos.curPly->material & 0x80000000u, 0u);
    EXPECT_EQ(pos.curPly->flags, eval::materialEntry(eval::materialIndex(pos.curPly->material)).flags);
}

TEST_F(Evaluate, GainTableTracksTheMaximumAndDecays) {
    struct Case {
        const char* position;
        bool recorded;
    };
    const Case cases[] = {
        {"startpos moves e2e4 e7e5 g1f3", true},                      // quiet move by White
        {"startpos moves e2e4 e7e5 g1f3 b8c6", true},                 // quiet move by Black
        {"startpos moves e2e4 d7d5 e4d5", true},                      // pawn capture
        {"startpos moves g1f3 e7e5 f3e5", false},                     // knight capture
        {"fen r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7a8q", false},  // capturing promotion
    };
    for (const Case& c : cases) {
        setup.set(c.position);
        PlyState& p = *pos.curPly;
        PlyState& parent = pos.curPly[-1];
        const Move m = p.move;
        const int piece = pos.pieceAt[moveTo(m)];
        const bool whiteMoved = !pos.whiteToMove;
        fullWhiteScore();
        const int positional = p.evalPositional;
        i16& entry = setup.tables().gains.at(piece, m);
        entry = 10;
        auto observe = [&](int gain, int parentLazy) {
            parent.evalPositional = whiteMoved ? positional - gain : positional + gain;
            parent.lazyDepth = u8(parentLazy);
            eval::evaluate(pos, setup.tables(), WidestLow, WidestHigh, m);
            return int(entry);
        };
        if (!c.recorded) {
            setup.tables().clearCache();
            EXPECT_EQ(observe(30, 0), 10) << c.position;
            continue;
        }
        setup.tables().clearCache();
        EXPECT_EQ(observe(30, 0), 30) << c.position;  // full evaluation
        EXPECT_EQ(observe(5, 0), 29) << c.position;   // cache hits from here on
        EXPECT_EQ(observe(29, 0), 29) << c.position;
        EXPECT_EQ(observe(100, 1), 29) << c.position;  // lazy parent: nothing learnt
        EXPECT_EQ(p.evalPositional, positional) << c.position;
    }
}

TEST_F(Evaluate, PassedPawnPathTerms) {
    // What the passed-pawn step adds once the attack maps are complete.
    auto passedTerms = [](const std::string& fen) {
        setup.set("fen " + fen);
        fullWhiteScore();  // sets the material flags of the record
        eval::EvalState st{};
        eval::preparePieceTerms(pos, st, eval::probePawns(pos, setup.tables().pawns));
        eval::evaluatePieces<White>(pos, st, untraced);
        eval::evaluatePieces<Black>(pos, st, untraced);
        eval::evaluateKingSafety(pos, st, untraced);
        st.acc = 0;
        eval::evaluatePassedPawns(pos, st, untraced);
        return st.acc;
    };
    // Free, clear of both sides and safe on the seventh.
    EXPECT_EQ(passedTerms("4k3/P7/8/8/8/8/8/4K2R w - - 0 1"), pack(55, 110));
    // The Black king controls a8: not safe.
    EXPECT_EQ(passedTerms("1k6/P7/8/8/8/8/8/4K2R b - - 0 1"), pack(35, 70));
    // Rook ending with the own rook in front: -(20, 50), clear of the enemy
    // and safe only.
    EXPECT_EQ(passedTerms("R3k3/P7/8/8/8/8/r7/4K3 b - - 0 1"), pack(25, 40));
    // The same from Black's side.
    EXPECT_EQ(passedTerms("4k3/R7/8/8/8/8/p7/r3K3 w - - 0 1"), -pack(25, 40));
}

TEST_F(Evaluate, RecognisedDraws) {
    struct Case {
        const char* fen;
        bool draw;
    };
    const Case cases[] = {
        {"k7/P7/8/8/8/8/8/1N2K3 w - - 0 1", true},     // knight, a7 pawn, king in the corner
        {"8/P7/8/8/8/5k2/8/1N2K3 w - - 0 1", false},   // the king far away
        {"7k/8/8/8/8/7P/8/4KB2 w - - 0 1", true},      // light bishop, h-pawn
        {"7k/8/8/8/8/7P/8/2B1K3 w - - 0 1", false},    // dark bishop controls h8
        {"k7/8/8/8/8/P7/8/2B1K3 w - - 0 1", true},     // dark bishop, a-pawn
        {"7k/6p1/7p/7P/8/8/8/4KB2 w - - 0 1", false},  // the h5 exception
        {"4kb2/8/7p/8/8/8/8/7K b - - 0 1", true},      // Black: dark bishop, h-pawn
        {"4k3/8/8/8/8/8/p7/K2n4 b - - 0 1", true},     // Black: knight, a2 pawn
        {"4k3/8/8/8/8/8/p7/3nK3 b - - 0 1", false},    // the White king away from a1
    };
    for (const Case& c : cases) {
        const int y = whiteScoreOf(c.fen);
        if (c.draw) EXPECT_EQ(y, 0) << c.fen;
        else EXPECT_NE(y, 0) << c.fen;
    }
}

}  // namespace
