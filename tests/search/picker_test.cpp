// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/picker.h"

#include <gtest/gtest.h>

#include <bitset>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "movegen/gain.h"
#include "movegen/movegen.h"
#include "movegen/see.h"
#include "movegen/validity.h"
#include "protocol/session.h"
#include "support/engine.h"
#include "support/own_engine.h"

namespace {
// The picker runs on the main worker, with the worker's own copy of the
// position each test sets up.
search::Worker& worker = engine().pool().mainWorker();
Position& pos = worker.pos;
void setPosition(const std::string& text) {
    test::setPosition(engine(), text);
    pos = engine().game();
}
}  // namespace

namespace movegen {}

namespace search {
namespace {

using namespace board;

Move next(PickerState& ps) { return pos.whiteToMove ? nextMove<White>(worker, ps) : nextMove<Black>(worker, ps); }
bool see(const Position& pos, Move m) {
    return pos.whiteToMove ? movegen::see<White>(pos, m) : movegen::see<Black>(pos, m);
}

struct Delivered {
    Move move;
    int stage;  // the stage after the call that returned it
};

std::vector<Delivered> runSequence(PickerState& ps) {
    std::vector<Delivered> out;
    while (const Move m = next(ps)) {
        out.push_back({m, ps.stage});
        if (out.size() > 1000) break;
    }
    return out;
}

// Phase of a delivered move in the full sequence, from the stage the picker
// stands in afterwards: hash move, captures, killers, quiet moves, deferred.
int phaseOf(int stage) { return stage == 1 ? 0 : stage == 2 ? 1 : stage <= 4 ? 2 : stage == 5 ? 3 : 4; }

TEST(Picker, FullSequenceDeliversEveryMoveOnce) {
    u64 seed = 77;
    auto random = [&seed](u64 n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (seed >> 33) % n;
    };
    std::vector<Move> strangers;  // quiet moves of earlier positions
    int positions = 0, deferred = 0;
    test::Game playout;
    for (const std::string& fen : test::playoutPositions(playout, 3, 40)) {
        SCOPED_TRACE(fen);
        setPosition("fen " + fen);
        if (pos.whiteToMove ? pos.curPly->whiteKingCheckers : pos.curPly->blackKingCheckers) continue;
        ++positions;
        Move all[movegen::MaxMoves];
        Move* const capturesEnd = movegen::capturesForSideToMove(pos, all, ~Bitboard{0});
        const Move* const end = movegen::quietsForSideToMove(pos, capturesEnd);
        std::vector<Move> quiets;
        for (const Move* m = capturesEnd; m != end; ++m)
            if (moveKind(*m) <= Castling) quiets.push_back(*m & 0x7fff);
        const int n = int(end - all);
        std::bitset<32768> isCapture;
        for (const Move* m = all; m != capturesEnd; ++m) isCapture[*m & 0x7fff] = true;

        // Hash move: none, one of the position's moves, or one of another
        // position; killers: quiet moves of this position or of others.
        PickerState ps{};
        const int hashChoice = int(random(3));
        if (hashChoice == 1) ps.hashMove = i32(all[random(n)] & 0x7fff);
        if (hashChoice == 2 && !strangers.empty()) ps.hashMove = i32(strangers[random(strangers.size())]);
        auto killer = [&]() -> u16 {
            if (random(2) && !quiets.empty()) return u16(quiets[random(quiets.size())]);
            return strangers.empty() ? 0 : u16(strangers[random(strangers.size())]);
        };
        pos.curPly->killer1 = killer();
        pos.curPly->killer2 = killer();
        if (pos.curPly->killer2 == pos.curPly->killer1) pos.curPly->killer2 = 0;
        for (Move q : quiets) strangers.push_back(q);

        const std::vector<Delivered> got = runSequence(ps);
        std::vector<int> count(32768, 0);
        int lastPhase = 0;
        Move lastCapture = ~Move{0};
        for (const Delivered& d : got) {
            const Move m15 = d.move & 0x7fff;
            ++count[m15];
            const int phase = phaseOf(d.stage);
            EXPECT_GE(phase, lastPhase) << std::hex << d.move;
            lastPhase = phase;
            if (phase == 0) {
                EXPECT_EQ(m15, Move(ps.hashMove));
            }
            if (phase == 2) {
                EXPECT_TRUE(m15 == pos.curPly->killer1 || m15 == pos.curPly->killer2);
            }
            if (phase == 1 || phase == 4) {
                EXPECT_TRUE(isCapture[m15]);
            }
            if (phase == 1) {
                EXPECT_LT(d.move, lastCapture) << "captures best first";
                lastCapture = d.move;
                EXPECT_TRUE((d.move & 0x300000) || see(pos, d.move));
            }
            if (phase == 4) {
                ++deferred;
                EXPECT_FALSE((d.move & 0x300000) || see(pos, d.move)) << std::hex << d.move;
            }
        }
        // A hash move that the validity test rejects is still skipped among
        // the captures; the only such generated move is a king capture onto
        // an attacked square, which is illegal anyway.
        int skipped = 0;
        for (const Move* m = all; m != end; ++m) {
            const bool lost = (*m & 0x7fff) == Move(ps.hashMove) &&
                              !(pos.whiteToMove ? movegen::isValid<White>(pos, *m) : movegen::isValid<Black>(pos, *m));
            if (lost) {
                ++skipped;
                EXPECT_EQ(pos.pieceAt[moveFrom(*m)] & 7, King);
            }
            EXPECT_EQ(count[*m & 0x7fff], lost ? 0 : 1) << std::hex << *m;
        }
        EXPECT_EQ(int(got.size()), n - skipped);
        EXPECT_EQ(next(ps), 0u);
    }
    EXPECT_GT(positions, 300);
    EXPECT_GT(deferred, 20);
}

TEST(Picker, ShortSequences) {
    test::startEngine(engine());
    // White: a capture (Nxd5), quiet checks, and quiet moves with gains.
    setPosition("fen 4k3/8/8/3p4/8/2N5/8/R3K3 w - - 0 1");
    pos.curPly->killer1 = pos.curPly->killer2 = 0;

    PickerState ps{};
    ps.stage = PickTacticalSequence;
    ps.targetMask = pos.blackOccupied();
    std::vector<Delivered> got = runSequence(ps);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].move & 0xfff, makeMoveWord(C3, D5));
    for (std::size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i].stage, 10);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].move, makeMoveWord(A1, A8));

    // From stage 12: all captures, quiet checks, then the gain moves.
    engine().setupTables().gains.clear();
    engine().setupTables().gains.at(WhiteKing, makeMoveWord(E1, F2)) = 80;
    engine().setupTables().gains.at(WhiteRook, makeMoveWord(A1, A5)) = 49;
    PickerState shallow{};
    shallow.stage = 12;
    shallow.gainThreshold = 50;
    got = runSequence(shallow);
    engine().setupTables().gains.clear();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].move & 0xfff, makeMoveWord(C3, D5));
    EXPECT_EQ(got[1].move, makeMoveWord(A1, A8));
    EXPECT_EQ(got[2].move, makeMoveWord(E1, F2) | (80u << 16));
    EXPECT_EQ(got[2].stage, 16);

    // Stage 11 hands out the caller's list unchanged.
    PickerState own{};
    own.stage = 11;
    own.moves[0] = 0x1234;
    own.moves[1] = 0x5678;
    own.moves[2] = 0;
    EXPECT_EQ(next(own), 0x1234u);
    EXPECT_EQ(next(own), 0x5678u);
    EXPECT_EQ(next(own), 0u);
    EXPECT_EQ(next(own), 0u);
}

}  // namespace
}  // namespace search
