#include "protocol/uci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "board/board.h"
#include "board/tables.h"
#include "eval/kpk.h"
#include "eval/material.h"
#include "eval/pst.h"
#include "movegen/movegen.h"
#include "protocol/bench.h"
#include "protocol/engine.h"
#include "protocol/evalbench.h"
#include "protocol/go.h"
#include "protocol/io.h"
#include "protocol/position.h"

namespace protocol {

namespace {

char lineBuffer[io::MaxLineLength + 1];

void setOption(const char* line) {
    const char* name = std::strstr(line, "name ");
    const char* value = std::strstr(line, "value ");
    if (!name || !value || name > value) return;
    // The name runs up to "value ".
    const std::size_t nameLength = std::size_t(value - (name + 5));
    if (nameLength == 13 && strncasecmp(name + 5, "UCI_Chess960 ", 13) == 0) {
        const bool on = strncasecmp(value + 6, "true", 4) == 0;
        if (!on && strncasecmp(value + 6, "false", 5) != 0) return;
        // Castling is read, generated and written differently under the other
        // rules: start the game afresh, as a front end does after the option.
        if (on != bool(engine().game.chess960)) {
            engine().game.chess960 = on;
            newGame();
        }
        return;
    }
    // Hash: compare the name's first four characters.
    if (nameLength < 4 || std::strncmp(name + 5, "Hash", 4) != 0) return;
    char* end = nullptr;
    const long n = std::strtol(value + 6, &end, 10);
    if (end == value + 6 || n < 4 || n > 2048) return;
    engine().hashMegabytes = int(n);
    applyHashSize();
}

void identify() {
    io::say("id name %s\n", EngineName);
    io::say("id author Bruvenka\n");
    io::say("id version 0.080v\n");
    io::say("id protocol UCI\n");
    io::say("option name Hash type spin default 64 min 4 max 2048\n");
    io::say("option name UCI_Chess960 type check default false\n");
    io::say("uciok\n");
}

// A command that needs the search ended ends it first; its result is
// reported as after "stop".
void endSearch() {
    stopCommand();
    waitForSearch();
}

}  // namespace

void startUp() {
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    io::say("%s\n", EngineName);
    initEngine();
}

void initEngine() {
    tables::randomState = 1;
    Engine& e = engine();
    applyHashSize();
    movegen::initCaptureScore();
    tables::initTables();
    eval::buildMaterialTable();
    eval::buildPst();
    eval::buildKpkTables();
    (void)e;
    newGame();
}

void dispatch(const char* line) {
    if (!std::strcmp(line, "quit")) {
        abandonSearch();
        std::fflush(stdout);
        if (!exitOnRejection) throw QuitRequested{};
        std::exit(0);
    }
    if (!std::strcmp(line, "stop")) stopCommand();
    if (!std::strcmp(line, "isready")) io::say("readyok\n");
    if (!std::strcmp(line, "ucinewgame")) {
        endSearch();
        newGame();
    }
    if (!std::strncmp(line, "setoption", 9)) {
        endSearch();
        setOption(line);
    }
    if (!std::strcmp(line, "ponderhit")) ponderHit();
    if (searching()) return;
    // A search that has just ended may still be writing its report.
    waitForSearch();
    if (!std::strncmp(line, "go", 2)) goCommand(line);
    if (!std::strncmp(line, "position", 8)) setPosition(line[8] ? line + 9 : line + 8);
    if (!std::strcmp(line, "uci")) identify();
    if (!std::strcmp(line, "eval")) {
        evaluatePosition();
        const Position& pos = engine().game;
        const int score = pos.curPly->eval;
        io::say("info string eval %d\n", pos.whiteToMove ? score : -score);
    }
    if (!std::strcmp(line, "bench") || !std::strncmp(line, "bench ", 6)) runBench(line[5] ? std::atoi(line + 6) : 0);
    if (!std::strcmp(line, "evalbench")) runEvalBench();
}

int mainLoop() {
    for (;;) {
        switch (io::readLine(lineBuffer)) {
            case io::ReadResult::Line: dispatch(lineBuffer); break;
            case io::ReadResult::TooLong:
                io::say("info string ignored a line longer than %zu characters\n", io::MaxLineLength);
                break;
            case io::ReadResult::EndOfInput: {
                // Nobody is left to send "stop": a search without limits ends
                // now, one with limits runs to them and reports.
                Engine& e = engine();
                if (searching()) {
                    search::SearchControl& c = e.pool.control();
                    if (c.pondering.load() || c.limits.unlimited()) stopCommand();
                    waitForSearch();
                }
                return 0;
            }
        }
    }
}

}  // namespace protocol
