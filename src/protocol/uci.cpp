#include "protocol/uci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/tables.h"
#include "eval/evalbench.h"
#include "eval/kpk.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "eval/pst.h"
#include "movegen/movegen.h"
#include "protocol/go.h"
#include "protocol/io.h"
#include "protocol/options.h"
#include "protocol/bench.h"
#include "protocol/engine.h"
#include "protocol/position.h"
#include "search/tt.h"

namespace protocol {

namespace {

char lineBuffer[io::MaxLineLength + 1];

// A "ucinewgame" or "setoption" that stops a running search is carried out
// once the search has reported, so that it is not lost.
char pendingLines[2][io::MaxLineLength + 1];
int pendingCount = 0;

void deferUntilSearchEnds(const char* line) {
    if (!searching) return;
    if (pendingCount < 2) std::strcpy(pendingLines[pendingCount++], line);
    stopCommand();
}

void setOption(const char* line) {
    const int megabytes = hashOptionValue(line);
    if (megabytes < 0) return;
    hashMegabytes = i32(megabytes);
    search::allocateHash();
}

void identify() {
    io::say("id name %s\n", EngineName);
    io::say("id author Bruvenka\n");
    io::say("id version 0.080v\n");
    io::say("id protocol UCI\n");
    io::say("option name Hash type spin default 64 min 4 max 2048\n");
    io::say("uciok\n");
}

}  // namespace

void startUp() {
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    io::say("%s\n", EngineName);
    initEngine();
}

void initEngine() {
    tables::randomState = 1;
    eval::allocatePawnHash();
    search::allocateHash();
    for (auto& row : board::history)
        for (u16& h : row) h = 2048;
    movegen::initCaptureScore();
    tables::initTables();
    eval::buildPst();
    eval::buildKpkTables();
    newGame();
}

void dispatch(const char* line) {
    if (!std::strcmp(line, "quit")) {
        std::fflush(stdout);
        if (!exitOnRejection) throw QuitRequested{};
        std::exit(0);
    }
    if (!std::strcmp(line, "stop")) stopCommand();
    if (!std::strcmp(line, "isready")) io::say("readyok\n");
    if (!std::strcmp(line, "ucinewgame")) {
        deferUntilSearchEnds(line);
        newGame();
    }
    if (!std::strncmp(line, "setoption", 9)) {
        deferUntilSearchEnds(line);
        setOption(line);
    }
    if (!std::strcmp(line, "ponderhit")) ponderHit();
    if (searching) return;
    if (!std::strncmp(line, "go", 2)) {
        parseGo(line);
        if (positionValid) goCommand();
    }
    if (!std::strncmp(line, "position", 8)) positionCommand(line[8] ? line + 9 : line + 8);
    if (!std::strcmp(line, "uci")) identify();
    if (!std::strcmp(line, "eval")) {
        evaluatePosition();
        const int score = board::curPly->eval;
        io::say("info string eval %d\n", board::whiteToMove ? score : -score);
    }
    if (!std::strcmp(line, "bench") || !std::strncmp(line, "bench ", 6)) runBench(line[5] ? std::atoi(line + 6) : 0);
    if (!std::strcmp(line, "evalbench")) eval::runEvalBench();
}

void runPendingCommands() {
    const int n = pendingCount;
    pendingCount = 0;
    for (int i = 0; i < n; ++i) dispatch(pendingLines[i]);
}

int mainLoop() {
    for (;;) {
        switch (io::readLine(lineBuffer)) {
            case io::ReadResult::Line: dispatch(lineBuffer); break;
            case io::ReadResult::TooLong:
                io::say("info string ignored a line longer than %zu characters\n", io::MaxLineLength);
                break;
            case io::ReadResult::EndOfInput: return 0;
        }
    }
}

}  // namespace protocol
