// Start-up, the command loop and the dispatcher of protocol lines.
#pragma once

#include "board/types.h"

namespace protocol {

inline constexpr const char* EngineName = "TROSKAV 0.080v w32";

// The Hash option in megabytes.
inline i32 hashMegabytes = 64;

// Builds every table and sets up the initial position; prints the banner.
void startUp();
// The same without the banner, for programs that use the engine's code.
void initEngine();
// Reads and dispatches lines until "quit" or the end of input; returns the
// program's exit status.
int mainLoop();
// Handles one protocol line (also called from inside a running search).
void dispatch(const char* line);
// Carries out the commands that stopped the last search.
void runPendingCommands();

}  // namespace protocol
