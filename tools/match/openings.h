// SPDX-License-Identifier: GPL-3.0-or-later
// The openings of a match: a file of FENs and move sequences, or a small
// built-in list, each line checked on the board.
#pragma once

#include "board/types.h"
#include "match/match.h"
#include "match/rules.h"

namespace match {

struct Opening {
    string fen;            // empty: the start position
    vector<string> moves;  // coordinate notation
    vector<string> sans;
    vector<u64> keys;  // repetition keys from the start through the moves
    Facts facts;       // of the position after the moves
    int fullMove = 1;
    string source;  // where it came from, for messages
};

// The blank-separated words of a line.
vector<string> words(const string& line);
// The openings of `file` (the built-in list when empty); a bad line is
// reported on standard error and skipped, an unreadable file ends the
// program through usageError.
vector<Opening> loadOpenings(const string& file);

}  // namespace match
