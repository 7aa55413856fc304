// The go command: its parameters and time limits, the search run with its
// input polling, the unwinding after a stop, and the perft extension.
#pragma once

#include "board/types.h"

namespace protocol {

// 1 while the go command's search runs.
inline u8 searching = 0;

// Times in microseconds; NoLimit stands for none.
constexpr i64 NoLimit = 0x0fffffffffffffffLL;
inline i64 startTime = 0;     // when the go command started
inline i64 startClock = 0;    // processor time (ms) then
inline i64 depthLimit = 255;  // iterations
inline i64 hardLimit = NoLimit;
inline i64 normalLimit = NoLimit;
inline i64 softLimit = NoLimit;
inline i64 easyLimit = NoLimit;
inline i64 lastInfoTime = 0;
inline u8 untimed = 1;        // no clock time for the side to move
// Whether the time check reads the input (not during the bench).
inline bool pollInput = true;

// Monotonic wall time and processor time.
i64 nowMicros();
i64 processorMillis();

// Reads the go line and sets the limits.
void parseGo(const char* line);
// Runs what the last go line asked for and prints its result.
void goCommand();
// Leaves a running search at once (the go command then reports); does
// nothing outside a search.
void stopSearch();
// The same for a command from the front end ("stop", or a command that needs
// the search ended): it also ends pondering, so the result is reported now.
void stopCommand();
// Called every 4096 White moves (n = 0) and after every root iteration
// (n = iteration): progress line, limits, and the input waiting.
void timeCheck(int n);
// "ponderhit": the clock limits of the go line start to count now.
void ponderHit();
// True when a complete line can be read without blocking.
bool inputAvailable();

// Thrown by stopSearch and caught by the go command.
struct SearchStopped {};

}  // namespace protocol
