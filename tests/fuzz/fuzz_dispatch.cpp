// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes, split into lines, to the command dispatcher in-process.
// Rejections (the "NYET" answers) and "quit" come back as exceptions instead of
// ending the process; anything else that goes wrong (a crash, a sanitizer
// report, a hang) is a fault of the engine. Searches are bounded to a tiny
// depth and node count, the table size to a few MiB, so that every input runs
// in milliseconds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "fuzz/harness.h"
#include "protocol/go.h"
#include "protocol/position.h"
#include "protocol/session.h"
#include "protocol/uci.h"

namespace {

// Bounds what one line may cost; the line is otherwise passed on as it is.
std::string bounded(std::string line) {
    if (line.rfind("go", 0) == 0) {
        std::size_t perft = line.find("perft");
        if (perft != std::string::npos) return line.substr(0, perft) + "perft 2";
        return line + " depth 3 nodes 4000";
    }
    if (line.rfind("bench", 0) == 0) return "";
    if (line.rfind("setoption", 0) == 0) {
        std::size_t value = line.find("value ");
        if (value != std::string::npos) {
            // A few MiB of table, and at most two search threads: enough to
            // run every path, cheap enough for thousands of inputs.
            const long n = std::strtol(line.c_str() + value + 6, nullptr, 10);
            const long most = strncasecmp(line.c_str(), "setoption name Threads", 22) == 0 ? 2 : 8;
            if (n > most) line = line.substr(0, value) + "value " + std::to_string(most);
        }
    }
    return line;
}

// A "go" line starts the search on its own thread: let it run to its bounds
// before the next line, as a front end waits for "bestmove". A ponder or
// infinite search would wait for "ponderhit" or "stop" forever, so it is
// stopped instead.
void finishSearch() {
    protocol::Session& e = fuzz::engine();
    if (!e.searching()) return;
    if (e.pool().waitsForStop()) e.stop();
    e.waitForSearch();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        for (const std::string& line : fuzz::linesOf(data, size)) {
            protocol::dispatch(fuzz::engine(), bounded(line).c_str());
            finishSearch();
        }
    } catch (const protocol::Rejected&) {
    } catch (const protocol::QuitRequested&) {
    }
    finishSearch();
    // Whatever the input left, the next one starts from a sound position.
    fuzz::engine().newGame();
    return 0;
}
