// SPDX-License-Identifier: GPL-3.0-or-later
// The go command: its parameters, the search started on the search threads
// (the command loop goes on reading), the report when it ends, and the
// perft extension.
#pragma once

#include <atomic>

#include "board/board.h"
#include "board/types.h"
#include "search/limits.h"

namespace protocol {

// Reads a go line for a search of `pos` (the position its searchmoves are
// read in: only its legal moves are kept, and the attack facts of its
// current record are computed for that). Returns the perft depth it asks
// for, or 0 for a search (then `request` holds what the search is asked to do).
int parseGo(Position& pos, const char* line, search::GoRequest& request);
// Runs what the go line asks for on the game position: a perft at once, or
// a search that is started and reports by itself when it ends.
void goCommand(const char* line);
// True while a search or a task runs.
bool searching();
// "go perft N" and "bench" of a session are tasks: `task(argument)` runs on
// a thread of its own, so that the command loop serves "stop", "isready" and
// "quit" meanwhile, as during a search (where no such thread can be had, as
// in the browser build without threads, it runs at once). "stop" and "quit"
// end it early, without its total.
void startTask(void (*task)(int), int argument);
bool taskRunning();
// A task calls this just before its last line, which a front end may answer
// at once: from then on the task counts as ended, and the command loop waits
// only for that line before it serves the next command.
void taskEnding();
// Set once the running task is asked to end; a task looks at it often.
const std::atomic<bool>& taskStop();
// "stop": the running search ends now and reports before this returns (a
// task ends before it returns).
void stopCommand();
// "ponderhit": the clock limits of the go line start to count now.
void ponderHit();
// Blocks until the running search (if any) has reported and the running
// task (if any) has ended.
void waitForSearch();
// Ends a running search without its report ("quit").
void abandonSearch();

// Processor time of the process in milliseconds.
i64 processorMillis();

}  // namespace protocol
