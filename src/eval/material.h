// SPDX-License-Identifier: GPL-3.0-or-later
// Material table: for every combination of piece counts that the material
// index can express, the balance already blended by game phase and damped for
// drawish combinations, a scale for the whole evaluation, and flags that name
// special endings. Computed at compile time; the evaluation reads one entry
// per position.
#pragma once

#include <array>

#include "board/types.h"

namespace eval {

struct MaterialEntry {
    i16 value;  // balance in centipawns, White's point of view
    u8 scale;   // multiplier of the final evaluation, out of 128
    u8 flags;   // see the Material* flag constants below
};

// Index = wQ + 2bQ + 4wR + 12bR + 36wBl + 72wBd + 144bBl + 288bBd + 576wN
//       + 1728bN + 5184wP + 46656bP (bits 8-26 of PlyState::material).
constexpr int MaterialEntries = 419904;

// Flag bits.
constexpr u8 MaterialBlackPieces = 0x01;       // Black has a knight, bishop, rook or queen
constexpr u8 MaterialWhitePieces = 0x02;       // White has one
constexpr u8 MaterialEndingMask = 0x1c;        // ending code << 2
constexpr u8 MaterialWhiteLoneMinor = 0x20;    // White: exactly one minor piece, no other piece
constexpr u8 MaterialBlackLoneMinor = 0x40;    // Black: the same
constexpr u8 MaterialBishopKnightMate = 0x80;  // bishop and knight against a bare king, no pawns

// Ending codes (flags bits 2-4); codes 1-6 allow any pawns.
enum EndingCode : int {
    EndingOther = 0,
    EndingQueens = 1,             // one queen each, no other piece
    EndingRooks = 2,              // one rook each
    EndingBishopsSameColour = 3,  // one bishop each, same square colour
    EndingBishopsOpposite = 4,    // one bishop each, different square colours
    EndingKnights = 5,            // one knight each
    EndingKnightBishop = 6,       // a knight against a bishop
    EndingSinglePawn = 7          // no piece, exactly one pawn on the board
};
constexpr int endingCode(u8 flags) { return (flags & MaterialEndingMask) >> 2; }

// Every entry, index 0 to 419903.
extern const std::array<MaterialEntry, MaterialEntries> materialTable;

// Table index held in a material word (meaningless when bit 31 is set).
constexpr u32 materialIndex(u32 material) { return (material >> 8) & 0x7ffff; }
inline const MaterialEntry& materialEntry(u32 index) { return materialTable[index]; }

}  // namespace eval
