// SPDX-License-Identifier: GPL-3.0-or-later
// Attack facts of the current position: the squares each side attacks, the
// pieces checking each king, and the lone pieces between a slider and the
// enemy king (pins and discovered-check candidates) with the slider behind.
// Position::computeAttackFacts fills them into the current record.
#pragma once

#include "board/board.h"
#include "board/tables.h"

namespace board {

template <Colour By> inline Bitboard Position::attackersOf(int s) const {
    using namespace tables;
    constexpr int base = occupancyIndex(By);
    Bitboard rooks = pieceBB[base + Rook] | pieceBB[base + Queen];
    Bitboard bishops = pieceBB[base + LightBishop] | pieceBB[base + DarkBishop] | pieceBB[base + Queen];
    return (knightAttacks[s] & pieceBB[base + Knight]) | (kingAttacks[s] & pieceBB[base + King]) |
           (pawnAttacks<opposite(By)>(s) & pieceBB[base + Pawn]) | (rooks & rookReach[s] ? rookAttacks(s) & rooks : 0) |
           (bishops & bishopReach[s] ? bishopAttacks(s) & bishops : 0);
}

}  // namespace board
