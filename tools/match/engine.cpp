// SPDX-License-Identifier: GPL-3.0-or-later
#include "match/engine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace match {

// Starts an engine and waits for its answers by their first word. startEngine sends uci, learns
// the name and options from the lines before uciok, sends the options, then waits for readyok. A
// failed handshake leaves its reason in `error` and stops the process, so running() is false
// afterwards.
string firstWord(const string& line) {
    std::istringstream in(line);
    string w;
    in >> w;
    return w;
}

namespace {

string describeFailure(Engine& e, Read r, const char* waitingFor, int seconds) {
    const string& death = e.process.deathText();
    if (r == Read::Closed) return "engine " + (death.empty() ? string("ended") : death);
    return string("no ") + waitingFor + " within " + std::to_string(seconds) + " s";
}

}  // namespace

bool waitFor(Engine& e, const char* word, int seconds, string& error, vector<string>* seen) {
    // One deadline covers all lines, so a stream of other output cannot extend the wait.
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    string line;
    for (;;) {
        const Read r = e.process.readLine(line, deadline);
        if (r != Read::Line) {
            error = describeFailure(e, r, word, seconds);
            return false;
        }
        if (firstWord(line) == word) return true;
        if (seen) seen->push_back(line);
    }
}

bool startEngine(Engine& e, string& error, bool checkOptions) {
    if (!e.process.startShell(e.command)) {
        error = string("cannot start: ") + std::strerror(errno);
        return false;
    }
    vector<string> lines;
    if (!e.process.send("uci") || !waitFor(e, "uciok", 60, error, &lines)) {
        // A failed send sets no error, unlike waitFor, so the reason is taken from the driver.
        if (error.empty()) error = "engine " + e.process.deathText();
        e.process.stop(false);
        return false;
    }
    vector<string> announced;
    for (const string& l : lines) {
        if (l.rfind("id name ", 0) == 0) e.name = l.substr(8);
        // In "option name Hash type spin" the name starts at 12 and " type " at 16, giving four
        // characters, "Hash"; names with blanks stay whole.
        if (l.rfind("option name ", 0) == 0) announced.push_back(l.substr(12, l.find(" type ") - 12));
    }
    if (e.name.empty()) e.name = e.command;
    for (const string& opt : e.options) {
        const auto eq = opt.find('=');
        const string name = opt.substr(0, eq), value = opt.substr(eq + 1);
        bool known = false;
        for (const string& a : announced) known = known || a == name;
        if (checkOptions && !known)
            std::fprintf(stderr, "warning: %s announces no option \"%s\"\n", e.name.c_str(), name.c_str());
        // Unannounced options are sent too; the check only warns.
        e.process.send("setoption name " + name + " value " + value);
    }
    if (!e.process.send("isready") || !waitFor(e, "readyok", 30, error)) {
        if (error.empty()) error = "engine " + e.process.deathText();
        e.process.stop(false);
        return false;
    }
    return true;
}

}  // namespace match
