// Geometry, attack and key tables, built once at start-up and read-only after.
// Slider attacks are looked up through rotated occupancies: every rank, file
// and diagonal lies in consecutive bits of one of the four occupancy copies,
// so its state is cut out with one shift and a 6-bit mask.
#pragma once

#include "board/types.h"

namespace tables {

// Bit number of each square in the rotated occupancies.
extern u8 indexL90[64];
extern u8 indexA8H1[64];
extern u8 indexA1H8[64];

extern Bitboard rankMask[8];
extern Bitboard fileMask[8];

// Shift that brings the second square of a square's line to bit 0.
extern u32 shiftRank[64];
extern u32 shiftL90[64];
extern u32 shiftA8H1[64];
extern u32 shiftA1H8[64];

// The four slider tables lie consecutively, in the order of the lineKind codes.
enum LineCode : int { LineA8H1 = 0, LineA1H8 = 1, LineRank = 2, LineFile = 3, NoLine = 37 };
extern Bitboard sliderAttacks[4][64][64];
inline auto& a8h1Attacks = sliderAttacks[LineA8H1];
inline auto& a1h8Attacks = sliderAttacks[LineA1H8];
inline auto& rankAttacks = sliderAttacks[LineRank];
inline auto& fileAttacks = sliderAttacks[LineFile];

extern Bitboard setMask[64], clearMask[64];
extern Bitboard setMaskL90[64], clearMaskL90[64];
extern Bitboard setMaskA8H1[64], clearMaskA8H1[64];
extern Bitboard setMaskA1H8[64], clearMaskA1H8[64];

extern Bitboard knightAttacks[64];
extern Bitboard kingAttacks[64];
extern Bitboard pawnAttacksWhite[64];
extern Bitboard pawnAttacksBlack[64];

extern Bitboard rookReach[64], bishopReach[64];
extern Bitboard notRookReach[64], notBishopReach[64];
extern Bitboard checkBlock[64][64];   // [king][checker]
extern Bitboard kingEvasion[64][64];  // [king][checker]
extern u8 lineKind[64][64];

extern Bitboard adjacentFiles[8];
extern Bitboard ranksAbove[8], notRanksAbove[8];
extern Bitboard ranksBelow[8], notRanksBelow[8];
extern Bitboard frontSpanWhite[64], frontSpanBlack[64];
extern Bitboard passedMaskWhite[64], passedMaskBlack[64];
extern Bitboard adjacentFilesUpTo[64], adjacentFilesFrom[64];
extern Bitboard pawnNeighbourhood[64];
extern Bitboard fileOthers[64];
extern Bitboard squareTwoLeft[64];
extern Bitboard filesLeftOf[8], filesRightOf[8];
extern Bitboard centreDiagonals[64];
extern Bitboard outOfSquareWhite[64], outOfSquareWhiteFar[64];
extern Bitboard outOfSquareBlack[64], outOfSquareBlackFar[64];
extern Bitboard escortZoneWhite[64], escortZoneBlack[64];

extern u64 sideKey;
extern u64 castleKey[16];
extern u64 pieceSquareKey[16][64];
extern u64 epFileKey[8];
// Part of every pawn key (the set-up puts it in, make carries it on). It
// keeps the pawn key of a position with nothing but kings and pawns, Black
// to move and no en-passant square apart from that position's full key,
// which would otherwise be the same number.
constexpr u64 PawnKeyOffset = 0x74d3c012a8bf965eULL;

// The key generator: a 64-bit linear congruential generator.
extern u64 randomState;
u64 random64();

// Fills every table above, drawing the keys last. Call once, after seeding
// randomState, before any position is set up.
void initTables();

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
inline int lowestSquare(Bitboard b) { return __builtin_ctzll(b); }
inline int popLowest(Bitboard& b) {
    int s = __builtin_ctzll(b);
    b &= b - 1;
    return s;
}
inline int popCount(Bitboard b) { return __builtin_popcountll(b); }
