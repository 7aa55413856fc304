// SPDX-License-Identifier: GPL-3.0-or-later
// The legality test without making the move: is a pseudo-legal move of the
// side to move legal, judged from the attack facts of the current record
// (attack sets, checkers, king blockers) and the line geometry? The perft
// uses it to count the moves at its last ply instead of making them.
#pragma once

#include "board/attacks.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/tables.h"
#include "board/types.h"

namespace movegen {

namespace detail {

// Side Us's king on s would be attacked once the squares in `vacated` are
// empty and the enemy pieces in `removed` (one code) are gone. The rotated
// occupancies and the piece set are changed for the test and put back.
template <Colour Us> inline bool attackedWithout(Position& pos, int s, Bitboard vacated, Bitboard filled,
                                                 int removedCode, Bitboard removed) {
    using namespace board;
    for (Bitboard b = vacated ^ filled; b;) pos.toggleOccupied(popLowest(b));
    pos.pieceBB[removedCode] ^= removed;
    const bool attacked = pos.attackersOf<opposite(Us)>(s) != 0;
    pos.pieceBB[removedCode] ^= removed;
    for (Bitboard b = vacated ^ filled; b;) pos.toggleOccupied(popLowest(b));
    return attacked;
}

}  // namespace detail

// `m` must be a pseudo-legal move of side Us, who is to move, and the attack
// facts of the current record must be current.
//
// A pin is recognised by the blocker set and the line through the king: a
// piece of ours that stands alone between an enemy slider and our king may
// only move along that line (towards the slider, up to taking it). The line
// is taken from the geometry rather than from pos.pinnerOf, which both kings'
// blockers share.
template <Colour Us> inline bool isLegal(Position& pos, Move m) {
    using namespace board;
    using namespace tables;
    constexpr Colour Them = opposite(Us);
    const PlyState& p = *pos.curPly;
    const int from = moveFrom(m), to = moveTo(m), k = pos.kingSquare<Us>();
    const Bitboard checkers = checkersOf<Us>(p);

    if (from == k) {
        if (moveKind(m) == Castling960) {
            // King and rook may cross, swap or stay: let make tell. Only the
            // Chess960 castlings take this path, a few per position at most.
            pos.make<Us>(m);
            const bool attacked = pos.kingAttacked<Us>();
            pos.unmake<Us>(m);
            return !attacked;
        }
        if (moveKind(m) == Castling) return !checkers && !(attacksOf<Them>(p) & (bit(to) | bit((from + to) / 2)));
        if (attacksOf<Them>(p) & bit(to)) return false;
        // In check the attack set misses the squares behind the king on a
        // checking slider's line, so look again with the king lifted.
        if (!checkers) return true;
        return !detail::attackedWithout<Us>(pos, to, bit(k), 0, pieceOf(Them, Pawn), 0);
    }

    if (moveKind(m) == EnPassant) {
        // Two pawns leave the origin rank at once: test the position after
        // the capture directly.
        const int victim = to - forward(Us);
        return !detail::attackedWithout<Us>(pos, k, bit(from) | bit(victim), bit(to), pieceOf(Them, Pawn), bit(victim));
    }

    if (checkers) {
        // Only the king can answer two checks; one check is answered by
        // taking the checker or stepping between it and the king.
        if (checkers & (checkers - 1)) return false;
        if (!(checkBlock[k][lowestSquare(checkers)] & bit(to))) return false;
    }
    if (kingBlockersOf<Us>(p) & bit(from)) return lineKind[k][to] == lineKind[k][from];
    return true;
}

// The legal-move filter of every caller that makes the move anyway or whose
// record lacks the attack facts isLegal reads: the pseudo-legal move m of
// side Us (to move) is made, the king tested and the move taken back. It
// counts as no node, and only the placement and the record above the
// current one change meanwhile.
template <Colour Us> inline bool keepsKingSafe(Position& pos, Move m) {
    pos.makeMove(m);
    const bool safe = !pos.kingAttacked<Us>();
    pos.unmakeMove(m);
    return safe;
}
// The same for whichever side is to move.
inline bool keepsKingSafe(Position& pos, Move m) {
    return pos.whiteToMove ? keepsKingSafe<White>(pos, m) : keepsKingSafe<Black>(pos, m);
}

// Legal moves among the pseudo-legal ones in [begin, end).
template <Colour Us> inline int countLegal(Position& pos, const Move* begin, const Move* end) {
    using namespace board;
    const PlyState& p = *pos.curPly;
    const int k = pos.kingSquare<Us>();
    // Out of check and without a pinned piece only the king's own moves and
    // en passant can be illegal.
    if (!checkersOf<Us>(p) && !(kingBlockersOf<Us>(p) & pos.occupancyOf<Us>())) {
        int n = 0;
        for (const Move* m = begin; m != end; ++m)
            n += (moveFrom(*m) != k && moveKind(*m) != EnPassant) || isLegal<Us>(pos, *m);
        return n;
    }
    int n = 0;
    for (const Move* m = begin; m != end; ++m) n += isLegal<Us>(pos, *m);
    return n;
}

}  // namespace movegen
