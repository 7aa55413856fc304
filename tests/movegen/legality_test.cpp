// SPDX-License-Identifier: GPL-3.0-or-later
#include "movegen/legality.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/makemove.h"
#include "movegen/movegen.h"
#include "movegen/perft.h"
#include "support/engine.h"
#include "support/own_game.h"

namespace movegen {

namespace {

// Every pseudo-legal move of the current position: the test without making
// the move must agree with making it and looking at the king, and the filter
// that makes it must leave the position and the node count as they were.
// Returns the number of moves compared.
int compareWithMaking(const std::string& fen) {
    setup.set("fen " + fen);
    pos.computeAttackFacts();
    Move list[MaxMoves];
    Move* end = generateAll(pos, list);
    const bool white = pos.whiteToMove;
    const u64 key = pos.curPly->key, nodes = pos.nodeCount();
    const int ply = pos.plyIndex();
    int compared = 0;
    for (Move* m = list; m != end; ++m) {
        const bool legal = white ? isLegal<White>(pos, *m) : isLegal<Black>(pos, *m);
        const bool kingSafe = white ? keepsKingSafe<White>(pos, *m) : keepsKingSafe<Black>(pos, *m);
        EXPECT_EQ(legal, kingSafe) << fen << " move " << moveFrom(*m) << "-" << moveTo(*m) << " kind " << moveKind(*m);
        EXPECT_TRUE(pos.curPly->key == key && pos.plyIndex() == ply && pos.nodeCount() == nodes) << fen;
        ++compared;
    }
    // The count used at the perft's last ply agrees too, also from the lean
    // attack facts that ply computes, with which the generators give the
    // same list.
    Move legalList[MaxMoves];
    const int legal = legalMoves(pos, legalList);
    EXPECT_EQ(white ? countLegal<White>(pos, list, end) : countLegal<Black>(pos, list, end), legal) << fen;
    if (white) pos.computeDefenceFacts<White>();
    else pos.computeDefenceFacts<Black>();
    Move lean[MaxMoves];
    Move* leanEnd = generateAll(pos, lean);
    EXPECT_EQ(std::vector<Move>(list, end), std::vector<Move>(lean, leanEnd)) << fen;
    EXPECT_EQ(white ? countLegal<White>(pos, lean, leanEnd) : countLegal<Black>(pos, lean, leanEnd), legal) << fen;
    return compared;
}

}  // namespace

// Positions where the shortcuts of the test could go wrong: pins along each
// kind of line (with moves along and off the line, and taking the pinner),
// en passant that uncovers a rank or a diagonal or removes a checker, a king
// stepping back along a checking slider's line, double checks, and castling
// out of, through and into attacks.
TEST(Legality, AgreesWithMakingTheMoveInCornerPositions) {
    const char* fens[] = {
        "4k3/8/8/8/4r3/8/4R3/4K3 w - - 0 1",     // rook pinned on a file
        "4k3/8/8/8/8/2b5/3B4/4K3 w - - 0 1",     // bishop pinned on a diagonal
        "4k3/8/8/8/1b6/8/3N4/4K3 w - - 0 1",     // knight pinned, cannot move
        "4k3/8/8/8/8/8/r2QK3/8 w - - 0 1",       // queen pinned on a rank
        "4k3/8/1b6/8/3P4/8/8/6K1 w - - 0 1",     // nothing pinned: the king is elsewhere
        "8/8/8/KPp4r/8/8/8/7k w - c6 0 1",       // en passant uncovers the rank
        "8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1",     // the same for Black
        "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",   // en passant with the king in check
        "8/8/8/2k5/2pP4/8/B7/4K3 b - d3 0 3",    // en passant takes the checking pawn
        "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1",       // king next to a checking queen
        "4k3/8/8/8/4r3/8/8/4K3 w - - 0 1",       // king stepping back along the checking file
        "4k3/8/8/8/7b/8/8/4K3 w - - 0 1",        // ... and along a checking diagonal
        "4k3/8/8/8/4r3/8/3n4/R3K2R w KQ - 0 1",  // double check
        "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",  // castling both ways
        "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
        "1r2k2r/8/8/8/8/8/8/R3K2R w KQk - 0 1",  // b1 attacked: queen side still allowed
        "4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1",    // passing square attacked
        "4k3/8/8/8/8/8/6r1/R3K2R w KQ - 0 1",    // landing square attacked
        "4k3/8/8/8/8/8/4r3/R3K2R w KQ - 0 1",    // castling out of check
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    };
    for (const char* fen : fens) compareWithMaking(fen);

    // A king step that no generator offers, but a pseudo-legal word can
    // name: back along the checking rook's file, onto a square the attack
    // set misses because the king itself blocks the rook.
    setup.set("fen 4k3/8/8/8/4r3/8/4K3/8 w - - 0 1");
    pos.computeAttackFacts();
    EXPECT_FALSE(isLegal<White>(pos, makeMoveWord(E2, E1)));
    EXPECT_TRUE(isLegal<White>(pos, makeMoveWord(E2, D1)));
    EXPECT_FALSE(isLegal<White>(pos, makeMoveWord(E2, E3)));
}

// The same over positions of random playouts, in which pins, checks and en
// passant arise as they do in games.
TEST(Legality, AgreesWithMakingTheMoveInPlayouts) {
    int compared = 0;
    for (const std::string& fen : test::playoutPositions(setup, 6, 60)) compared += compareWithMaking(fen);
    EXPECT_GT(compared, 20000);
}

}  // namespace movegen
