// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <memory>

#include <string>

#include "board/board.h"
#include "movegen/perft.h"
#include "protocol/position.h"
#include "protocol/session.h"
#include "support/engine.h"
#include "support/own_engine.h"

namespace {
// The position the tests set up: that engine's game.
const Position& pos = engine().game();

// Chess960 castling in that engine's game for one test.
struct Chess960Game {
    Chess960Game() { engine().setChess960(true); }
    ~Chess960Game() { engine().setChess960(false); }
};
}  // namespace

using namespace board;

namespace {

class PositionCommand : public EngineSuite {};

}  // namespace

// A game of any length fits: the stack keeps what a repetition can reach and
// the final position is exactly the one the moves lead to.
TEST_F(PositionCommand, LongGamesLeaveTheRightPosition) {
    std::string moves = "startpos moves e2e4 e7e5";
    const char* shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 4998; ++i) moves += std::string(" ") + shuffle[i % 4];
    test::setPosition(engine(), moves);
    EXPECT_EQ(test::fenOf(pos), "rnbqkb1r/pppp1ppp/5n2/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 255 1");
    EXPECT_LT(pos.plyIndex(), GameRecordsMax);
    EXPECT_GE(pos.plyIndex(), 255);
    EXPECT_TRUE(engine().positionValid());
    // Every kept record is a position of the game with the right keys.
    u64 key = pos.curPly->key;
    auto game = std::make_unique<Position>(pos);
    game->checkPosition();
    EXPECT_EQ(game->curPly->key, key);
    EXPECT_EQ(pos.plyStack[pos.plyIndex() - 4].key, key);
    EXPECT_EQ(movegen::perft(*game, 3), 20991u);

    // A pawn move in between: only the positions after it need be kept.
    std::string mixed = "startpos";
    mixed += " moves";
    for (int i = 0; i < 2000; ++i) mixed += std::string(" ") + shuffle[i % 4];
    mixed += " a2a3";
    const char* blackFirst[4] = {"g8f6", "g1f3", "f6g8", "f3g1"};
    for (int i = 0; i < 301; ++i) mixed += std::string(" ") + blackFirst[i % 4];
    test::setPosition(engine(), mixed);
    EXPECT_EQ(test::fenOf(pos), "rnbqkb1r/pppppppp/5n2/8/8/P7/1PPPPPPP/RNBQKBNR w KQkq - 255 1");
    EXPECT_EQ(pos.plyStack[0].rule50, 0);  // the record after the pawn move is the oldest kept
}

// The FEN that "d" prints counts the moves of the whole game, however many
// plies the stack has dropped to keep a long game (it counted from the
// first kept record: move 309 for 501). The FEN starts at move 1 whatever
// its own number says.
TEST_F(PositionCommand, LongGamesKeepTheirMoveNumber) {
    const char* shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (const int plies : {0, 1, 2, 383, 384, 385, 638, 639, 640, 1000, 1001, 2500, 2501}) {
        SCOPED_TRACE(plies);
        // Knights go out and back; pawn moves in two of the rounds reset the
        // clock, so that the stack keeps fewer records.
        const char* pawns[2][4] = {{"e2e4", "e7e5", "d2d3", "d7d6"}, {"a2a3", "a7a6", "h2h3", "h7h6"}};
        std::string moves = "fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 17 moves";
        for (int i = 0; i < plies; ++i)
            moves += std::string(" ") + (i / 4 == 25    ? pawns[0][i % 4]
                                         : i / 4 == 150 ? pawns[1][i % 4]
                                                        : shuffle[i % 4]);
        test::setPosition(engine(), moves);
        ASSERT_TRUE(engine().positionValid());
        char fen[128];
        pos.writeFen(fen);
        const std::string text = fen;
        EXPECT_EQ(text.substr(text.rfind(' ') + 1), std::to_string(1 + plies / 2)) << text;
        EXPECT_NE(text.find(plies % 2 ? " b " : " w "), std::string::npos) << text;
    }
}

TEST_F(PositionCommand, ClocksAndEnPassantFields) {
    test::setPosition(engine(), "fen 4k3/8/8/8/8/8/8/4K3 w - - 300 7");
    EXPECT_EQ(pos.curPly->rule50, 255);  // kept up to 255, where the moves stop counting
    // An en-passant square is kept only when a pawn of the side to move can
    // take on it, after a double step that could have happened.
    const struct {
        const char* fen;
        int ep;
    } cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", D6},
        {"4k3/8/8/3p4/8/8/8/4K3 w - d6 0 1", 0},  // nobody can take
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", D3},
        {"4k3/8/3P4/3pP3/8/8/8/4K3 w - d6 0 1", 0},  // the square is pos.occupied
        {"4k3/8/8/4P3/3p4/8/8/4K3 w - d5 0 1", 0},   // no pawn in front of it
        {"7k/8/8/P7/7p/8/8/K7 w - h6 0 1", 0},       // no wrap from the a-file to the h-file
    };
    for (const auto& c : cases) {
        test::setPosition(engine(), std::string("fen ") + c.fen);
        EXPECT_EQ(pos.curPly->ep, c.ep) << c.fen;
    }
}

TEST_F(PositionCommand, NewGameState) {
    engine().newGame();
    EXPECT_EQ(pos.curPly->material & 0xff, 32u);
    EXPECT_EQ((pos.curPly->material >> 8) & 0x7ffff, 419903u);
    EXPECT_EQ(pos.curPly->material >> 31, 0u);
    EXPECT_EQ(pos.curPly->castle, 15);
    EXPECT_EQ(pos.plyIndex(), 0);
    EXPECT_EQ(test::fenOf(pos), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    test::setPosition(engine(), "fen 4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1");
    EXPECT_TRUE(pos.curPly->material & 0x80000000u);
}

// The Chess960 castling field in both forms, and the rights that do not exist
// because no rook of that colour stands where they point, or the king is not
// on its back rank between the rooks.
TEST_F(PositionCommand, Chess960CastlingField) {
    Chess960Game rules;
    const struct {
        const char* fen;
        u8 castle;
        int rooks[4];  // castleRookSquare of each held right
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 15, {H1, A1, H8, A8}},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", 15, {H1, A1, H8, A8}},
        {"nrkbbnrq/pppppppp/8/8/8/8/PPPPPPPP/NRKBBNRQ w GBgb - 0 1", 15, {G1, B1, G8, B8}},
        {"nrkbbnrq/pppppppp/8/8/8/8/PPPPPPPP/NRKBBNRQ w KQkq - 0 1", 15, {G1, B1, G8, B8}},
        // An inner rook: its file letter; K still means the outermost one.
        {"4k3/8/8/8/8/8/8/R2K1R1R w F - 0 1", 1, {F1, 0, 0, 0}},
        {"4k3/8/8/8/8/8/8/R2K1R1R w K - 0 1", 1, {H1, 0, 0, 0}},
        {"r1r2k1r/8/8/8/8/8/8/R3K3 b Qc - 0 1", 10, {0, A1, 0, C8}},
        // Rights that do not exist are dropped.
        {"4k3/8/8/8/8/8/8/R3K3 w KQ - 0 1", 2, {0, A1, 0, 0}},    // no rook towards h
        {"4k3/8/8/8/8/8/4K3/R6R w HA - 0 1", 0, {0, 0, 0, 0}},    // the king left the back rank
        {"4k3/8/8/8/8/8/8/RN2K2R w BH - 0 1", 1, {H1, 0, 0, 0}},  // a knight on b1
        {"4k3/8/8/8/8/8/8/R3K2R w Ea - 0 1", 0, {0, 0, 0, 0}},    // the king's file; a Black rook
        {"4k3/8/8/8/8/8/8/R3K2R w HG - 0 1", 1, {H1, 0, 0, 0}},   // one right a side
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        test::setPosition(engine(), std::string("fen ") + c.fen);
        EXPECT_EQ(pos.curPly->castle, c.castle);
        for (int i = 0; i < 4; ++i) {
            if (c.castle & (1 << i)) {
                EXPECT_EQ(pos.castleRookSquare[i], c.rooks[i]) << i;
            }
        }
    }
    // The start position keeps its rooks; castling is king takes rook.
    test::setPosition(engine(), "startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1h1");
    EXPECT_EQ(pos.pieceAt[G1], WhiteKing);
    EXPECT_EQ(pos.pieceAt[F1], WhiteRook);
    EXPECT_EQ(pos.curPly->castle, 12);
}
