// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "protocol/go.h"
#include "protocol/position.h"
#include "search/limits.h"
#include "support/engine.h"
#include "support/own_game.h"

namespace {

const char* const Castles = "fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
const char* const Promotion = "fen k7/4P3/8/8/8/8/8/4K3 w - - 0 1";

// What a go line does with a word after "searchmoves".
enum SearchMoves { EndsTheList, Skipped, Kept };

}  // namespace

// The two readers of move words in the protocol take the board's reading and
// check it against the legal moves, each in its own way: the position
// command's move list plays the move the squares and a promotion letter name
// (whatever else follows them) and rejects an illegal one with its word;
// searchmoves keeps only exact words of legal moves, skips other words of
// four or five characters that start with squares, and ends at any other
// word, which the go line then reads as its next keyword.
TEST(MoveWords, PositionAndSearchmovesTakeTheBoardsReading) {
    const struct {
        const char* position;
        bool chess960;
        const char* word;
        bool positionTakes;
        SearchMoves searchmoves;
    } cases[] = {
        {"startpos", false, "e2e4", true, Kept},
        {"startpos", false, "g1f3", true, Kept},
        {"startpos", false, "e2e5", false, Skipped},  // not a legal move
        {"startpos", false, "e7e5", false, Skipped},  // not the side to move
        {"startpos", false, "a1a1", false, Skipped},
        {"startpos", false, "e7e8q", false, Skipped},
        {"startpos", false, "e2e4x", true, Skipped},  // a fifth letter that names no piece
        {"startpos", false, "e2e4qq", true, EndsTheList},
        {"startpos", false, "e2", false, EndsTheList},
        {"startpos", false, "E2E4", false, EndsTheList},
        {"startpos", false, "NULL", false, EndsTheList},
        {"fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false, "e5d6", true, Kept},
        // A promotion needs its lower-case letter.
        {Promotion, false, "e7e8q", true, Kept},
        {Promotion, false, "e7e8n", true, Kept},
        {Promotion, false, "e7e8", false, Skipped},
        {Promotion, false, "e7e8Q", false, Skipped},
        {Promotion, false, "e7e8qq", false, EndsTheList},
        // Castling: the king's two steps in standard chess, the king taking
        // its own rook in Chess960, and never the other form.
        {Castles, false, "e1g1", true, Kept},
        {Castles, false, "e1c1", true, Kept},
        {Castles, false, "e1h1", false, Skipped},
        {Castles, true, "e1h1", true, Kept},
        {Castles, true, "e1a1", true, Kept},
        {Castles, true, "e1g1", false, Skipped},
        {"fen rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1", true, "b1a1", true, Kept},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << (c.chess960 ? " (Chess960) " : " ") << '"' << c.word << '"');
        pos.chess960 = c.chess960;
        setup.set(c.position);
        const std::string word = c.word;

        search::GoRequest go;
        int perft = -1;
        const board::Rejection r = protocol::parseGo(pos, ("go searchmoves " + word + " depth 3").c_str(), go, perft);
        if (c.searchmoves == EndsTheList) {
            EXPECT_EQ(r.text, "NYET: " + word + "\n");
        } else {
            EXPECT_FALSE(r) << r.text;
            EXPECT_EQ(go.depth, 3);  // the list ended before "depth"
            EXPECT_EQ(go.searchMoveCount, c.searchmoves == Kept ? 1 : 0);
        }

        const std::string before = test::fenOf(pos);
        const board::Rejection played = protocol::applyMoves(pos, c.word);
        if (c.positionTakes) {
            EXPECT_FALSE(played) << played.text;
            EXPECT_NE(test::fenOf(pos), before);
        } else {
            EXPECT_EQ(played.text, "NYET: " + word + "\n");
            EXPECT_EQ(test::fenOf(pos), before);
        }
    }
    pos.chess960 = false;
}
