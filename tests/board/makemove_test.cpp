// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/tables.h"
#include "movegen/movegen.h"
#include "movegen/perft.h"
#include "protocol/position.h"
#include "support/engine.h"
#include "support/own_game.h"

using namespace board;

namespace {

// Plays moves on the shared position pos and checks that making and unmaking them keeps its state
// consistent. Random games take a snapshot of the placement, try each legal move and a null move,
// compare after the unmake, then play one move on and compare the incremental fields with a fresh
// derivation. Two tables of fixed positions check castling, en passant, promotions and rights
// after one given move. Everything goes through setup.set(), which must run before pos is read,
// because each case starts from whatever it left there.
struct Placement {
    u8 pieces[64];
    Bitboard bb[16];
    Bitboard occ, l90, a8h1, a1h8;
    u8 wk, bk, side;
    // Compares raw bytes, padding included, so both sides must come from snapshot(), which zeroes
    // the whole object first.
    bool operator==(const Placement& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

Placement snapshot() {
    Placement p;
    // Clears the padding after the last u8 fields as well; left indeterminate, it could make two
    // equal placements compare unequal.
    std::memset(&p, 0, sizeof p);
    std::memcpy(p.pieces, pos.pieceAt, 64);
    std::memcpy(p.bb, pos.pieceBB, sizeof p.bb);
    p.occ = pos.occupied;
    p.l90 = pos.occupiedL90;
    p.a8h1 = pos.occupiedA8H1;
    p.a1h8 = pos.occupiedA1H8;
    p.wk = pos.whiteKingSq;
    p.bk = pos.blackKingSq;
    p.side = pos.whiteToMove;
    return p;
}

// The incremental fields of pos.curPly must equal what the position check derives
// from the placement alone. Bit 31 of the material word is only ever set by
// make, never cleared, so it may be set where the scratch derivation clears it.
void expectIncrementalStateMatchesScratch() {
    // Copied before checkPosition(), which writes its own derivation into the same ply; afterwards
    // the values that make produced would be gone.
    PlyState incremental = *pos.curPly;
    pos.checkPosition();
    EXPECT_EQ(incremental.key, pos.curPly->key);
    EXPECT_EQ(incremental.pawnKey, pos.curPly->pawnKey);
    EXPECT_EQ(incremental.material & 0x7fffffff, pos.curPly->material & 0x7fffffff);
    // Checked in one direction only: a bit the derivation sets must already be there, while an
    // extra one in the incremental word is accepted.
    if (pos.curPly->material & 0x80000000u) {
        EXPECT_TRUE(incremental.material & 0x80000000u);
    }
    EXPECT_EQ(incremental.pst, pos.curPly->pst);
    // Puts back the word make left, bit 31 included, so that a game continuing from this ply
    // carries on with the incremental value and not the derived one.
    pos.curPly->material = incremental.material;
}

class MakeMove : public ::testing::Test {};

// Each entry is passed to setup.set() as it stands. Besides the start position they offer
// castling, an en-passant square on d6 and pawns of both sides one step from promotion.
const char* const playoutStarts[] = {
    "startpos",
    "fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "fen r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "fen rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "fen 4k3/1P4P1/8/3pP3/8/8/1p4p1/4K3 w - d6 0 1",
};

// Random games from `starts` ("startpos ..." or "fen ..."): every make keeps
// the incremental state equal to the scratch derivation, and every unmake
// (and null move) restores the placement exactly. Returns how many castling
// moves were made and unmade on the way.
int playRandomGames(const std::vector<std::string>& starts, int games, int plies) {
    // The fixed seed repeats the same games on every run. One generator serves all starts, so
    // adding or reordering a start changes the games after it.
    std::mt19937 rng(2026);
    int castlings = 0;
    for (const std::string& start : starts) {
        for (int game = 0; game < games; ++game) {
            setup.set(start);
            for (int ply = 0; ply < plies; ++ply) {
                Move moves[movegen::MaxMoves];
                int n = movegen::legalMoves(pos, moves);
                // Without a legal move the game is over, and rng() % n below would divide by zero.
                // The ply bound ends a game early whatever `plies` asks for.
                if (n == 0 || pos.plyIndex() > 600) break;
                for (int i = 0; i < n; ++i) {
                    Placement before = snapshot();
                    PlyState parent = *pos.curPly;
                    int top = pos.repTop;
                    // Counts trials, not castlings played: a castling that stays legal over three
                    // of a side's turns adds three. The move that carries the game on is not
                    // counted.
                    castlings += moveKind(moves[i]) == Castling || moveKind(moves[i]) == Castling960;
                    // Has to be asked before the make, since it predicts the key from the position
                    // still on the board.
                    const u64 foreseen = pos.keyAfter(moves[i]);
                    pos.makeMove(moves[i]);
                    EXPECT_EQ(pos.repKeys[pos.repTop], pos.curPly->key);
                    // Exact for a normal move that opens no en-passant right.
                    if (moveKind(moves[i]) == Normal && !pos.curPly->ep) {
                        EXPECT_EQ(foreseen, pos.curPly->key);
                    }
                    EXPECT_EQ(pos.curPly->move, u16(moves[i]));
                    pos.unmakeMove(moves[i]);
                    EXPECT_TRUE(snapshot() == before) << start << " " << moves[i];
                    EXPECT_EQ(pos.repTop, top);
                    // Only the first PrefixBytes of the parent ply are compared; the rest of
                    // PlyState is not covered by this check.
                    EXPECT_EQ(std::memcmp(&parent, pos.curPly, PrefixBytes), 0);
                    // Stops at the first failure, since a broken make or unmake would spoil every
                    // later comparison in the game.
                    if (::testing::Test::HasFailure()) return castlings;
                }
                Placement before = snapshot();
                pos.makeNull();
                // A null move changes the key by the side key and, if the ply before had an
                // en-passant square, by the key of that square's file, because the right lapses.
                // With no such square the difference is exactly sideKey.
                EXPECT_EQ(pos.curPly->key ^ (pos.curPly - 1)->key,
                          tables::sideKey ^ ((pos.curPly - 1)->ep ? tables::epFileKey[(pos.curPly - 1)->ep & 7] : 0));
                pos.unmakeNull();
                EXPECT_TRUE(snapshot() == before);
                // This move is not unmade: it takes the game to the next ply, and its incremental
                // fields are the ones checked.
                pos.makeMove(moves[rng() % n]);
                expectIncrementalStateMatchesScratch();
                if (::testing::Test::HasFailure()) return castlings;
            }
        }
    }
    return castlings;
}

}  // namespace

TEST_F(MakeMove, RandomGamesRoundTripAndIncrementalState) {
    // Six starts with eight games each give 48 games of at most 120 plies.
    playRandomGames(std::vector<std::string>(std::begin(playoutStarts), std::end(playoutStarts)), 8, 120);
}

// The same on Chess960 games: the start positions and the later positions of
// the Chess960 perft data, where castling swaps king and rook, leaves one of
// them in place, or castles with an inner rook.
TEST_F(MakeMove, Chess960RandomGamesRoundTripAndIncrementalState) {
    test::Chess960Rules rules(setup.pos);
    std::vector<std::string> starts;
    std::ifstream in(TROSKAV_TEST_DATA "/perft960.epd");
    // Keeps the text before " ;" as the FEN. A line without that mark is kept whole, because
    // find() then returns npos.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') starts.push_back("fen " + line.substr(0, line.find(" ;")));
    // A data file that cannot be opened yields no lines, so the test stops here instead of playing
    // nothing.
    ASSERT_GE(starts.size(), 50u);
    // The lower bound shows that the games really exercised castling.
    EXPECT_GT(playRandomGames(starts, 3, 80), 1000);
}

TEST_F(MakeMove, SpecialMoves) {
    struct Case {
        const char* position;
        const char* description;
        // A plain function pointer, so the lambdas capture nothing and read the global pos.
        void (*check)();
    };
    const Case cases[] = {
        {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 7 1 moves e1g1", "castling resets the clock and moves the rook",
         [] {
             EXPECT_EQ(pos.curPly->rule50, 0);
             EXPECT_EQ(pos.pieceAt[F1], WhiteRook);
             EXPECT_EQ(pos.pieceAt[H1], Empty);
             // Bits 1 and 2 are White's king-side and queen-side rights, 4 and 8 Black's. White
             // castling turns 15 into 12; a1a8 further down clears 2 and 8, leaving 1 | 4.
             EXPECT_EQ(pos.curPly->castle, 12);
         }},
        {"startpos moves e2e4", "a double step with no enemy pawn beside records no square",
         [] { EXPECT_EQ(pos.curPly->ep, 0); }},
        {"fen 4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1 moves e2e4", "a double step beside an enemy pawn records the square",
         [] { EXPECT_EQ(pos.curPly->ep, E3); }},
        {"fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1 moves e5d6",
         "en passant removes the pawn behind and records nothing captured",
         [] {
             EXPECT_EQ(pos.curPly->captured, 0);
             EXPECT_EQ(pos.pieceAt[D5], Empty);
             EXPECT_EQ(pos.pieceAt[D6], WhitePawn);
         }},
        {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves a1a8", "taking a rook in its corner removes that right",
         [] { EXPECT_EQ(pos.curPly->castle, 1 | 4); }},
        {"fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8b", "a bishop promoted on a dark square",
         [] { EXPECT_EQ(pos.pieceAt[B8], WhiteDarkBishop); }},
        {"fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8b", "a bishop promoted on a light square",
         [] { EXPECT_EQ(pos.pieceAt[A8], WhiteLightBishop); }},
        {"fen 4k3/8/8/8/8/8/6p1/4K3 b - - 0 1 moves g2g1b", "a Black bishop promoted on a dark square",
         [] { EXPECT_EQ(pos.pieceAt[G1], BlackDarkBishop); }},
        {"fen 3qk3/1P6/8/8/8/8/8/3QK3 w - - 0 1 moves b7b8q", "a second queen sets the overflow bit",
         [] { EXPECT_TRUE(pos.curPly->material & 0x80000000u); }},
        {"fen 2r1k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7c8q", "a capturing promotion replaces the victim",
         [] {
             EXPECT_EQ(pos.pieceAt[C8], WhiteQueen);
             EXPECT_EQ(pos.curPly->captured, BlackRook);
             // The rook on c8 was Black's only one, so its bitboard must end up empty.
             EXPECT_EQ(pos.pieceBB[BlackRook], 0u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        setup.set(c.position);
        // Runs before the scratch comparison, which rewrites fields of the ply; the check must see
        // what make left.
        c.check();
        expectIncrementalStateMatchesScratch();
    }
}

// Chess960 castling in every arrangement of king and rook, and the rights a
// move of the rook or the king clears.
TEST_F(MakeMove, Chess960Castling) {
    test::Chess960Rules rules(setup.pos);
    const struct {
        const char* position;
        const char* description;
        int kingSquare;  // a king afterwards
        int rookSquare;  // where that side's castling rook went (-1: no castling)
        int emptied;     // a square left empty, or -1
        // Rights left after the move, in the same bits: GB is 3, and g1g2 clears 1, leaving 2.
        u8 castle;
    } cases[] = {
        {"fen 4k3/8/8/8/8/8/8/5KR1 w G - 3 1 moves f1g1", "king and rook swap", G1, F1, -1, 0},
        {"fen 4k3/8/8/8/8/8/8/6KR w H - 0 1 moves g1h1", "the king stays on g1", G1, F1, H1, 0},
        {"fen 4k3/8/8/8/8/8/8/3K1R2 w F - 0 1 moves d1f1", "the rook stays on f1", G1, F1, D1, 0},
        {"fen 4k3/8/8/8/8/8/8/RK6 w A - 0 1 moves b1a1", "the king steps right to c1", C1, D1, A1, 0},
        {"fen 2rk4/8/8/8/8/8/8/4K3 b c - 0 1 moves d8c8", "a Black queen-side swap", C8, D8, -1, 0},
        {"fen 4k3/8/8/8/8/8/8/R2K1R1R w F - 0 1 moves d1f1", "an inner rook castles past the outer one", G1, F1, D1, 0},
        {"fen rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1 moves b1h1", "the king crosses the board; Black keeps its rights", G1,
         F1, B1, 12},
        {"fen 4k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1 moves g1g2", "a rook move clears its own right only", E1, -1, -1, 2},
        {"fen 4k1r1/8/8/8/8/8/8/1R2K1R1 b GB - 0 1 moves g8g1", "taking a rook clears its right", E1, -1, -1, 2},
        {"fen 4k3/8/8/8/8/8/8/R2K1R1R w F - 0 1 moves h1h2", "the outer rook has no right to lose", D1, -1, -1, 1},
        {"fen 4k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1 moves e1e2", "a king move clears both", E2, -1, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        setup.set(c.position);
        // The king found on the square decides which side the case is about, so one loop serves
        // both colours.
        const int king = pos.pieceAt[c.kingSquare];
        EXPECT_EQ(king & 7, King);
        EXPECT_EQ(king == WhiteKing ? pos.whiteKingSq : pos.blackKingSq, c.kingSquare);
        if (c.rookSquare >= 0) {
            // Swapping the piece type within the code keeps the colour: a black king gives a black
            // rook.
            EXPECT_EQ(pos.pieceAt[c.rookSquare], king - King + Rook);
            EXPECT_EQ(pos.curPly->rule50, 0);
            // When king and rook swap or one stays put, their from and to squares overlap, and a
            // wrong order of updates could lose or double the king's bit.
            EXPECT_EQ(popCount(pos.pieceBB[king]), 1);
        }
        // The swap cases give -1, as both squares are occupied again afterwards.
        if (c.emptied >= 0) {
            EXPECT_EQ(pos.pieceAt[c.emptied], Empty);
            EXPECT_FALSE(pos.occupied & bit(c.emptied));
        }
        EXPECT_EQ(pos.curPly->castle, c.castle);
        expectIncrementalStateMatchesScratch();
    }
}
