// The go command: its parameters, the time limits, the search run with its
// input polling, and the perft extension.
#pragma once

#include "board/types.h"

namespace protocol {

// 1 while the go command's search runs.
inline u8 searching = 0;

// Reads the go line and sets the limits.
void parseGo(const char* line);
// Runs what the last go line asked for and prints its result.
void goCommand();
// Leaves a running search at once (the go command then reports); does
// nothing outside a search.
void stopSearch();

// Thrown by stopSearch and caught by the go command.
struct SearchStopped {};

// Text of a move in coordinate notation ("e2e4", "e7e8q"; "NULL" for 0).
// `out` needs 6 bytes.
const char* moveText(Move move, char* out);

}  // namespace protocol
