// Attack facts of the current position: the squares each side attacks, the
// pieces checking each king, and the lone pieces between a slider and the
// enemy king (pins and discovered-check candidates) with the slider behind.
#pragma once

#include "board/board.h"
#include "board/tables.h"

namespace board {

// Fills whiteAttacks, blackAttacks, both checker and blocker sets of curPly
// and pinnerOf for the blocker squares.
void computeAttackFacts();
// Only what side Us (to move) needs to tell its legal moves: the enemy's
// attack set, the checkers of its king and the blockers before it (with
// pinnerOf). Its own attack set is set to every square (the generators use
// it only to skip work) and the enemy king's checkers and blockers are left
// empty: a record filled so serves the move generators and the legality
// test, not the evaluation or the search.
template <Colour Us> void computeDefenceFacts();

// Pieces of side By that attack square s with the current occupancy.
template <Colour By> inline Bitboard attackersOf(int s) {
    using namespace tables;
    constexpr int base = occupancyIndex(By);
    Bitboard rooks = pieceBB[base + Rook] | pieceBB[base + Queen];
    Bitboard bishops = pieceBB[base + LightBishop] | pieceBB[base + DarkBishop] | pieceBB[base + Queen];
    return (knightAttacks[s] & pieceBB[base + Knight]) | (kingAttacks[s] & pieceBB[base + King]) |
           (pawnAttacks<opposite(By)>(s) & pieceBB[base + Pawn]) |
           (rooks & rookReach[s] ? rookAttacks(s) & rooks : 0) |
           (bishops & bishopReach[s] ? bishopAttacks(s) & bishops : 0);
}

// True when side C's king is attacked (used to reject a move after making it).
template <Colour C> inline bool kingAttacked() { return attackersOf<opposite(C)>(kingSquare<C>()) != 0; }

}  // namespace board
