// The engine as the protocol sees it: the game position, the search threads
// with their shared table, the options, and the operations the commands
// trigger. There is one engine per process.
#pragma once

#include "board/board.h"
#include "eval/evaluate.h"
#include "search/control.h"
#include "search/threads.h"

namespace protocol {

struct Engine {
    // The position the commands set up and the searches start from.
    Position game;
    search::ThreadPool pool;
    // Set when the last "position" command completed; "go" needs it.
    bool positionValid = false;
    // Set by a new game; every "position" command then clears the gain
    // tables until the next "go" clears the flag.
    bool newGamePending = false;
    // Options.
    int hashMegabytes = 64;
    int multiPV = 1;
    int moveOverheadMs = 10;
    bool ponder = false;  // listed for front ends; changes nothing in the search

    // The evaluation tables that position set-up uses: the main worker's.
    eval::EvalTables& setupTables() { return pool.mainWorker().evalTables; }
};

// The engine of this process.
Engine& engine();

// Full evaluation of the game position with the widest window and no move;
// fills the record's attack facts.
void evaluatePosition();
// Start-up and "ucinewgame": the initial position, and every table and
// worker state a new game forgets.
void newGame();
// The "position" command; `text` is the line after "position ".
void setPosition(const char* text);
// The "Clear Hash" button: every table and history a new game clears, the
// position kept.
void clearTables();
// (Re)allocates the transposition table for the Hash option; says so in an
// "info string" line when it could not have all of it.
void applyHashSize();

}  // namespace protocol
