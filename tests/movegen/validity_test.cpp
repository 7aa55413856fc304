// SPDX-License-Identifier: GPL-3.0-or-later
#include "movegen/validity.h"

#include <gtest/gtest.h>

#include <bitset>
#include <fstream>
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

// Every word some generator can produce in some position: all normal moves,
// the four standard castlings and every Chess960 one, en-passant captures and
// promotions of both colours.
std::vector<Move> candidateWords() {
    std::vector<Move> words;
    for (int from = 0; from < 64; ++from)
        for (int to = 0; to < 64; ++to)
            if (from != to) words.push_back(makeMoveWord(from, to));
    for (Move m : {makeMoveWord(E1, G1, Castling), makeMoveWord(E1, C1, Castling), makeMoveWord(E8, G8, Castling),
                   makeMoveWord(E8, C8, Castling)})
        words.push_back(m);
    // Chess960 castlings: a king on its back rank takes its own rook there.
    for (int rank : {0, 7})
        for (int king = 8 * rank; king < 8 * rank + 8; ++king)
            for (int rook = 8 * rank; rook < 8 * rank + 8; ++rook)
                if (rook != king) words.push_back(makeMoveWord(king, rook, Castling960));
    for (int f = 0; f < 8; ++f)
        for (int df : {-1, 1}) {
            if (f + df < 0 || f + df > 7) continue;
            words.push_back(makeMoveWord(32 + f, 40 + f + df, EnPassant));
            words.push_back(makeMoveWord(24 + f, 16 + f + df, EnPassant));
        }
    for (int f = 0; f < 8; ++f)
        for (int df : {-1, 0, 1}) {
            if (f + df < 0 || f + df > 7) continue;
            for (int kind = PromoKnight; kind <= PromoQueen; ++kind) {
                words.push_back(makeMoveWord(48 + f, 56 + f + df, kind));
                words.push_back(makeMoveWord(8 + f, f + df, kind));
            }
        }
    return words;
}

bool validForSideToMove(Move m) { return pos.whiteToMove ? isValid<White>(pos, m) : isValid<Black>(pos, m); }

bool kingCaptureOntoAttackedSquare(Move m) {
    using namespace board;
    const bool white = pos.whiteToMove;
    const int king = white ? WhiteKing : BlackKing;
    const Bitboard attacked = white ? pos.curPly->blackAttacks : pos.curPly->whiteAttacks;
    return pos.pieceAt[moveFrom(m)] == king && moveKind(m) == Normal && pos.pieceAt[moveTo(m)] &&
           (attacked & bit(moveTo(m)));
}

TEST(Validity, AgreesWithTheGenerators) {
    const std::vector<Move> words = candidateWords();
    int quietPositions = 0, checkPositions = 0;
    for (const std::string& fen : test::playoutPositions(setup, 3, 40)) {
        SCOPED_TRACE(fen);
        setup.set("fen " + fen);
        Move list[MaxMoves];
        std::bitset<32768> generated;
        const bool inCheck = pos.whiteToMove ? pos.curPly->whiteKingCheckers : pos.curPly->blackKingCheckers;
        generateAll(pos, list);
        for (const Move* m = list; *m; ++m) generated[*m & 0x7fff] = true;
        if (inCheck) {
            ++checkPositions;
            for (const Move* m = list; *m; ++m) EXPECT_TRUE(validForSideToMove(*m)) << std::hex << *m;
            continue;
        }
        ++quietPositions;
        for (Move w : words) {
            const bool expected = generated[w] && !kingCaptureOntoAttackedSquare(w);
            ASSERT_EQ(validForSideToMove(w), expected) << std::hex << w;
        }
    }
    EXPECT_GT(quietPositions, 300);
    EXPECT_GT(checkPositions, 10);
}

// The same under Chess960 rules, along random games from the Chess960 perft
// positions, where the standard castling words never fit (and the Chess960
// ones never do in standard chess).
TEST(Validity, AgreesWithTheGeneratorsInChess960) {
    test::Chess960Rules rules(setup.pos);
    const std::vector<Move> words = candidateWords();
    std::vector<std::string> starts;
    std::ifstream in(TROSKAV_TEST_DATA "/perft960.epd");
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') starts.push_back(line.substr(0, line.find(" ;")));
    ASSERT_GE(starts.size(), 50u);
    u64 seed = 960;
    int validCastlings = 0;
    for (const std::string& fen : starts) {
        setup.set("fen " + fen);
        for (int ply = 0; ply < 24; ++ply) {
            SCOPED_TRACE(fen + " ply " + std::to_string(ply));
            pos.computeAttackFacts();
            Move list[MaxMoves];
            std::bitset<32768> generated;
            const bool inCheck = pos.whiteToMove ? pos.curPly->whiteKingCheckers : pos.curPly->blackKingCheckers;
            generateAll(pos, list);
            for (const Move* m = list; *m; ++m) generated[*m & 0x7fff] = true;
            if (!inCheck) {
                for (Move w : words) {
                    const bool expected = generated[w] && !kingCaptureOntoAttackedSquare(w);
                    ASSERT_EQ(validForSideToMove(w), expected) << std::hex << w;
                    validCastlings += expected && moveKind(w) == Castling960;
                }
            }
            Move moves[MaxMoves];
            const int n = legalMoves(pos, moves);
            if (n == 0) break;
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            pos.makeMove(moves[(seed >> 33) % u64(n)]);
        }
    }
    EXPECT_GT(validCastlings, 100);
}

// Stored words met in positions where they no longer fit.
TEST(Validity, StoredMovesFromOtherPositions) {
    struct Case {
        const char* fen;
        Move move;
        bool valid;
    };
    const Case cases[] = {
        // An en-passant word is only the en-passant capture, never a plain
        // capture of a piece standing on its destination.
        {"4k3/8/3n4/4P3/8/8/8/4K3 w - - 0 1", makeMoveWord(E5, D6, EnPassant), false},
        {"4k3/8/3n4/4P3/8/8/8/4K3 w - - 0 1", makeMoveWord(E5, D6), true},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", makeMoveWord(E5, D6, EnPassant), true},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", makeMoveWord(E5, D6, EnPassant), false},
        // Pawn kinds on other pieces: unmake would turn the piece into a pawn.
        {"1n2k3/B7/8/8/8/8/8/4K3 w - - 0 1", makeMoveWord(A7, B8, PromoQueen), false},
        {"4k3/8/8/4B3/8/8/8/4K3 w - - 0 1", makeMoveWord(E5, D6, EnPassant), false},
        // A pawn onto the last rank needs a promotion kind.
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", makeMoveWord(A7, A8), false},
        {"4k3/P7/8/8/8/8/8/4K3 w - - 0 1", makeMoveWord(A7, A8, PromoRook), true},
        // Castling needs its right, empty squares and unattacked f1/g1 or
        // c1/d1 (b1 may be attacked, not pos.occupied).
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", makeMoveWord(E1, G1, Castling), true},
        {"4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", makeMoveWord(E1, G1, Castling), false},
        {"4k3/8/8/8/8/8/6r1/R3K2R w KQ - 0 1", makeMoveWord(E1, G1, Castling), false},
        {"4k3/8/8/8/8/8/3r4/R3K2R w KQ - 0 1", makeMoveWord(E1, C1, Castling), false},
        {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", makeMoveWord(E1, C1, Castling), true},
        {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", makeMoveWord(E1, C1, Castling), false},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", makeMoveWord(E8, C8, Castling), true},
        {"r3k2r/8/8/8/8/8/8/4K2B b kq - 0 1", makeMoveWord(E8, C8, Castling), true},
        {"r3k2r/8/8/8/7B/8/8/4K3 b kq - 0 1", makeMoveWord(E8, C8, Castling), false},
        // Kings and captures.
        {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", makeMoveWord(E1, D2), true},
        {"4k3/8/8/8/8/2b5/3r4/4K3 w - - 0 1", makeMoveWord(E1, D2), false},
        {"4k3/8/8/8/8/8/8/n3K3 w - - 0 1", makeMoveWord(A1, B3), false},
        {"4k3/8/8/8/3p4/8/3P4/4K3 w - - 0 1", makeMoveWord(D2, D4), false},
        {"4k3/8/8/8/8/3p4/3P4/4K3 w - - 0 1", makeMoveWord(D2, D4), false},
        {"4k3/8/8/8/8/2p5/1B6/4K3 w - - 0 1", makeMoveWord(B2, E5), false},
        {"4k3/8/8/8/8/8/1B6/4K3 w - - 0 1", makeMoveWord(B2, E5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        setup.set(std::string("fen ") + c.fen);
        EXPECT_EQ(validForSideToMove(c.move), c.valid) << std::hex << c.move;
    }
}

}  // namespace
}  // namespace movegen
