// SPDX-License-Identifier: GPL-3.0-or-later
#include "match/options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace match {

namespace {

// Turns the command line into an Options value, or ends the program when it cannot. parseOptions
// walks the arguments once from left to right and stores each value as it is met, converting
// clocks through parseSeconds and whole numbers through parseCount. What is not given keeps its
// default from Options. Bad input ends in usageError, which does not return, so a caller of
// parseOptions gets a result only when exactly two engines were named.
const char* const UsageText =
    "Usage: troskav_match --engine CMD --engine CMD [options]\n"
    "Plays games between two UCI engines, each opening twice with colours swapped.\n"
    "\n"
    "  --engine CMD        engine command line (given twice: first, then second\n"
    "                      engine); run through /bin/sh, so arguments may follow\n"
    "  --option1 N=V       setoption for the first engine (repeatable)\n"
    "  --option2 N=V       setoption for the second engine (repeatable)\n"
    "  --option N=V        setoption for both engines (repeatable)\n"
    "  --openings FILE     one opening a line: a FEN (4 or 6 fields, optionally\n"
    "                      followed by \"moves m1 m2 ...\") or a move sequence from\n"
    "                      the start position (coordinate or SAN); '#' comments.\n"
    "                      Bad lines are reported and skipped. Default: a small\n"
    "                      built-in list\n"
    "  --games N           number of games (default: two per opening)\n"
    "  --tc BASE[+INC]     clock in seconds plus increment per move (default 10+0.1)\n"
    "  --tc2 BASE[+INC]    the second engine's clock, when it differs (time odds;\n"
    "                      give it after --tc)\n"
    "  --movestogo N       BASE is added to a side's clock after every N of its moves\n"
    "  --concurrency K     games played at once (default 1)\n"
    "  --pgn FILE          write the games to FILE (overwritten; - for stdout)\n"
    "  --maxplies N        adjudicate a draw after N plies played by the engines\n"
    "  --grace MS          wait this long past a flag fall before an engine counts\n"
    "                      as hung and is restarted (default 1000)\n"
    "  --margin MS         tolerate overstepping the clock by MS (default 0)\n"
    "  --fail-on-errors    exit with status 1 if any illegal move, time loss or\n"
    "                      crash happened\n"
    "  --chess960          play Chess960: the engines get UCI_Chess960=true, the\n"
    "                      openings' castling fields name rook files (or KQkq),\n"
    "                      castling is written as the king taking its own rook\n"
    "  --help              this text\n"
    "\n"
    "Exit status: 0 done, 1 faults seen with --fail-on-errors, 2 bad usage or an\n"
    "engine that does not start.\n";

// Converts decimal seconds to microseconds, rounded to the nearest: "0.1" gives 100000. On failure
// micros is left as it was.
bool parseSeconds(const string& text, i64& micros) {
    // strtod reads an empty text as 0 with nothing left over, so the test below would let it
    // through as a valid zero.
    if (text.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // Leftover characters, as in "5x", refuse the text. The form !(v >= 0) also catches NaN, which
    // v < 0 would miss; the upper bound refuses infinity and keeps the product within 64 bits.
    if (*end || !(v >= 0) || v > 1e7) return false;
    micros = i64(std::llround(v * 1e6));
    return true;
}

// Accepts min to 100 million. strtol clamps a number too long for it to the limits of long, which
// the range test then refuses; the same test makes the cast to int lossless.
int parseCount(const string& text, const char* what, int min) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < min || v > 100'000'000) usageError(string("bad value for ") + what + ": " + text);
    return int(v);
}

}  // namespace

[[noreturn]] void usageError(const string& message) {
    std::fprintf(stderr, "troskav_match: %s\n(see --help)\n", message.c_str());
    std::exit(2);
}

Options parseOptions(int argc, char** argv) {
    Options o;
    int engines = 0;
    for (int i = 1; i < argc; ++i) {
        const string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(UsageText, stdout);
            std::exit(0);
        }
        // The switches that take no value come before the check for a following word, so they may
        // also stand last on the line.
        if (a == "--fail-on-errors") {
            o.failOnErrors = true;
            continue;
        }
        if (a == "--chess960") {
            o.chess960 = true;
            continue;
        }
        if (i + 1 >= argc) usageError("missing value after " + a);
        // Steps over the value, so one that begins with dashes is not taken for the next argument.
        const string v = argv[++i];
        if (a == "--engine") {
            if (engines == 2) usageError("more than two --engine");
            o.engine[engines++] = v;
        } else if (a == "--option1" || a == "--option2" || a == "--option") {
            // An empty value already fails the find, so front() is not called on an empty string.
            if (v.find('=') == string::npos || v.front() == '=') usageError("option must be Name=Value: " + v);
            // Each test excludes only the other engine's option, so plain --option passes both and
            // lands in both lists.
            if (a != "--option2") o.engineOptions[0].push_back(v);
            if (a != "--option1") o.engineOptions[1].push_back(v);
        } else if (a == "--openings") {
            o.openingsFile = v;
        } else if (a == "--pgn") {
            o.pgnFile = v;
        } else if (a == "--games") {
            o.games = parseCount(v, "--games", 1);
        } else if (a == "--tc" || a == "--tc2") {
            // "10+0.1" splits into "10" and "0.1"; without a plus, substr takes the whole text as
            // base and the increment is "0". The base must still be above zero after rounding to
            // microseconds.
            const auto plus = v.find('+');
            const string base = v.substr(0, plus), inc = plus == string::npos ? "0" : v.substr(plus + 1);
            i64 baseMicros = 0, incMicros = 0;
            if (!parseSeconds(base, baseMicros) || !parseSeconds(inc, incMicros) || baseMicros <= 0)
                usageError("bad " + a + " (want seconds[+increment], e.g. 10+0.1): " + v);
            // --tc writes both clocks and so overwrites an earlier --tc2; --tc2 starts at index 1
            // and leaves the first engine alone.
            for (int e = a == "--tc" ? 0 : 1; e < 2; ++e) {
                o.baseMicros[e] = baseMicros;
                o.incMicros[e] = incMicros;
                o.tcText[e] = v;
            }
        } else if (a == "--movestogo") {
            o.movesToGo = parseCount(v, "--movestogo", 1);
        } else if (a == "--concurrency") {
            o.concurrency = parseCount(v, "--concurrency", 1);
        } else if (a == "--maxplies") {
            o.maxPlies = parseCount(v, "--maxplies", 1);
        } else if (a == "--grace") {
            // Milliseconds to microseconds, widened first because the largest accepted count times
            // 1000 does not fit in an int.
            o.graceMicros = i64(parseCount(v, "--grace", 0)) * 1000;
        } else if (a == "--margin") {
            o.marginMicros = i64(parseCount(v, "--margin", 0)) * 1000;
        } else {
            usageError("unknown argument " + a);
        }
    }
    if (engines != 2) usageError("give two --engine commands");
    // Done after the loop so that the place of --chess960 on the line does not matter; the entry
    // goes ahead of the user's own options.
    if (o.chess960)
        for (vector<string>& options : o.engineOptions) options.insert(options.begin(), "UCI_Chess960=true");
    return o;
}

}  // namespace match
