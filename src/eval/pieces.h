// SPDX-License-Identifier: GPL-3.0-or-later
// Piece terms of the full evaluation: every knight, bishop, rook and queen is
// visited once; its attack set is computed once and used for the attack map,
// checks, line pressure (pins and discovered-check candidates), the king
// attack counters, mobility, threats, outposts, files and rank placement.
// Also holds the working state that a full evaluation passes from term to
// term.
#pragma once

#include "board/board.h"
#include "board/tables.h"
#include "board/types.h"
#include "eval/pawns.h"
#include "eval/trace.h"

namespace eval {

// Working state of one full evaluation, indexed by colour where it exists
// per side. Lives on the caller's stack.
struct EvalState {
    PackedScore acc;          // running score, White's point of view
    const PawnEntry* pawns;   // pawn-hash entry of the position
    Bitboard pawnAttacks[2];  // squares attacked by the pawns of each side
    Bitboard loose[2];        // pieces of each side not defended by an own pawn (king included)
    Bitboard queenArea[2];    // mobility areas of each side's pieces
    Bitboard rookArea[2];
    Bitboard minorArea[2];
    u32 kingAttack[2];  // attackers of each side on the enemy king zone: count << 16 | weight
    u8 threats[2];      // threats made by each side
};

constexpr u32 kingAttackCount(u32 counter) { return counter >> 16; }
constexpr u32 kingAttackWeight(u32 counter) { return counter & 0xffff; }

// Side-relative views of the attack facts of a record: the squares side C
// attacks, C's pieces that check the enemy king, and the lone pieces between
// C's sliders and the enemy king.
template <Colour C> inline Bitboard& attackMap(PlyState& p) { return C == White ? p.whiteAttacks : p.blackAttacks; }
template <Colour C> inline Bitboard& enemyKingCheckers(PlyState& p) {
    return C == White ? p.blackKingCheckers : p.whiteKingCheckers;
}
template <Colour C> inline Bitboard& enemyKingBlockers(PlyState& p) {
    return C == White ? p.blackKingBlockers : p.whiteKingBlockers;
}
// A score for side C in White's point of view.
template <Colour C> constexpr PackedScore forSide(PackedScore s) { return C == White ? s : -s; }
// Of a non-empty set, the square nearest to side C's back rank and the one
// farthest from it ("nearest in front" for C's and for the enemy's pieces).
template <Colour C> inline int backmostSquare(Bitboard b) {
    return C == White ? __builtin_ctzll(b) : 63 - __builtin_clzll(b);
}
template <Colour C> inline int foremostSquare(Bitboard b) {
    return C == White ? 63 - __builtin_clzll(b) : __builtin_ctzll(b);
}
// Ranks in front of rank r from side C's point of view, and behind it.
template <Colour C> inline Bitboard ranksAhead(int rank) {
    return C == White ? tables::ranksAbove[rank] : tables::ranksBelow[rank];
}
template <Colour C> inline Bitboard ranksBehind(int rank) {
    return C == White ? tables::ranksBelow[rank] : tables::ranksAbove[rank];
}

// Pawn attack sets, pawn checkers, areas, loose sets and the initial king
// attack counters; clears both blocker sets and the threat counters.
void preparePieceTerms(Position& pos, EvalState& st, const PawnEntry& pawns);
// Blocked pawns of side Us, then Us's queens, rooks, bishops and knights.
// Adds into st.acc, the attack map, checker and blocker sets of pos.curPly and
// pos.pinnerOf; every term also goes to the sink (trace.h).
template <Colour Us, class Sink> void evaluatePieces(Position& pos, EvalState& st, Sink& sink);

}  // namespace eval
