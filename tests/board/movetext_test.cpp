// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/movetext.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "board/board.h"
#include "board/makemove.h"
#include "movegen/movegen.h"
#include "movegen/perft.h"
#include "support/engine.h"
#include "support/own_game.h"

namespace {

constexpr Move move(int from, int to, int kind = Normal) { return Move(from * 64 + to) | Move(kind) << 12; }

const char* const Castles = "fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
const char* const Promotion = "fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1";

}  // namespace

// A word names the move its squares, the position and a promotion letter
// give; whether that move is legal is for the layers above to see.
TEST(MoveText, ReadsTheMoveItsWordNames) {
    const struct {
        const char* position;
        bool chess960;
        const char* word;
        Move move;
        bool squares, exact;
    } cases[] = {
        {"startpos", false, "e2e4", move(E2, E4), true, true},
        {"startpos", false, "g8f6", move(G8, F6), true, true},  // the side to move plays no part
        {"startpos", false, "e2e5", move(E2, E5), true, true},  // nor do the rules of moving
        {"fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false, "e5d6", move(E5, D6, EnPassant), true, true},
        {"fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false, "e5e6", move(E5, E6), true, true},
        // A promotion letter counts in a word of five characters, and only there.
        {Promotion, false, "e7e8q", move(E7, E8, PromoQueen), true, true},
        {Promotion, false, "e7e8r", move(E7, E8, PromoRook), true, true},
        {Promotion, false, "e7e8b", move(E7, E8, PromoBishop), true, true},
        {Promotion, false, "e7e8n", move(E7, E8, PromoKnight), true, true},
        {Promotion, false, "e7e8", move(E7, E8), true, true},
        {Promotion, false, "e7e8Q", move(E7, E8), true, false},
        {Promotion, false, "e7e8x", move(E7, E8), true, false},
        {Promotion, false, "e7e8qq", move(E7, E8), true, false},
        {"startpos", false, "e2e4e5", move(E2, E4), true, false},
        // Standard castling is the king's two steps; the king on its rook is
        // a plain king move.
        {Castles, false, "e1g1", move(E1, G1, Castling), true, true},
        {Castles, false, "e1c1", move(E1, C1, Castling), true, true},
        {Castles, false, "e8g8", move(E8, G8, Castling), true, true},
        {Castles, false, "e1h1", move(E1, H1), true, true},
        {Castles, false, "e1f1", move(E1, F1), true, true},
        // In Chess960 it is the king taking its own rook, next to it too.
        {Castles, true, "e1h1", move(E1, H1, Castling960), true, true},
        {Castles, true, "e8a8", move(E8, A8, Castling960), true, true},
        {Castles, true, "e1g1", move(E1, G1), true, true},
        {Castles, true, "e1h8", move(E1, H8), true, true},  // not its own rook
        {"fen rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1", true, "b1a1", move(B1, A1, Castling960), true, true},
        // No squares: no move.
        {"startpos", false, "", 0, false, false},
        {"startpos", false, "e2", 0, false, false},
        {"startpos", false, "e2e", 0, false, false},
        {"startpos", false, "i2e4", 0, false, false},
        {"startpos", false, "e0e4", 0, false, false},
        {"startpos", false, "e2e9", 0, false, false},
        {"startpos", false, "E2E4", 0, false, false},
        {"startpos", false, "NULL", 0, false, false},
        {"startpos", false, "0000", 0, false, false},
        {"startpos", false, "O-O", 0, false, false},
        // a1 to a1 is squares whose word is 0.
        {"startpos", false, "a1a1", 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << (c.chess960 ? " (Chess960) " : " ") << '"' << c.word << '"');
        pos.chess960 = c.chess960;
        setup.set(c.position);
        const board::MoveWord w = board::readMove(pos, c.word);
        EXPECT_EQ(w.move, c.move);
        EXPECT_EQ(w.squares, c.squares);
        EXPECT_EQ(w.exact, c.exact);
    }
    pos.chess960 = false;
}

TEST(MoveText, WritesTheMoveWord) {
    const struct {
        Move move;
        const char* text;
    } cases[] = {
        {0, "NULL"},
        {move(E2, E4), "e2e4"},
        {move(A1, H8), "a1h8"},
        {move(E5, D6, EnPassant), "e5d6"},
        {move(E1, G1, Castling), "e1g1"},
        {move(E8, C8, Castling), "e8c8"},
        {move(E1, H1, Castling960), "e1h1"},
        {move(B1, A1, Castling960), "b1a1"},
        {move(E7, E8, PromoQueen), "e7e8q"},
        {move(B2, A1, PromoKnight), "b2a1n"},
        {move(E7, E8, PromoRook), "e7e8r"},
        {move(E7, E8, PromoBishop), "e7e8b"},
        // Ordering score and generator flag are no part of the text.
        {move(G1, F3) | 0x8000 | 0xabcd0000, "g1f3"},
    };
    for (const auto& c : cases) {
        char text[board::MoveTextSize];
        EXPECT_STREQ(board::moveText(c.move, text), c.text) << std::hex << c.move;
    }
}

// Every legal move of the perft positions, standard and Chess960, and of the
// positions one move on, reads back from its own text as that very move, so
// the two directions and the generator agree on castling, en passant and
// promotions.
TEST(MoveText, EveryLegalMoveReadsBackFromItsText) {
    for (const bool chess960 : {false, true}) {
        pos.chess960 = chess960;
        std::ifstream in(chess960 ? TROSKAV_TEST_DATA "/perft960.epd" : TROSKAV_TEST_DATA "/perft.epd");
        int positions = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            setup.set("fen " + line.substr(0, line.find(" ;")));
            auto check = [&](Position& p) {
                Move legal[movegen::MaxMoves];
                const int n = movegen::legalMoves(p, legal);
                for (int i = 0; i < n; ++i) {
                    char text[board::MoveTextSize];
                    board::moveText(legal[i], text);
                    const board::MoveWord w = board::readMove(p, text);
                    EXPECT_TRUE(w.exact) << text;
                    EXPECT_EQ(w.move, storedMove(legal[i])) << test::fenOf(p) << ' ' << text;
                }
            };
            Move first[movegen::MaxMoves];
            const int n = movegen::legalMoves(pos, first);
            check(pos);
            for (int i = 0; i < n; ++i) {
                pos.makeMove(first[i]);
                check(pos);
                pos.unmakeMove(first[i]);
            }
            ++positions;
        }
        EXPECT_GE(positions, chess960 ? 50 : 6);
    }
    pos.chess960 = false;
}
