// SPDX-License-Identifier: GPL-3.0-or-later
// Piece-square tables: an (opening, endgame) bonus per piece code and square,
// computed at compile time from one-dimensional weight rows.
#pragma once

#include "board/types.h"

namespace board {

// Indexed [piece code][square]; Black entries are negated, so summing over
// all pieces gives White's total minus Black's.
struct PieceSquareTable {
    PackedScore scores[16][64];
};
extern const PieceSquareTable pieceSquareTable;
inline constexpr auto& pst = pieceSquareTable.scores;

}  // namespace board
