// SPDX-License-Identifier: GPL-3.0-or-later
// The go command's line: its parameters and the perft extension. What the
// command then does, and the tasks and commands that end or release a
// running search, are the session's (session.h, carried out in go.cpp).
#pragma once

#include "board/board.h"
#include "board/types.h"
#include "search/limits.h"

namespace protocol {

// Reads a go line for a search of `pos` (the position its searchmoves are
// read in: only its legal moves are kept, and the attack facts of its
// current record are computed for that) into `request`, and the perft depth
// it asks for into `perftDepth` (0 for a search). A rejection for a word it
// does not know or one too long.
board::Rejection parseGo(Position& pos, const char* line, search::GoRequest& request, int& perftDepth);
// Processor time of the process in milliseconds.
i64 processorMillis();

}  // namespace protocol
