// SPDX-License-Identifier: GPL-3.0-or-later
// The match tool's command line.
#pragma once

#include "board/types.h"
#include "match/match.h"

namespace match {

struct Options {
    string engine[2];
    vector<string> engineOptions[2];  // "Name=Value"
    string openingsFile;
    string pgnFile;
    int games = -1;  // -1: two per opening
    // The clock of each engine (first, second); --tc sets both, --tc2 the
    // second engine's alone (time odds).
    i64 baseMicros[2] = {10'000'000, 10'000'000};
    i64 incMicros[2] = {100'000, 100'000};
    string tcText[2] = {"10+0.1", "10+0.1"};
    int movesToGo = 0;
    int concurrency = 1;
    int maxPlies = 0;
    i64 graceMicros = 1'000'000;
    i64 marginMicros = 0;
    bool failOnErrors = false;
    bool chess960 = false;
};

// Prints the message and a pointer to --help on standard error; exit status 2.
[[noreturn]] void usageError(const string& message);
// Reads the command line; --help prints the usage and ends the program, a
// bad argument ends it through usageError.
Options parseOptions(int argc, char** argv);

}  // namespace match
