// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/attacks.h"

#include "platform/inline.h"

namespace board {

namespace {

// Adds the attacks of one slider of side Us on s to `attacks`, records it as a
// checker of the enemy king, or records the lone piece between it and the king.
template <int LineSet>
inline void addSlider(Position& pos, int s, int enemyKing, Bitboard& attacks, Bitboard& checkers, Bitboard& blockers) {
    using namespace tables;
    Bitboard a = LineSet == 1 ? pos.bishopAttacks(s) : pos.rookAttacks(s);
    attacks |= a;
    // The attack set stops at the first piece and includes its square, so hitting the king means
    // nothing stands between. Squares behind the king on that line are not in the set.
    if (a & bit(enemyKing)) {
        checkers |= bit(s);
    } else if ((LineSet == 1 ? bishopReach[s] : rookReach[s]) & bit(enemyKing)) {
        Bitboard k = LineSet == 1 ? pos.bishopAttacks(enemyKing) : pos.rookAttacks(enemyKing);
        // Both rays stop at the first piece they meet, so they overlap on the shared line only
        // when one piece stands there. With a bishop on a1, the king on h8 and a piece on d4, x is
        // d4; with another on f6 the king's ray ends there and x is empty. The piece may be of
        // either colour.
        Bitboard x = k & a;
        blockers |= x;
        // Entries are never cleared, so one means something only while its square is in a blocker
        // set.
        if (x) pos.pinnerOf[lowestSquare(x)] = u8(s);
    }
}

// Inlined into both callers: the lazy and cached evaluations call
// computeAttackFacts at most nodes, and a call per side cost more than the
// work of a side with few pieces.
template <Colour Us>
TROSKAV_ALWAYS_INLINE void pieceAttacks(Position& pos, Bitboard& attacks, Bitboard& checkers, Bitboard& blockers) {
    using namespace tables;
    constexpr int base = occupancyIndex(Us);
    const int enemyKing = pos.kingSquare<opposite(Us)>();
    const Bitboard kingBit = bit(enemyKing);
    // Knight moves are symmetric, so one lookup from the king's square finds the checking knights.
    checkers |= knightAttacks[enemyKing] & pos.pieceBB[base + Knight];
    for (Bitboard b = pos.pieceBB[base + Knight]; b;) attacks |= knightAttacks[popLowest(b)];
    for (Bitboard b = pos.pieceBB[base + LightBishop] | pos.pieceBB[base + DarkBishop]; b;)
        addSlider<1>(pos, popLowest(b), enemyKing, attacks, checkers, blockers);
    for (Bitboard b = pos.pieceBB[base + Rook]; b;)
        addSlider<2>(pos, popLowest(b), enemyKing, attacks, checkers, blockers);
    for (Bitboard b = pos.pieceBB[base + Queen]; b;) {
        int s = popLowest(b);
        Bitboard rook = pos.rookAttacks(s), bishop = pos.bishopAttacks(s);
        Bitboard a = rook | bishop;
        attacks |= a;
        if (a & kingBit) {
            checkers |= bit(s);
        } else if (bishopReach[s] & kingBit) {
            // Intersect with the diagonal part, not with a. For a queen on b2 and a king on e5,
            // the king's other diagonal crosses the queen's file at b8 and her rank at h2, which
            // would pass for blockers.
            Bitboard x = pos.bishopAttacks(enemyKing) & bishop;
            blockers |= x;
            if (x) pos.pinnerOf[lowestSquare(x)] = u8(s);
        } else if (rookReach[s] & kingBit) {
            Bitboard x = pos.rookAttacks(enemyKing) & rook;
            blockers |= x;
            if (x) pos.pinnerOf[lowestSquare(x)] = u8(s);
        }
    }
}

}  // namespace

template <Colour Us> void Position::computeDefenceFacts() {
    using namespace tables;
    constexpr Colour Them = opposite(Us);
    PlyState& p = *curPly;
    Bitboard& theirAttacks = Us == White ? p.blackAttacks : p.whiteAttacks;
    Bitboard& ourCheckers = Us == White ? p.whiteKingCheckers : p.blackKingCheckers;
    Bitboard& ourBlockers = Us == White ? p.whiteKingBlockers : p.blackKingBlockers;
    (Us == White ? p.whiteAttacks : p.blackAttacks) = ~Bitboard{0};
    (Us == White ? p.blackKingCheckers : p.whiteKingCheckers) = 0;
    (Us == White ? p.blackKingBlockers : p.whiteKingBlockers) = 0;
    ourBlockers = 0;
    // Plain assignment drops the record's old contents; pieceAttacks only adds bits, so this must
    // come first.
    theirAttacks = kingAttacks[kingSquare<Them>()];
    ourCheckers = 0;
    pieceAttacks<Them>(*this, theirAttacks, ourCheckers, ourBlockers);
    theirAttacks |= pawnSetAttacks<Them>(pieceBB[pieceOf(Them, Pawn)]);
    // A pawn of Us on the king's square would attack exactly the squares from which enemy pawns
    // attack it.
    ourCheckers |= pawnAttacks<Us>(kingSquare<Us>()) & pieceBB[pieceOf(Them, Pawn)];
}

// The template body lives in this source file, so other files link against these two
// instantiations.
template void Position::computeDefenceFacts<White>();
template void Position::computeDefenceFacts<Black>();

void Position::computeAttackFacts() {
    using namespace tables;
    PlyState& p = *curPly;
    p.blackKingBlockers = p.whiteKingBlockers = 0;
    p.whiteAttacks = kingAttacks[whiteKingSq];
    // Adjacent kings count as checking each other, which lets checkPosition reject such a
    // placement.
    p.blackKingCheckers = (p.whiteAttacks & bit(blackKingSq)) ? bit(whiteKingSq) : 0;
    p.blackAttacks = kingAttacks[blackKingSq];
    p.whiteKingCheckers = (p.blackAttacks & bit(whiteKingSq)) ? bit(blackKingSq) : 0;
    pieceAttacks<White>(*this, p.whiteAttacks, p.blackKingCheckers, p.blackKingBlockers);
    pieceAttacks<Black>(*this, p.blackAttacks, p.whiteKingCheckers, p.whiteKingBlockers);
    Bitboard wp = pieceBB[WhitePawn], bp = pieceBB[BlackPawn];
    // The masks stop wraparound: a pawn on a2 (8) shifted by 7 would land on h2 (15). From e2 (12)
    // the results are d3 (19) and f3 (21).
    p.whiteAttacks |= ((wp & ~FileA) << 7) | ((wp & ~FileH) << 9);
    p.blackKingCheckers |= pawnAttacksBlack[blackKingSq] & wp;
    p.blackAttacks |= ((bp & ~FileA) >> 9) | ((bp & ~FileH) >> 7);
    p.whiteKingCheckers |= pawnAttacksWhite[whiteKingSq] & bp;
}

}  // namespace board
