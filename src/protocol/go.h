// SPDX-License-Identifier: GPL-3.0-or-later
// The go command: its parameters, the search started on the search threads
// (the command loop goes on reading), the report when it ends, and the
// perft extension; the tasks ("go perft", "bench") that run on a thread of
// their own; and the commands that end or release a running search.
#pragma once

#include <atomic>

#include "board/board.h"
#include "board/types.h"
#include "search/limits.h"

namespace protocol {

struct Engine;

// Reads a go line for a search of `pos` (the position its searchmoves are
// read in: only its legal moves are kept, and the attack facts of its
// current record are computed for that) into `request`, and the perft depth
// it asks for into `perftDepth` (0 for a search). A rejection for a word it
// does not know or one too long.
board::Rejection parseGo(Position& pos, const char* line, search::GoRequest& request, int& perftDepth);
// Runs what the go line asks for on the game position: a perft as a task,
// or a search that is started and reports by itself when it ends.
board::Rejection goCommand(Engine& engine, const char* line);
// True while a search or a task runs.
bool searching(Engine& engine);
// "go perft N" and "bench" of a session are tasks: `task(engine, argument)`
// runs on a thread of its own, so that the command loop serves "stop",
// "isready" and "quit" meanwhile, as during a search (where no such thread
// can be had, as in the browser build without threads, it runs at once).
// "stop" and "quit" end it early, without its total.
void startTask(Engine& engine, void (*task)(Engine&, int), int argument);
bool taskRunning(const Engine& engine);
// A task calls this just before its last line, which a front end may answer
// at once: from then on the task counts as ended, and the command loop waits
// only for that line before it serves the next command.
void taskEnding(Engine& engine);
// Set once the running task is asked to end; a task looks at it often.
const std::atomic<bool>& taskStop(const Engine& engine);
// "stop": the running search ends now and reports before this returns (a
// task ends before it returns).
void stopCommand(Engine& engine);
// "ponderhit": the clock limits of the go line start to count now.
void ponderHit(Engine& engine);
// Blocks until the running search (if any) has reported and the running
// task (if any) has ended.
void waitForSearch(Engine& engine);
// Ends a running search without its report ("quit").
void abandonSearch(Engine& engine);

// Processor time of the process in milliseconds.
i64 processorMillis();

}  // namespace protocol
