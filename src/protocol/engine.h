// SPDX-License-Identifier: GPL-3.0-or-later
// The session: everything one conversation with a front end has. The game
// position, the settings of the options, the search threads with their
// shared table and stop state, the running search's request and reporter,
// the task thread
// of "go perft" and "bench", and the line reader of standard input. The
// program makes one (main.cpp); tests and tools may make engines of their
// own.
#pragma once

#include <atomic>
#include <memory>

#include "board/board.h"
#include "eval/evaluate.h"
#include "protocol/io.h"
#include "protocol/report.h"
#include "search/limits.h"
#include "search/settings.h"
#include "search/threads.h"

namespace protocol {

struct Engine;

// "go perft N" and "bench" of a session run as tasks on a thread of their
// own (go.h); this is what the session keeps of them.
struct TaskState {
    // The task thread, made when the first task starts; none when it cannot
    // be had (then a task runs at once).
    std::unique_ptr<search::SearchThread> thread;
    bool unavailable = false;
    // Set while a task runs, until just before its last line.
    std::atomic<bool> active{false};
    // Set once the running task is asked to end.
    std::atomic<bool> stop{false};
    // The running task and its argument.
    void (*task)(Engine&, int) = nullptr;
    int argument = 0;
};

struct Engine {
    // The position the commands set up and the searches start from.
    Position game;
    // The options' values; the searches read them.
    search::Settings settings;
    search::ThreadPool pool;
    // Set when the last "position" command completed; "go" needs it.
    bool positionValid = false;
    // Set by a new game; every "position" command then clears the gain
    // tables until the next "go" clears the flag.
    bool newGamePending = false;
    // When false, a rejection throws Rejected and "quit" throws
    // QuitRequested (uci.h) instead of ending the process (for in-process
    // harnesses such as the fuzzer).
    bool exitOnRejection = true;

    // The reporter of the running search.
    UciReporter reporter;
    TaskState tasks;
    // Standard input of the command loop.
    io::LineReader input;

    // The evaluation tables that position set-up uses: the main worker's.
    eval::EvalTables& setupTables() { return pool.mainWorker().evalTables; }

    // Full evaluation of the game position with the widest window and no
    // move; fills the record's attack facts.
    void evaluatePosition();
    // Start-up and "ucinewgame": the initial position, and every table and
    // worker state a new game forgets.
    void newGame();
    // The "position" command; `text` is the line after "position ". On a
    // rejection the game is unusable until the next position command
    // (positionValid stays false).
    board::Rejection setPosition(const char* text);
    // The "Clear Hash" button: every table and history a new game clears,
    // the position kept.
    void clearTables();
    // (Re)allocates the transposition table for `megabytes` MiB (the Hash
    // setting when not given); says so in an "info string" line when it could
    // not have all of it.
    void applyHashSize();
    void applyHashSize(int megabytes);
};

}  // namespace protocol
