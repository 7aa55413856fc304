// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/fen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/board.h"
#include "movegen/perft.h"
#include "support/engine.h"

namespace {

class Fen : public ::testing::Test {
protected:
    std::unique_ptr<Position> pos = std::make_unique<Position>();
};

// The board answers a bad FEN with the rejection's text and goes on: the
// same position object takes the next FEN.
TEST_F(Fen, RejectionsAreReturnedWithTheirText) {
    const struct {
        const char* fen;
        const char* text;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",
         "NYET FEN rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX ver:7 gor:0 sht:88\n"},
        {"8/8/8/8/8/8/8/7/8 w - - 0 1", "NYET FEN: 8/8/8/8/8/8/8/7/8 ver:0 gor:-1\n"},
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", "NYET bel/che x\n"},
        {"4k3/8/8/8/8/8/8/4K3 w kqKQ - 0 1", "NYET rok kqKQ\n"},
        {"4k3/8/8/8/8/8/8/4K3 w - z9 0 1", "NYET ep z9\n"},
        {"8/8/8/8/8/8/8/8 w - - 0 1", "NYET: BELkor\n"},
        {"4k3/8/8/8/8/8/8/4K2k w - - 0 1", "NYET: CHEkor\n"},
        {"QQQQk3/QQQQ4/QQ6/8/8/8/8/4K3 w - - 0 1", "NYET: BELferz\n"},
        {"4k3/pppppppp/pppppppp/8/8/8/8/4K3 w - - 0 1", "NYET: CHEpesh\n"},
        {"nnnnknnn/pppppppp/n7/8/8/8/8/4K3 w - - 0 1", "NYET: CHE\n"},
        {"4k2P/8/8/8/8/8/8/4K3 w - - 0 1", "NYET: PESH\n"},
        {"4k3/8/8/8/8/8/8/4K3 w K - 0 1", "NYET: rok\n"},
        {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "NYET: SHAH\n"},
    };
    for (const auto& c : cases) {
        const board::Rejection r = pos->setFen(c.fen);
        EXPECT_TRUE(r) << c.fen;
        EXPECT_EQ(r.text, c.text) << c.fen;
    }
    const std::string word(board::TokenSize, 'a');
    EXPECT_EQ(pos->setFen(word.c_str()).text, "NYET: token longer than 1023 characters\n");
    EXPECT_FALSE(pos->setFen("4k3/4r3/8/8/8/8/8/4K3 w - - 0 1"));
    EXPECT_EQ(movegen::perft(*pos, 1), 4u);  // in check from the rook
}

// A FEN read and written again is the same text, and the set-up alone fills
// the attack facts the move generators need.
TEST_F(Fen, WrittenFenReadsBackAndPositionIsComplete) {
    const struct {
        const char* fen;
        unsigned long long perft2;
    } cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2039},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 191},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 12 1", 38},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 264},
    };
    char out[100];
    for (const auto& c : cases) {
        ASSERT_FALSE(pos->setFen(c.fen)) << c.fen;
        pos->writeFen(out);
        EXPECT_EQ(std::string(out), c.fen);
        EXPECT_EQ(movegen::perft(*pos, 2), c.perft2) << c.fen;
    }
    // The start position has one way in: the same as its FEN.
    pos->setStartPosition();
    pos->writeFen(out);
    EXPECT_EQ(std::string(out), board::StartFen);
    const u64 key = pos->curPly->key;
    ASSERT_FALSE(pos->setFen(board::StartFen));
    EXPECT_EQ(pos->curPly->key, key);
}

// What follows the six fields (or four, when the clocks are missing) is
// handed back for the move list.
TEST_F(Fen, RestOfTheTextFollowsTheFields) {
    const char* rest = nullptr;
    ASSERT_FALSE(pos->setFen("4k3/8/8/8/8/8/8/4K3 w - - 3 9 moves e1e2", &rest));
    EXPECT_STREQ(rest, "moves e1e2");
    ASSERT_FALSE(pos->setFen("4k3/8/8/8/8/8/8/4K3 b - - moves e8e7", &rest));
    EXPECT_STREQ(rest, "moves e8e7");
    EXPECT_EQ(pos->curPly->rule50, 0);
    EXPECT_EQ(pos->moveFromText("e8e7"), Move(E8 * 64 + E7));
}

// The half-move clock is kept up to 255, where the moves stop counting it:
// a larger one counts as 255, a negative one as 0, and the FEN written back
// says so.
TEST_F(Fen, HalfMoveClockIsKeptWithinItsRange) {
    const struct {
        const char* clock;
        int kept;
    } cases[] = {{"0", 0},
                 {"99", 99},
                 {"255", 255},
                 {"256", 255},
                 {"257", 255},
                 {"1000", 255},
                 {"99999999999999999999999", 255},
                 {"-1", 0},
                 {"-256", 0},
                 {"-99999999999999999999", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock);
        const std::string fen = std::string("4k3/8/8/8/8/8/8/4K2Q w - - ") + c.clock + " 1";
        ASSERT_FALSE(pos->setFen(fen.c_str()));
        EXPECT_EQ(pos->curPly->rule50, c.kept);
        char out[128];
        pos->writeFen(out);
        EXPECT_EQ(std::string(out), "4k3/8/8/8/8/8/8/4K2Q w - - " + std::to_string(c.kept) + " 1");
    }
}

}  // namespace
