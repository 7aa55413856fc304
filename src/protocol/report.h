// Text the engine writes about a search: progress, principal variation,
// depth and current move, best move.
#pragma once

#include "board/types.h"

namespace protocol {

// When set, no search report is printed (the bench prints its own lines).
inline bool quietReports = false;

// "e2e4", "e7e8q", "NULL" for 0; `out` needs 6 bytes.
const char* moveText(Move move, char* out);
// "cp N" or "mate N"; `out` needs 24 bytes.
const char* scoreText(int score, char* out);

// elapsed in microseconds.
void reportProgress(i64 elapsed);
void reportPV(i64 elapsed, int score);
void reportBestMove();
void reportDepth(int depth);
void reportCurrentMove(Move move, int number);

}  // namespace protocol
