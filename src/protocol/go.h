// SPDX-License-Identifier: GPL-3.0-or-later
// The go command: its parameters, the search started on the search threads
// (the command loop goes on reading), the report when it ends, and the
// perft extension.
#pragma once

#include "board/board.h"
#include "board/types.h"
#include "search/control.h"

namespace protocol {

// Reads a go line for a search of `pos` (the position its searchmoves are
// read in: only its legal moves are kept, and the attack facts of its
// current record are computed for that). Returns the perft depth it asks
// for, or 0 for a search (then `request` holds what the search is asked to do).
int parseGo(Position& pos, const char* line, search::GoRequest& request);
// Runs what the go line asks for on the game position: a perft at once, or
// a search that is started and reports by itself when it ends.
void goCommand(const char* line);
// True while a search runs.
bool searching();
// "stop": the running search ends now and reports before this returns.
void stopCommand();
// "ponderhit": the clock limits of the go line start to count now.
void ponderHit();
// Blocks until the running search (if any) has reported.
void waitForSearch();
// Ends a running search without its report ("quit").
void abandonSearch();

// Processor time of the process in milliseconds.
i64 processorMillis();

}  // namespace protocol
