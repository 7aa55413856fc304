// SPDX-License-Identifier: GPL-3.0-or-later
// The engines of a match: each a command line run through /bin/sh, driven
// through the shared UCI process driver, and started with uci, its options
// and isready.
#pragma once

#include "driver/uci_process.h"
#include "match/match.h"

namespace match {

using driver::Read;

struct Engine {
    string command;
    vector<string> options;  // "Name=Value"
    string name;             // from "id name"
    driver::UciProcess process;
};

// The first blank-separated word of a line.
string firstWord(const string& line);
// Waits for a line whose first word is `word`; other lines are skipped (and
// kept in `seen` when given). False, with the reason in `error`, when none
// comes within `seconds` or the engine goes away.
bool waitFor(Engine& e, const char* word, int seconds, string& error, vector<string>* seen = nullptr);
// Starts the engine and runs uci / setoption / isready. With `checkOptions`
// it warns about option names the engine did not announce. The bounds allow
// for an engine that starts slowly: one run through an emulator (Wine needs
// seconds when its prefix is cold) on a busy machine.
bool startEngine(Engine& e, string& error, bool checkOptions);

}  // namespace match
