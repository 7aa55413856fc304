// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the command loop and the dispatcher of protocol lines.
#pragma once

#include "board/types.h"

namespace protocol {

// The version comes from the build (the project's version in CMakeLists.txt).
inline constexpr const char* EngineVersion = TROSKAV_VERSION;
inline constexpr const char* EngineName = "TROSKAV " TROSKAV_VERSION " w32";

struct Engine;

// Sizes the table and sets up the initial position; prints the banner.
void startUp(Engine& engine);
// The same without the banner, for programs that use the engine's code.
void initEngine(Engine& engine);
// Reads and dispatches lines until "quit" or the end of input; returns the
// program's exit status.
int mainLoop(Engine& engine);
// Handles one protocol line. While a search runs on the search threads,
// only "isready", "stop", "ponderhit", "ucinewgame", "setoption" and "quit"
// are served: the last three end the search first. A command that rejects
// its line (a position or go line it cannot read) ends the program: its
// "NYET" line is printed and the status is 1.
void dispatch(Engine& engine, const char* line);

// What dispatch throws instead of ending the process when the engine's
// exitOnRejection is false (in-process harnesses such as the fuzzer).
struct Rejected {};
struct QuitRequested {};

}  // namespace protocol
