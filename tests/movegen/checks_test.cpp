// SPDX-License-Identifier: GPL-3.0-or-later
#include "movegen/checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/tables.h"
#include "movegen/gain.h"
#include "movegen/movegen.h"
#include "support/engine.h"
#include "support/own_game.h"

namespace movegen {

namespace {

using namespace board;

// The checkers are a bitboard, so any set bit turns into true. Both playout tests skip such
// positions, which leaves check evasions outside what they compare.
bool sideToMoveInCheck() { return pos.whiteToMove ? pos.curPly->whiteKingCheckers : pos.curPly->blackKingCheckers; }

// Writes the moves from `out` on and returns the end of the list. `mask` holds squares that no
// listed move may land on, so a caller passing every enemy piece gets no captures.
Move* checksForSideToMove(Move* out, Bitboard mask) {
    return pos.whiteToMove ? generateChecks<White>(pos, out, mask) : generateChecks<Black>(pos, out, mask);
}

// Does the move, once made, attack the enemy king?
bool givesCheck(Move m) {
    // Read before the move is made, since making it passes the turn and `pos.whiteToMove` would
    // then name the other side.
    const bool white = pos.whiteToMove;
    pos.makeMove(m);
    const bool check =
        white ? pos.attackersOf<White>(pos.blackKingSq) != 0 : pos.attackersOf<Black>(pos.whiteKingSq) != 0;
    pos.unmakeMove(m);
    return check;
}

// Compares the check generator with the full generator and with making each move. A listed move
// has to belong to the position and avoid own and masked squares. It may repeat, or fail to check,
// only if its piece blocks a line to the enemy king.
TEST(CheckingMoves, EveryMoveChecksAndOnlyCandidatesRepeat) {
    int moves = 0, repeats = 0, alongLine = 0;
    for (const std::string& fen : test::playoutPositions(setup, 3, 40)) {
        SCOPED_TRACE(fen);
        setup.set("fen " + fen);
        if (sideToMoveInCheck()) continue;
        const bool white = pos.whiteToMove;
        const Bitboard own = white ? pos.whiteOccupied() : pos.blackOccupied();
        const Bitboard enemy = white ? pos.blackOccupied() : pos.whiteOccupied();
        const Bitboard heavy =
            white ? pos.pieceBB[BlackQueen] | pos.pieceBB[BlackRook] : pos.pieceBB[WhiteQueen] | pos.pieceBB[WhiteRook];
        const int enemyKing = white ? pos.blackKingSq : pos.whiteKingSq;
        // Own pieces among the blockers of the enemy king: moving one off its line can uncover a
        // check from a piece behind it.
        const Bitboard candidates = own & (white ? pos.curPly->blackKingBlockers : pos.curPly->whiteKingBlockers);
        Move all[MaxMoves];
        // One flag for each value of a move word's low 15 bits, so membership is a single lookup
        // for each listed move.
        std::bitset<32768> generated;
        generateAll(pos, all);
        for (const Move* m = all; *m; ++m) generated[*m & 0x7fff] = true;
        // From all captures barred to none barred. The last mask covers just the enemy pieces on
        // alternate ranks, so within one position some captures are allowed and others are not.
        for (Bitboard mask : {enemy, heavy, Bitboard{0}, enemy & Bitboard{0x00ff00ff00ff00ffULL}}) {
            Move list[MaxCheckMoves];
            const Move* end = checksForSideToMove(list, mask);
            // Strictly less: the list must stay at least one word short of the array's capacity.
            ASSERT_LT(end - list, MaxCheckMoves);
            std::map<Move, int> seen;
            for (const Move* p = list; p != end; ++p) {
                const Move m = *p;
                const int from = moveFrom(m), to = moveTo(m);
                ++moves;
                EXPECT_EQ(m >> 12, 0u) << "only squares in the word";
                EXPECT_FALSE((own | mask) & bit(to));
                EXPECT_TRUE(generated[m]) << "not a move of the position: " << std::hex << m;
                // A new map entry starts at zero, so the first sighting gives 1 and passes. The
                // second is accepted for a candidate, which can be found both as a direct and as a
                // discovered check; a third fails.
                if (++seen[m] > 1) {
                    ++repeats;
                    EXPECT_EQ(seen[m], 2);
                    EXPECT_TRUE(candidates & bit(from)) << "repeat of a direct check: " << std::hex << m;
                }
                if (!givesCheck(m)) {
                    // Only a candidate staying on the line it blocks.
                    ++alongLine;
                    EXPECT_TRUE(candidates & bit(from)) << std::hex << m;
                    // Origin and destination must lie on the same kind of line to the king, which
                    // is why the line stayed closed.
                    EXPECT_EQ(tables::lineKind[to][enemyKing], tables::lineKind[from][enemyKing]) << std::hex << m;
                }
            }
        }
    }
    // Keeps the test from passing on lists that are empty or nearly so.
    EXPECT_GT(moves, 1000);
    (void)repeats;
    (void)alongLine;
}

// Reads only two characters, so a move string can be passed as it is for the origin and from its
// third character for the destination: "e4" gives 4 + 8 * 3 = 28.
int square(const char* s) { return (s[0] - 'a') + 8 * (s[1] - '1'); }

TEST(CheckingMoves, SafetyFilterAndCandidates) {
    enum MaskKind { EnemyPieces, QueenAndRooks };
    struct Case {
        const char* what;
        const char* fen;
        MaskKind mask;
        const char* move;
        // 0 means the move is left out; 2 means it is found both as a direct and as a discovered
        // check.
        int listed;  // times the move is listed
    };
    // White is to move in every row, as the loop below relies on. Neighbouring rows often differ
    // in one feature: with the rook on e1, a knight going e4-d6 attacks e8 itself and also opens
    // the file, hence 2, while e4-c3 only opens the file, hence 1.
    const Case cases[] = {
        {"no captures with every enemy piece masked", "4k3/8/3b4/8/2N5/8/8/4K3 w - - 0 1", EnemyPieces, "c4d6", 0},
        {"a checking capture outside the mask", "4k3/8/3b4/8/2N5/8/8/4K3 w - - 0 1", QueenAndRooks, "c4d6", 1},
        {"knight check onto a free square", "4k3/8/8/3N4/8/8/8/4K3 w - - 0 1", EnemyPieces, "d5f6", 1},
        {"knight check onto a pawn-guarded square", "4k3/6p1/8/3N4/8/8/8/4K3 w - - 0 1", EnemyPieces, "d5f6", 0},
        {"the same square guarded by a queen only", "4k3/8/q7/3NP3/8/8/8/4K3 w - - 0 1", EnemyPieces, "d5f6", 1},
        {"a pinned pawn guards nothing", "4k3/4p3/8/8/2N5/8/8/4RK2 w - - 0 1", EnemyPieces, "c4d6", 1},
        {"the same pawn unpinned", "4k3/4p3/8/8/2N5/8/8/R4K2 w - - 0 1", EnemyPieces, "c4d6", 0},
        {"pawn push check, undefended", "8/8/3k4/8/4P3/8/8/4K3 w - - 0 1", EnemyPieces, "e4e5", 0},
        {"pawn push check, defended", "8/8/3k4/8/4P3/5N2/8/4K3 w - - 0 1", EnemyPieces, "e4e5", 1},
        {"pawn push check, backed on the file", "8/8/3k4/8/4P3/8/8/4RK2 w - - 0 1", EnemyPieces, "e4e5", 1},
        {"double push check", "8/8/8/3k4/8/8/4P3/4R1K1 w - - 0 1", EnemyPieces, "e2e4", 1},
        {"bishop before its rook: every move", "4k3/8/8/8/4B3/8/8/4RK2 w - - 0 1", EnemyPieces, "e4h1", 1},
        {"bishop before its rook: every move", "4k3/8/8/8/4B3/8/8/4RK2 w - - 0 1", EnemyPieces, "e4a8", 1},
        {"knight before its rook, checking itself too", "4k3/8/8/8/4N3/8/8/4RK2 w - - 0 1", EnemyPieces, "e4d6", 2},
        {"knight before its rook, discovered only", "4k3/8/8/8/4N3/8/8/4RK2 w - - 0 1", EnemyPieces, "e4c3", 1},
        {"candidate pawn capture, discovered", "7k/8/8/2b5/3P4/8/8/B3K3 w - - 0 1", EnemyPieces, "d4c5", 0},
        {"candidate pawn capture, discovered", "7k/8/8/2b5/3P4/8/8/B3K3 w - - 0 1", QueenAndRooks, "d4c5", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.fen);
        setup.set(std::string("fen ") + c.fen);
        const Bitboard enemy = pos.blackOccupied();
        const Bitboard mask = c.mask == EnemyPieces ? enemy : pos.pieceBB[BlackQueen] | pos.pieceBB[BlackRook];
        Move list[MaxCheckMoves];
        const Move* end = generateChecks<White>(pos, list, mask);
        const Move m = makeMoveWord(square(c.move), square(c.move + 2));
        // The cast gives both iterators the same type, which `std::count` needs to deduce its
        // template argument.
        EXPECT_EQ(std::count(static_cast<const Move*>(list), end, m), c.listed);
    }
}

// Builds the expected list from the quiet generator and the gain table, then requires the gain
// generator to return the same words in the same order.
TEST(GainMoves, ThresholdSortAndDomain) {
    u64 seed = 12345;
    for (const std::string& fen : test::playoutPositions(setup, 1, 40)) {
        SCOPED_TRACE(fen);
        setup.set("fen " + fen);
        if (sideToMoveInCheck()) continue;
        const bool white = pos.whiteToMove;
        for (auto& g : setup.tables().gains.entries) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            // Gains run from -50 to 149, so a threshold of 60 splits the moves and one of 1000 is
            // out of reach.
            g = i16(int((seed >> 40) % 200) - 50);
        }
        // The domain: quiet moves to empty squares, no castling, no promotion.
        Move quiets[MaxMoves];
        std::vector<Move> expected;
        const Move* qend = white ? generateQuiets<White>(pos, movegen::NeutralHistory, quiets)
                                 : generateQuiets<Black>(pos, movegen::NeutralHistory, quiets);
        for (const Move* q = quiets; q != qend; ++q) {
            const Move m = *q & 0xfff;
            if (moveKind(*q) != Normal) continue;
            const int gain = setup.tables().gains.at(pos.pieceAt[moveFrom(m)], m);
            // The gain fills the upper 16 bits and the squares the lower ones, so comparing whole
            // words sorts by gain first and by squares among equal gains. A gain of 60 gives
            // 0x003c0000 plus the squares; a gain equal to the threshold is kept.
            if (gain >= 60) expected.push_back(m | (u32(u16(gain)) << 16));
        }
        std::sort(expected.begin(), expected.end(), [](Move a, Move b) { return a > b; });
        Move list[MaxMoves];
        Move* end = white ? generateGainMoves<White>(pos, setup.tables().gains, list, 60)
                          : generateGainMoves<Black>(pos, setup.tables().gains, list, 60);
        // The returned end points at the zero terminator, which is therefore not part of the list
        // compared next.
        EXPECT_EQ(*end, 0u);
        EXPECT_EQ(std::vector<Move>(list, end), expected);
        // Nothing reaches the threshold: a lone terminator.
        end = white ? generateGainMoves<White>(pos, setup.tables().gains, list, 1000)
                    : generateGainMoves<Black>(pos, setup.tables().gains, list, 1000);
        EXPECT_EQ(end, list);
        EXPECT_EQ(list[0], 0u);
    }
    // The table belongs to the shared set-up, so the random gains would otherwise carry over into
    // later tests.
    setup.tables().gains.clear();
}

// Both ways of sorting a list (insertion up to a dozen words, rank beyond)
// give the library's order, at every length a move list can have, on words
// that use the whole range: the top bit set or not, scores equal and moves
// not, and many words sharing one score.
TEST(MoveLists, SortDescendingMatchesTheLibrarysOrder) {
    std::mt19937 rng(35);
    // Each length up to 40, which covers the change of method, then steps of 59: 99, 158 and so on
    // while within `MaxMoves`.
    for (int n = 0; n <= MaxMoves; n += n < 40 ? 1 : 59) {
        for (u32 scoreRange : {1u, 3u, 0x10000u}) {
            std::vector<Move> words;
            std::set<Move> seen;
            while (int(words.size()) < n) {
                const Move w = ((rng() % scoreRange) << 16 | (rng() & 0xffff)) ^ (rng() & 1 ? 0x80000000u : 0);
                // A repeated word is drawn again, so all n words differ. Even a score range of 1
                // leaves 65536 low halves times two top bits, enough for the loop to finish.
                if (seen.insert(w).second) words.push_back(w);
            }
            std::vector<Move> expected = words;
            std::sort(expected.begin(), expected.end(), std::greater<>());
            sortDescending(words.data(), words.data() + n);
            EXPECT_EQ(words, expected) << "length " << n << ", scores below " << scoreRange;
        }
    }
}

}  // namespace
}  // namespace movegen
