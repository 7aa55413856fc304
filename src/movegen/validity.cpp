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
    if (kind == Castling) {
        // Only the castling itself: another piece moving with this kind would
        // be a word no generator makes, and a second copy of its move.
        if (p != pieceOf(Us, King)) return false;
        constexpr int G1sq = relativeSquare(Us, G1), C1sq = relativeSquare(Us, C1);
        constexpr u8 kingSide = Us == White ? 1 : 4, queenSide = Us == White ? 2 : 8;
        const Bitboard attacked = attacksOf<Them>(ply);
        if (to == G1sq) {
            constexpr Bitboard path = bit(relativeSquare(Us, F1)) | bit(G1sq);
            return (ply.castle & kingSide) && !((pos.occupied | attacked) & path);
        }
        if (to == C1sq) {
            constexpr Bitboard path = bit(relativeSquare(Us, D1)) | bit(C1sq);
            return (ply.castle & queenSide) && !(pos.occupied & (path | bit(relativeSquare(Us, B1)))) && !(attacked & path);
        }
        return false;
    }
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
