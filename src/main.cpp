// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "protocol/bench.h"
#include "protocol/options.h"
#include "protocol/session.h"
#include "protocol/uci.h"

namespace {

// The command line's usage, then the option list of the options table.
std::string usage() {
    return "usage: troskav            speak UCI on standard input and output\n"
           "       troskav bench [N]  search the built-in positions to N plies and print the speed\n"
           "       troskav --help     print this text\n"
           "       troskav --version  print the version\n"
           "More in the manual page: man troskav (man ./troskav.6 in the Linux archive).\n"
           "\n"
           "UCI options (setoption name NAME [value V]):\n" +
           protocol::optionUsage();
}

// Accepts ASCII digits only: an empty string, a sign or a space fails, so `bench -5` gets the
// usage text instead of a search.
bool isNumber(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// What is wrong with a command line the engine does not take: the first
// argument it rejects, named.
std::string rejection(int argc, char** argv) {
    const bool known =
        !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "--version") || !std::strcmp(argv[1], "bench");
    if (!known) return std::string("unknown argument '") + argv[1] + "'";
    if (!std::strcmp(argv[1], "bench") && argc >= 3 && !isNumber(argv[2]))
        return std::string("bench takes a depth in plies, not '") + argv[2] + "'";
    const int extra = !std::strcmp(argv[1], "bench") ? 3 : 2;
    return std::string("unexpected argument '") + argv[extra] + "' after '" + argv[1] + "'";
}

// The program's one session, never destroyed: the process may end from any
// thread (a rejection, a forked child of a tool), and nothing must then wait
// for the search threads. (The pointer keeps it reachable to the end, as
// the leak checker of the sanitizer build wants.)
protocol::Session& newSession() {
    static protocol::Session* const session = new protocol::Session;
    return *session;
}

int run(int argc, char** argv) {
    if (argc > 1) {
        if (!std::strcmp(argv[1], "--help") && argc == 2) {
            std::fputs(usage().c_str(), stdout);
            return 0;
        }
        if (!std::strcmp(argv[1], "--version") && argc == 2) {
            std::printf("%s\n", protocol::EngineName);
            return 0;
        }
        if (!std::strcmp(argv[1], "bench") && (argc == 2 || (argc == 3 && isNumber(argv[2])))) {
            protocol::Session& session = newSession();
            protocol::startUp(session);
            protocol::runBench(session, argc == 3 ? std::atoi(argv[2]) : 0);
            return 0;
        }
        std::fprintf(stderr, "troskav: %s\n\n%s", rejection(argc, argv).c_str(), usage().c_str());
        return 2;
    }
    protocol::Session& session = newSession();
    protocol::startUp(session);
    return protocol::mainLoop(session);
}

}  // namespace

// A machine (or a limit such as ulimit -v) that cannot give the session its
// memory ends the program with a line that says so, not with an abort.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("info string not enough memory for the engine\n", stdout);
        std::fflush(stdout);
        std::fputs("troskav: not enough memory for the engine\n", stderr);
        return 1;
    }
}
