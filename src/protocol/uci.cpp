// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/uci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/fen.h"
#include "eval/material.h"
#include "movegen/movegen.h"
#include "protocol/options.h"
#include "protocol/bench.h"
#include "protocol/engine.h"
#include "protocol/evalbench.h"
#include "protocol/evalreport.h"
#include "protocol/go.h"
#include "protocol/io.h"
#include "protocol/position.h"

namespace protocol {

namespace {

char lineBuffer[io::MaxLineLength + 1];

void identify() {
    io::say("id name %s\n", EngineName);
    io::say("id author Bruvenka\n");
    io::say("id version %s\n", EngineVersion);
    io::say("id protocol UCI\n");
    listOptions();
    io::say("uciok\n");
}

// The "d" command: the board (rank 8 first, White's pieces in capitals),
// the FEN, the key and the pieces that give check.
void showPosition() {
    engine().evaluatePosition();
    const Position& pos = engine().game;
    for (int rank = 7; rank >= 0; --rank) {
        char row[20];
        int n = 0;
        row[n++] = char('1' + rank);
        for (int file = 0; file < 8; ++file) {
            row[n++] = ' ';
            row[n++] = board::pieceLetter(pos.pieceAt[rank * 8 + file]);
        }
        row[n] = 0;
        io::say("%s\n", row);
    }
    char fen[128];
    pos.writeFen(fen);
    io::say("Fen: %s\n", fen);
    io::say("Key: %016llX\n", static_cast<unsigned long long>(pos.curPly->key));
    Bitboard checkers = pos.whiteToMove ? board::checkersOf<White>(*pos.curPly) : board::checkersOf<Black>(*pos.curPly);
    char list[64 * 3 + 1] = "";
    int n = 0;
    for (; checkers; checkers &= checkers - 1) {
        const int sq = __builtin_ctzll(checkers);
        list[n++] = ' ';
        list[n++] = char('a' + fileOf(sq));
        list[n++] = char('1' + rankOf(sq));
    }
    list[n] = 0;
    io::say("Checkers:%s\n", n ? list : " none");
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
    engine().applyHashSize();
    engine().newGame();
}

void dispatch(const char* line) {
    if (!std::strcmp(line, "quit")) {
        abandonSearch();
        std::fflush(stdout);
        if (!exitOnRejection) throw QuitRequested{};
        std::exit(0);
    }
    if (!std::strcmp(line, "stop")) stopCommand();
    if (!std::strcmp(line, "isready")) {
        // The tables are made resident before a search may use them; the
        // front end starts its clock only after this answer. A running task
        // (a bench) has the tables to itself: it is answered at once.
        if (!taskRunning()) engine().pool.waitForTables();
        io::say("readyok\n");
    }
    if (!std::strcmp(line, "ucinewgame")) {
        endSearch();
        engine().newGame();
    }
    if (!std::strncmp(line, "setoption", 9)) {
        endSearch();
        setOption(engine(), line);
    }
    if (!std::strcmp(line, "ponderhit")) ponderHit();
    // A command that follows a task (a script's perft or bench) waits for
    // it, as it did when the task ran on this thread; during a search it is
    // ignored.
    const bool bench = !std::strcmp(line, "bench") || !std::strncmp(line, "bench ", 6);
    if (taskRunning() && (bench || !std::strncmp(line, "go", 2) || !std::strncmp(line, "position", 8) ||
                          !std::strcmp(line, "uci") || !std::strcmp(line, "d") || !std::strcmp(line, "eval") ||
                          !std::strcmp(line, "evalbench")))
        waitForSearch();
    if (searching()) return;
    // A search that has just ended may still be writing its report.
    waitForSearch();
    if (!std::strncmp(line, "go", 2)) goCommand(line);
    if (!std::strncmp(line, "position", 8)) engine().setPosition(line[8] ? line + 9 : line + 8);
    if (!std::strcmp(line, "uci")) identify();
    if (!std::strcmp(line, "d")) showPosition();
    if (!std::strcmp(line, "eval")) showEvaluation();
    if (bench) startTask(&runBench, line[5] ? std::atoi(line + 6) : 0);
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
                if (taskRunning()) {
                    waitForSearch();
                } else if (searching()) {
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
