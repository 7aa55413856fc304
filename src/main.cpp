#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "protocol/bench.h"
#include "protocol/uci.h"

namespace {

const char* const usage =
    "usage: troskav            speak UCI on standard input and output\n"
    "       troskav bench [N]  search the built-in positions to N plies and print the speed\n"
    "       troskav --help     print this text\n"
    "       troskav --version  print the version\n"
    "\n"
    "UCI options (setoption name NAME [value V]):\n"
    "  Hash           spin 4..2048, default 64: transposition table size in MiB\n"
    "  Threads        spin 1..512, default 1: search threads sharing the table\n"
    "  MultiPV        spin 1..256, default 1: number of best lines searched and reported\n"
    "  Ponder         check, default false: lets front ends ponder; the search ignores it\n"
    "  Move Overhead  spin 0..5000, default 10: milliseconds held back from every\n"
    "                 clock-based time limit for front-end and network delays\n"
    "  Clear Hash     button: clears the tables and histories as a new game does,\n"
    "                 keeping the position\n"
    "  UCI_Chess960   check, default false: Chess960 castling, written as the king\n"
    "                 taking its own rook\n"
#if TROSKAV_SYZYGY
    "  SyzygyPath     string, default <empty>: tablebase folders, ':'-separated\n"
    "  SyzygyProbeDepth  spin 1..100, default 1: plies left before a search probes\n"
    "  Syzygy50MoveRule  check, default true: wins spoilt by the fifty-move rule are draws\n"
    "  SyzygyProbeLimit  spin 0..7, default 7: most pieces of a probed position\n"
#endif
    ;

bool isNumber(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (!std::strcmp(argv[1], "--help") && argc == 2) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (!std::strcmp(argv[1], "--version") && argc == 2) {
            std::printf("%s\n", protocol::EngineName);
            return 0;
        }
        if (!std::strcmp(argv[1], "bench") && (argc == 2 || (argc == 3 && isNumber(argv[2])))) {
            protocol::startUp();
            protocol::runBench(argc == 3 ? std::atoi(argv[2]) : 0);
            return 0;
        }
        std::fputs(usage, stderr);
        return 2;
    }
    protocol::startUp();
    return protocol::mainLoop();
}
