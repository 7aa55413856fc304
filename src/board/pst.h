// Piece-square tables: an (opening, endgame) bonus per piece code and square,
// computed at start-up from one-dimensional weight rows.
#pragma once

#include "board/types.h"

namespace board {

// Indexed [piece code][square]; Black entries are negated, so summing over
// all pieces gives White's total minus Black's.
extern PackedScore pst[16][64];

void buildPst();

}  // namespace board
