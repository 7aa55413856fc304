// SPDX-License-Identifier: GPL-3.0-or-later
// The engine as the protocol sees it: the game position, the search threads
// with their shared table, the options, and the operations the commands
// trigger. The command loop serves the process's one engine(); tests and
// tools may make engines of their own.
#pragma once

#include "board/board.h"
#include "eval/evaluate.h"
#include "protocol/options.h"
#include "search/control.h"
#include "search/threads.h"

namespace protocol {

struct Engine {
    // Sets the search's tablebase settings to the options' defaults.
    Engine();

    // The position the commands set up and the searches start from.
    Position game;
    search::ThreadPool pool;
    // Set when the last "position" command completed; "go" needs it.
    bool positionValid = false;
    // Set by a new game; every "position" command then clears the gain
    // tables until the next "go" clears the flag.
    bool newGamePending = false;
    // Options, from the defaults of the options table on.
    int hashMegabytes = optionDefault("Hash");
    int multiPV = optionDefault("MultiPV");
    int moveOverheadMs = optionDefault("Move Overhead");
    bool ponder = optionDefault("Ponder") != 0;  // listed for front ends; changes nothing in the search
    bool showWdl = optionDefault("UCI_ShowWDL") != 0;
    bool limitStrength = optionDefault("UCI_LimitStrength") != 0;
    int elo = optionDefault("UCI_Elo");

    // The evaluation tables that position set-up uses: the main worker's.
    eval::EvalTables& setupTables() { return pool.mainWorker().evalTables; }

    // Full evaluation of the game position with the widest window and no
    // move; fills the record's attack facts.
    void evaluatePosition();
    // Start-up and "ucinewgame": the initial position, and every table and
    // worker state a new game forgets.
    void newGame();
    // The "position" command; `text` is the line after "position ". A
    // rejection is printed and ends the program (see protocol::reject).
    void setPosition(const char* text);
    // The "Clear Hash" button: every table and history a new game clears,
    // the position kept.
    void clearTables();
    // (Re)allocates the transposition table for the Hash option; says so in
    // an "info string" line when it could not have all of it.
    void applyHashSize();
};

// The engine of the command loop.
Engine& engine();

}  // namespace protocol
