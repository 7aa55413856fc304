// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the command loop and the dispatcher of protocol lines.
#pragma once

#include "board/board.h"
#include "board/types.h"

namespace protocol {

// The version comes from the build (the project's version in CMakeLists.txt).
inline constexpr const char* EngineVersion = TROSKAV_VERSION;
inline constexpr const char* EngineName = "TROSKAV " TROSKAV_VERSION " w32";

class Session;

// Sizes the table and sets up the initial position; prints the banner.
void startUp(Session& session);
// The same without the banner, for programs that use the engine's code.
void initEngine(Session& session);
// Reads and dispatches lines until "quit" or the end of input; returns the
// program's exit status.
int mainLoop(Session& session);
// Handles one protocol line. While a search runs on the search threads,
// only "isready", "stop", "ponderhit", "ucinewgame", "setoption" and "quit"
// are served: the last three end the search first. A command that rejects
// its line (a position or go line it cannot read) ends the program: its
// "NYET" line is printed and the status is 1.
void dispatch(Session& session, const char* line);

// How a command's word is matched against a line: the line is the word, the
// line begins with it (so "gofoo" is "go"), or the line is the word alone or
// the word, a blank and its arguments.
enum class Match { Exact, Prefix, Arguments };

// One row of the dispatcher's table. A command that runs during a search is
// served at once (it may end the search first); any other waits for a
// running task, is ignored while a search runs, and may reject its line.
struct Command {
    const char* word;
    Match match;
    bool duringSearch;
    board::Rejection (*run)(Session& session, const char* line);
};
// The command `line` names, or nullptr for a line the protocol ignores.
const Command* findCommand(const char* line);

// What dispatch throws instead of ending the process when the session
// keeps running on a rejection (in-process harnesses such as the fuzzer).
struct Rejected {};
struct QuitRequested {};

}  // namespace protocol
