// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/uci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "board/board.h"
#include "board/fen.h"
#include "movegen/movegen.h"
#include "protocol/bench.h"
#include "protocol/engine.h"
#include "protocol/evalbench.h"
#include "protocol/evalreport.h"
#include "protocol/go.h"
#include "protocol/io.h"
#include "protocol/options.h"
#include "protocol/position.h"

namespace protocol {

namespace {

void identify(Engine&) {
    io::say("id name %s\n", EngineName);
    io::say("id author Bruvenka\n");
    io::say("id version %s\n", EngineVersion);
    io::say("id protocol UCI\n");
    listOptions();
    io::say("uciok\n");
}

// The "d" command: the board (rank 8 first, White's pieces in capitals),
// the FEN, the key and the pieces that give check.
void showPosition(Engine& e) {
    e.evaluatePosition();
    const Position& pos = e.game;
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
void endSearch(Engine& e) {
    stopCommand(e);
    waitForSearch(e);
}

// The one answer to a rejected line: its text (the input it quotes made
// printable), then the end of the program with status 1.
[[noreturn]] void fail(const Engine& e, const board::Rejection& rejection) {
    std::string_view text = rejection.text;
    const bool lineEnd = !text.empty() && text.back() == '\n';
    if (lineEnd) text.remove_suffix(1);
    io::say("%s%s", io::printable(text).c_str(), lineEnd ? "\n" : "");
    if (!e.exitOnRejection) throw Rejected{};
    std::exit(1);
}

}  // namespace

void startUp(Engine& e) {
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    io::say("%s\n", EngineName);
    initEngine(e);
}

void initEngine(Engine& e) {
    e.applyHashSize();
    e.newGame();
}

namespace {

// A command that reads nothing of its line and rejects nothing.
template <void (*Action)(Engine&)> board::Rejection simple(Engine& e, const char*) {
    Action(e);
    return {};
}

// The commands in the order the protocol tests them. At most one matches a
// line: no word is a prefix of another word matched by prefix.
constexpr Command commands[] = {
    {"quit", Match::Exact, true,
     [](Engine& e, const char*) -> board::Rejection {
         abandonSearch(e);
         std::fflush(stdout);
         if (!e.exitOnRejection) throw QuitRequested{};
         std::exit(0);
     }},
    {"stop", Match::Exact, true, simple<stopCommand>},
    {"isready", Match::Exact, true,
     [](Engine& e, const char*) -> board::Rejection {
         // The tables are made resident before a search may use them; the
         // front end starts its clock only after this answer. A running task
         // (a bench) has the tables to itself: it is answered at once.
         if (!taskRunning(e)) e.pool.waitForTables();
         io::say("readyok\n");
         return {};
     }},
    {"ucinewgame", Match::Exact, true,
     [](Engine& e, const char*) -> board::Rejection {
         endSearch(e);
         e.newGame();
         return {};
     }},
    {"setoption", Match::Prefix, true,
     [](Engine& e, const char* line) -> board::Rejection {
         endSearch(e);
         setOption(e, line);
         return {};
     }},
    {"ponderhit", Match::Exact, true, simple<ponderHit>},
    {"go", Match::Prefix, false, [](Engine& e, const char* line) { return goCommand(e, line); }},
    {"position", Match::Prefix, false,
     [](Engine& e, const char* line) { return e.setPosition(line[8] ? line + 9 : line + 8); }},
    {"uci", Match::Exact, false, simple<identify>},
    {"d", Match::Exact, false, simple<showPosition>},
    {"eval", Match::Exact, false, simple<showEvaluation>},
    {"bench", Match::Arguments, false,
     [](Engine& e, const char* line) -> board::Rejection {
         startTask(e, &runBench, line[5] ? std::atoi(line + 6) : 0);
         return {};
     }},
    {"evalbench", Match::Exact, false, simple<runEvalBench>},
};

bool matches(const Command& c, std::string_view line) {
    switch (c.match) {
        case Match::Exact: return line == c.word;
        case Match::Prefix: return line.starts_with(c.word);
        case Match::Arguments: {
            const std::string_view word = c.word;
            return line.starts_with(word) && (line.size() == word.size() || line[word.size()] == ' ');
        }
    }
    return false;
}

}  // namespace

const Command* findCommand(const char* line) {
    for (const Command& c : commands)
        if (matches(c, line)) return &c;
    return nullptr;
}

void dispatch(Engine& e, const char* line) {
    const Command* command = findCommand(line);
    if (command && command->duringSearch) {
        command->run(e, line);
    } else if (command && taskRunning(e)) {
        // A command that follows a task (a script's perft or bench) waits
        // for it, as it did when the task ran on this thread; during a
        // search it is ignored.
        waitForSearch(e);
    }
    if (searching(e)) return;
    // A search that has just ended may still be writing its report.
    waitForSearch(e);
    if (command && !command->duringSearch)
        if (const board::Rejection r = command->run(e, line)) fail(e, r);
}

int mainLoop(Engine& e) {
    for (;;) {
        switch (e.input.read()) {
            case io::ReadResult::Line: dispatch(e, e.input.line()); break;
            case io::ReadResult::TooLong:
                io::say("info string ignored a line longer than %zu characters\n", io::MaxLineLength);
                break;
            case io::ReadResult::EndOfInput: {
                // Nobody is left to send "stop": a search without limits ends
                // now, one with limits runs to them and reports.
                if (taskRunning(e)) {
                    waitForSearch(e);
                } else if (searching(e)) {
                    if (e.pool.waitsForStop()) stopCommand(e);
                    waitForSearch(e);
                }
                return 0;
            }
        }
    }
}

}  // namespace protocol
