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

#include "protocol/engine.h"
#include "protocol/go.h"
#include "protocol/position.h"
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
            long n = std::strtol(line.c_str() + value + 6, nullptr, 10);
            if (n > 8) line = line.substr(0, value) + "value 8";
        }
    }
    return line;
}

// A "go" line starts the search on its own thread: let it run to its bounds
// before the next line, as a front end waits for "bestmove". A ponder search
// would wait for "ponderhit" forever, so it is stopped instead.
void finishSearch() {
    if (!protocol::searching()) return;
    if (protocol::engine().pool.control().pondering.load()) protocol::stopCommand();
    protocol::waitForSearch();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    protocol::exitOnRejection = false;
    protocol::engine().hashMegabytes = 4;
    protocol::initEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    int lines = 0;
    try {
        while (start <= text.size() && lines++ < 64) {
            std::size_t nl = text.find('\n', start);
            std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
            start = nl == std::string::npos ? text.size() + 1 : nl + 1;
            // The line reader hands over at most 65535 characters and no NUL.
            if (line.size() > 65535 || line.find('\0') != std::string::npos) continue;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            protocol::dispatch(bounded(line).c_str());
            finishSearch();
        }
    } catch (const protocol::Rejected&) {
    } catch (const protocol::QuitRequested&) {
    }
    finishSearch();
    // Whatever the input left, the next one starts from a sound position.
    protocol::newGame();
    return 0;
}
