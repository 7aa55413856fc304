// SPDX-License-Identifier: GPL-3.0-or-later
// The validity test for moves that do not come from a generator of the
// current position (the hash move, the killers): is the word a pseudo-legal
// move of the side to move here, exactly as the generators would produce it?
// Whether the mover's own king is left in check is not examined.
#pragma once

#include "board/board.h"

namespace movegen {

// Only the origin, destination and kind bits of `m` are read, so the 15- and
// 16-bit stored forms are accepted as they are. Side Us must be to move; the
// opponent's attack set and the en-passant square of the current record are
// read.
template <Colour Us> bool isValid(const Position& pos, Move m);

}  // namespace movegen
