// SPDX-License-Identifier: GPL-3.0-or-later
// Geometry, attack and key tables, computed at compile time.
// Slider attacks are looked up through rotated occupancies: every rank, file
// and diagonal lies in consecutive bits of one of the four occupancy copies,
// so its state is cut out with one shift and a 6-bit mask.
#pragma once

#include "board/types.h"
#include "platform/bits.h"

namespace tables {

// The four slider tables lie consecutively, in the order of the lineKind codes.
enum LineCode : int { LineA8H1 = 0, LineA1H8 = 1, LineRank = 2, LineFile = 3, NoLine = 37 };

// Every table of the geometry and the keys, in one object computed at
// compile time (tables.cpp); the names below refer to its members.
struct Geometry {
    // Bit number of each square in the rotated occupancies.
    u8 indexL90[64];
    u8 indexA8H1[64];
    u8 indexA1H8[64];

    Bitboard rankMask[8];
    Bitboard fileMask[8];

    // Shift that brings the second square of a square's line to bit 0.
    u32 shiftRank[64];
    u32 shiftL90[64];
    u32 shiftA8H1[64];
    u32 shiftA1H8[64];

    Bitboard sliderAttacks[4][64][64];

    Bitboard setMask[64], clearMask[64];
    Bitboard setMaskL90[64], clearMaskL90[64];
    Bitboard setMaskA8H1[64], clearMaskA8H1[64];
    Bitboard setMaskA1H8[64], clearMaskA1H8[64];

    Bitboard knightAttacks[64];
    Bitboard kingAttacks[64];
    Bitboard pawnAttacksWhite[64];
    Bitboard pawnAttacksBlack[64];

    Bitboard rookReach[64], bishopReach[64];
    Bitboard notRookReach[64], notBishopReach[64];
    Bitboard checkBlock[64][64];   // [king][checker]
    Bitboard kingEvasion[64][64];  // [king][checker]
    u8 lineKind[64][64];

    Bitboard adjacentFiles[8];
    Bitboard ranksAbove[8], notRanksAbove[8];
    Bitboard ranksBelow[8], notRanksBelow[8];
    Bitboard frontSpanWhite[64], frontSpanBlack[64];
    Bitboard passedMaskWhite[64], passedMaskBlack[64];
    Bitboard adjacentFilesUpTo[64], adjacentFilesFrom[64];
    Bitboard pawnNeighbourhood[64];
    Bitboard fileOthers[64];
    Bitboard squareTwoLeft[64];
    Bitboard filesLeftOf[8], filesRightOf[8];
    Bitboard centreDiagonals[64];
    Bitboard outOfSquareWhite[64], outOfSquareWhiteFar[64];
    Bitboard outOfSquareBlack[64], outOfSquareBlackFar[64];
    Bitboard escortZoneWhite[64], escortZoneBlack[64];

    u64 sideKey;
    u64 castleKey[16];
    u64 pieceSquareKey[16][64];
    u64 epFileKey[8];
};
extern const Geometry geometry;

inline constexpr auto& indexL90 = geometry.indexL90;
inline constexpr auto& indexA8H1 = geometry.indexA8H1;
inline constexpr auto& indexA1H8 = geometry.indexA1H8;
inline constexpr auto& rankMask = geometry.rankMask;
inline constexpr auto& fileMask = geometry.fileMask;
inline constexpr auto& shiftRank = geometry.shiftRank;
inline constexpr auto& shiftL90 = geometry.shiftL90;
inline constexpr auto& shiftA8H1 = geometry.shiftA8H1;
inline constexpr auto& shiftA1H8 = geometry.shiftA1H8;
inline constexpr auto& sliderAttacks = geometry.sliderAttacks;
inline constexpr auto& setMask = geometry.setMask;
inline constexpr auto& clearMask = geometry.clearMask;
inline constexpr auto& setMaskL90 = geometry.setMaskL90;
inline constexpr auto& clearMaskL90 = geometry.clearMaskL90;
inline constexpr auto& setMaskA8H1 = geometry.setMaskA8H1;
inline constexpr auto& clearMaskA8H1 = geometry.clearMaskA8H1;
inline constexpr auto& setMaskA1H8 = geometry.setMaskA1H8;
inline constexpr auto& clearMaskA1H8 = geometry.clearMaskA1H8;
inline constexpr auto& knightAttacks = geometry.knightAttacks;
inline constexpr auto& kingAttacks = geometry.kingAttacks;
inline constexpr auto& pawnAttacksWhite = geometry.pawnAttacksWhite;
inline constexpr auto& pawnAttacksBlack = geometry.pawnAttacksBlack;
inline constexpr auto& rookReach = geometry.rookReach;
inline constexpr auto& bishopReach = geometry.bishopReach;
inline constexpr auto& notRookReach = geometry.notRookReach;
inline constexpr auto& notBishopReach = geometry.notBishopReach;
inline constexpr auto& checkBlock = geometry.checkBlock;
inline constexpr auto& kingEvasion = geometry.kingEvasion;
inline constexpr auto& lineKind = geometry.lineKind;
inline constexpr auto& adjacentFiles = geometry.adjacentFiles;
inline constexpr auto& ranksAbove = geometry.ranksAbove;
inline constexpr auto& notRanksAbove = geometry.notRanksAbove;
inline constexpr auto& ranksBelow = geometry.ranksBelow;
inline constexpr auto& notRanksBelow = geometry.notRanksBelow;
inline constexpr auto& frontSpanWhite = geometry.frontSpanWhite;
inline constexpr auto& frontSpanBlack = geometry.frontSpanBlack;
inline constexpr auto& passedMaskWhite = geometry.passedMaskWhite;
inline constexpr auto& passedMaskBlack = geometry.passedMaskBlack;
inline constexpr auto& adjacentFilesUpTo = geometry.adjacentFilesUpTo;
inline constexpr auto& adjacentFilesFrom = geometry.adjacentFilesFrom;
inline constexpr auto& pawnNeighbourhood = geometry.pawnNeighbourhood;
inline constexpr auto& fileOthers = geometry.fileOthers;
inline constexpr auto& squareTwoLeft = geometry.squareTwoLeft;
inline constexpr auto& filesLeftOf = geometry.filesLeftOf;
inline constexpr auto& filesRightOf = geometry.filesRightOf;
inline constexpr auto& centreDiagonals = geometry.centreDiagonals;
inline constexpr auto& outOfSquareWhite = geometry.outOfSquareWhite;
inline constexpr auto& outOfSquareWhiteFar = geometry.outOfSquareWhiteFar;
inline constexpr auto& outOfSquareBlack = geometry.outOfSquareBlack;
inline constexpr auto& outOfSquareBlackFar = geometry.outOfSquareBlackFar;
inline constexpr auto& escortZoneWhite = geometry.escortZoneWhite;
inline constexpr auto& escortZoneBlack = geometry.escortZoneBlack;
inline constexpr auto& sideKey = geometry.sideKey;
inline constexpr auto& castleKey = geometry.castleKey;
inline constexpr auto& pieceSquareKey = geometry.pieceSquareKey;
inline constexpr auto& epFileKey = geometry.epFileKey;
inline constexpr auto& a8h1Attacks = sliderAttacks[LineA8H1];
inline constexpr auto& a1h8Attacks = sliderAttacks[LineA1H8];
inline constexpr auto& rankAttacks = sliderAttacks[LineRank];
inline constexpr auto& fileAttacks = sliderAttacks[LineFile];

// Part of every pawn key (the set-up puts it in, make carries it on). It
// keeps the pawn key of a position with nothing but kings and pawns, Black
// to move and no en-passant square apart from that position's full key,
// which would otherwise be the same number.
constexpr u64 PawnKeyOffset = 0x74d3c012a8bf965eULL;

// ---- Lookups ----------------------------------------------------------------

// Squares attacked by a pawn of side C standing on s; equally, the squares
// from which a pawn of the other side attacks s.
template <Colour C> inline Bitboard pawnAttacks(int s) {
    return C == White ? pawnAttacksWhite[s] : pawnAttacksBlack[s];
}
// The squares in front of s on its file, as side C sees it.
template <Colour C> inline Bitboard frontSpan(int s) { return C == White ? frontSpanWhite[s] : frontSpanBlack[s]; }

}  // namespace tables

// Lowest set bit and its removal, used by every loop over a set.
constexpr int lowestSquare(Bitboard b) { return __builtin_ctzll(b); }
constexpr int popLowest(Bitboard& b) {
    int s = __builtin_ctzll(b);
    b &= b - 1;
    return s;
}
constexpr int popCount(Bitboard b) { return platform::bitCount(b); }
// For a set known to hold at most 15 squares.
constexpr int popCountUpTo15(Bitboard b) { return platform::bitCountUpTo15(b); }
