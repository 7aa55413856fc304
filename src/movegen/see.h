// SPDX-License-Identifier: GPL-3.0-or-later
// The static exchange test: does a move of the side to move risk losing more
// than 60 centipawns in the sequence of captures on its destination? Used to
// split good captures from bad ones, to prune quiet moves and interpositions
// that hang material, and to drop unsafe checks.
#pragma once

#include "board/board.h"
#include "board/types.h"

namespace movegen {

// The exchange itself (see.cpp), for a move whose origin or destination an
// enemy piece attacks.
template <Colour Us> bool seeExchange(const Position& pos, Move m);

// True when the move is not losing. Only origin and destination are read.
// Side Us is to move; the enemy's attack set, its king's blocker set and
// pinnerOf are current.
// Meant for moves to empty squares and captures of a cheaper piece (the
// callers skip en passant and captures flagged by bits 20-21 of
// captureScore).
// When no enemy piece attacks the destination, nor the origin (any slider
// that the mover's leaving lets through to the destination attacks the
// origin now), no capture can follow: many moves are told so here, without
// a call.
template <Colour Us> inline bool see(const Position& pos, Move m) {
    if (!(board::attacksOf<opposite(Us)>(*pos.curPly) & (bit(moveFrom(m)) | bit(moveTo(m))))) return true;
    return seeExchange<Us>(pos, m);
}

}  // namespace movegen
