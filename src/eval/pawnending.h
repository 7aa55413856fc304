// SPDX-License-Identifier: GPL-3.0-or-later
// Evaluation of positions without knights, bishops, rooks and queens: a race
// between unstoppable passed pawns, a few drawing rules, and the exact
// king-and-pawn tables for king and one pawn against king.
#pragma once

#include "board/types.h"
#include "eval/pawns.h"
#include "eval/trace.h"

namespace eval {

// value and scale: the material-table value (centipawns, White's view) and
// scale byte of the position; entry: its pawn-hash slot (recomputed here when
// it holds another key). Call only when no knight, bishop, rook or queen is
// left (phase 0). Reads the pawn and colour bitboards, the king squares,
// pos.whiteToMove and pos.curPly->pst and pawnKey. Writes pos.curPly->eval (side to
// move's view), whiteAttacks, blackAttacks and both checker sets, and empties
// both blocker sets; evalPositional, lazyDepth, the evaluation cache and
// maxGain are left alone. Us is the side to move.
// Every term also goes to the sink (trace.h).
template <Colour Us, class Sink>
void evaluatePawnEnding(Position& pos, int value, int scale, PawnEntry& entry, Sink& sink);
// Dispatches on pos.whiteToMove.
void evaluatePawnEnding(Position& pos, int value, int scale, PawnEntry& entry);

}  // namespace eval
