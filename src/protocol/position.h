// SPDX-License-Identifier: GPL-3.0-or-later
// The "position" command: a FEN or the start position set up by the board,
// the full evaluation that completes the set-up position's record, and the
// moves after it checked against the legal ones.
#pragma once

#include "board/board.h"
#include "board/types.h"
#include "eval/evaluate.h"

namespace protocol {

// Sets up `pos` from the text after "position " ("startpos" or "fen
// <fields>", then "moves ..." when given); text that names neither keeps the
// position and makes the moves on it. The set-up position gets a full
// evaluation with `tables` (the engine passes its main search thread's, so
// that the search finds what the set-up left there) before the moves are
// made.
board::Rejection setUpPosition(Position& pos, eval::EvalTables& tables, const char* text);
// Makes the blank-separated coordinate moves of `text` on `pos`, rejecting
// the first one that is not a legal move.
board::Rejection applyMoves(Position& pos, const char* text);

}  // namespace protocol
