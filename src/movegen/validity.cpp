// SPDX-License-Identifier: GPL-3.0-or-later
#include "movegen/validity.h"

#include "board/board.h"
#include "board/tables.h"

namespace movegen {

using namespace board;
using namespace tables;

template <Colour Us> bool isValid(const Position& pos, Move m) {
    constexpr Colour Them = opposite(Us);
    const int from = moveFrom(m), to = moveTo(m), kind = moveKind(m);
    const int p = pos.pieceAt[from], t = pos.pieceAt[to];
    const PlyState& ply = *pos.curPly;
    if (!(pos.occupancyOf<Us>() & bit(from))) return false;
    // Castling (a Chess960 one takes the king's own rook): only the word the
    // position's castling data gives, with its right held and its squares
    // empty and safe. Another piece moving with this kind would be a word no
    // generator makes, and a second copy of its move.
    if (unsigned(kind - Castling) <= unsigned(Castling960 - Castling)) {
        if (p != pieceOf(Us, King)) return false;
        const Bitboard attacked = attacksOf<Them>(ply);
        for (int i = Us == White ? 0 : 2, last = i + 1; i <= last; ++i)
            if ((m & 0x7fff) == pos.castleMove[i])
                return (ply.castle & (1 << i)) && !(pos.occupied & pos.castleEmpty[i]) &&
                       !(attacked & pos.castleSafe[i]);
        return false;
    }
    if ((pos.occupancyOf<Us>() & bit(to)) || t == pieceOf(Them, King)) return false;

    if (p == pieceOf(Us, Pawn)) {
        const bool lastRank = relativeRank(Us, rankOf(to)) == 7;
        // A promotion kind belongs exactly to the moves onto the last rank.
        if (lastRank != isPromotion(m)) return false;
        // An en-passant word is only ever the en-passant capture: played as
        // an ordinary capture, make and unmake would remove a pawn that is
        // not there.
        if (kind == EnPassant) return ply.ep && to == ply.ep && (pawnAttacks<Them>(to) & bit(from));
        if (pawnAttacks<Us>(from) & bit(to)) return t != 0;
        if (t) return false;
        if (from + forward(Us) == to) return true;
        return from + 2 * forward(Us) == to && relativeRank(Us, rankOf(from)) == 1 && !pos.pieceAt[from + forward(Us)];
    }
    // En-passant and promotion kinds on any other piece would be taken back
    // by unmake as a pawn move.
    if (kind >= EnPassant) return false;
    switch (p & 7) {
        case Knight: return (knightAttacks[from] & bit(to)) != 0;
        case LightBishop:
        case DarkBishop: return (pos.bishopAttacks(from) & bit(to)) != 0;
        case Rook: return (pos.rookAttacks(from) & bit(to)) != 0;
        case Queen: return (pos.queenAttacks(from) & bit(to)) != 0;
        case King: return (kingAttacks[from] & bit(to) & ~attacksOf<Them>(ply)) != 0;
        default: return false;
    }
}

template bool isValid<White>(const Position&, Move);
template bool isValid<Black>(const Position&, Move);

}  // namespace movegen
