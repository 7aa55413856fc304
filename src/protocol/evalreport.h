// SPDX-License-Identifier: GPL-3.0-or-later
// The "eval" command: the static evaluation of the game position, then its
// breakdown by term group as a table for people and as one line for tools,
// and the board facts the terms scored as one more line for tools.
#pragma once

#include "eval/trace.h"

namespace protocol {

class Session;

// The stable keyword of each row, as the table and the data line spell it.
const char* termKeyword(int term);

// Prints "info string eval N", the table, the "info string evalterms" line
// and the "info string evalfacts" line of the game position (evaluated
// afresh).
void showEvaluation(Session& session);

}  // namespace protocol
