// SPDX-License-Identifier: GPL-3.0-or-later
// The castling data of a position: which squares a castling needs empty and
// safe, what word the generators emit for it, and which moves clear a right.
#include <cstring>

#include "board/board.h"

namespace board {

namespace {

// Squares of one rank from a to b, both included.
Bitboard span(int a, int b) {
    if (a > b) {
        const int t = a;
        a = b;
        b = t;
    }
    return ((bit(b) << 1) - 1) & ~(bit(a) - 1);
}

}  // namespace

void Position::setStandardCastling() {
    std::memcpy(castleMask, standardCastleMask, sizeof castleMask);
    const u8 rooks[4] = {H1, A1, H8, A8};
    for (int i = 0; i < 4; ++i) {
        const int base = i < 2 ? 0 : 56;
        const bool kingSide = (i & 1) == 0;
        castleRookSquare[i] = rooks[i];
        castleMove[i] = makeMoveWord(base + E1, base + (kingSide ? G1 : C1), Castling);
        castleEmpty[i] = kingSide ? bit(base + F1) | bit(base + G1) : bit(base + B1) | bit(base + C1) | bit(base + D1);
        // The king is not in check when castling is generated or tested.
        castleSafe[i] = kingSide ? bit(base + F1) | bit(base + G1) : bit(base + C1) | bit(base + D1);
    }
}

void Position::setChess960Castling(u8 castle, const int kingSquare[2], const int rookSquare[4]) {
    std::memset(castleMask, 15, sizeof castleMask);
    for (int i = 0; i < 4; ++i) {
        const int base = i < 2 ? 0 : 56;
        const bool kingSide = (i & 1) == 0;
        const int king = kingSquare[i >> 1];
        // Rights not held keep words no generator emits and no test accepts.
        castleRookSquare[i] = u8(rookSquare[i] & 63);
        castleMove[i] = 0;
        castleEmpty[i] = castleSafe[i] = ~Bitboard{0};
        if (!(castle & (1 << i))) continue;
        const int rook = rookSquare[i];
        const int kingTo = base + (kingSide ? G1 : C1), rookTo = base + (kingSide ? F1 : D1);
        castleMove[i] = makeMoveWord(king, rook, Castling960);
        castleEmpty[i] = (span(king, kingTo) | span(rook, rookTo)) & ~(bit(king) | bit(rook));
        castleSafe[i] = span(king, kingTo);
        castleMask[king] &= u8(i < 2 ? ~3 : ~12);
        castleMask[rook] &= u8(~(1 << i));
    }
}

}  // namespace board
