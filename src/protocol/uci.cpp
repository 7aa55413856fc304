// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/uci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "board/board.h"
#include "board/fen.h"
#include "board/movetext.h"
#include "movegen/movegen.h"
#include "protocol/bench.h"
#include "protocol/evalbench.h"
#include "protocol/evalreport.h"
#include "protocol/go.h"
#include "protocol/io.h"
#include "protocol/options.h"
#include "protocol/position.h"
#include "protocol/session.h"

namespace protocol {

namespace {

void identify(Session&) {
    io::say("id name %s\n", EngineName);
    io::say("id author Bruvenka\n");
    io::say("id version %s\n", EngineVersion);
    io::say("id protocol UCI\n");
    listOptions();
    io::say("uciok\n");
}

// The "d" command: the board (rank 8 first, White's pieces in capitals),
// the FEN, the key and the pieces that give check.
void showPosition(Session& session) {
    const Position& pos = session.evaluatedGame();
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
    char list[64 * 3 + 1];
    const int n = board::squareList(checkers, " ", list, sizeof list);
    io::say("Checkers:%s\n", n ? list : " none");
}

// The one answer to a rejected line: its text (the input it quotes made
// printable), then the end of the program with status 1.
[[noreturn]] void fail(const Session& session, const board::Rejection& rejection) {
    std::string_view text = rejection.text;
    const bool lineEnd = !text.empty() && text.back() == '\n';
    if (lineEnd) text.remove_suffix(1);
    io::say("%s%s", io::printable(text).c_str(), lineEnd ? "\n" : "");
    if (!session.exitsOnRejection()) throw Rejected{};
    std::exit(1);
}

}  // namespace

void startUp(Session& session) {
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    io::say("%s\n", EngineName);
    initEngine(session);
}

void initEngine(Session& session) {
    session.applyHashSize();
    session.newGame();
}

namespace {

// A command that reads nothing of its line and rejects nothing.
template <void (*Action)(Session&)> board::Rejection simple(Session& session, const char*) {
    Action(session);
    return {};
}

// A command that is one member of the session and reads nothing of its line.
template <void (Session::*Action)()> board::Rejection member(Session& session, const char*) {
    (session.*Action)();
    return {};
}

// The commands in the order the protocol tests them. At most one matches a
// line: no word is a prefix of another word matched by prefix.
constexpr Command commands[] = {
    {"quit", Match::Exact, true,
     [](Session& session, const char*) -> board::Rejection {
         session.abandon();
         std::fflush(stdout);
         if (!session.exitsOnRejection()) throw QuitRequested{};
         std::exit(0);
     }},
    {"stop", Match::Exact, true, member<&Session::stop>},
    {"isready", Match::Exact, true,
     [](Session& session, const char*) -> board::Rejection {
         // The tables are made resident before a search may use them; the
         // front end starts its clock only after this answer.
         session.waitForTables();
         io::say("readyok\n");
         return {};
     }},
    {"ucinewgame", Match::Exact, true,
     [](Session& session, const char*) -> board::Rejection {
         session.endSearch();
         session.newGame();
         return {};
     }},
    {"setoption", Match::Prefix, true,
     [](Session& session, const char* line) -> board::Rejection {
         session.endSearch();
         session.setOption(line);
         return {};
     }},
    {"ponderhit", Match::Exact, true, member<&Session::ponderHit>},
    {"go", Match::Prefix, false, [](Session& session, const char* line) { return session.go(line); }},
    {"position", Match::Prefix, false,
     [](Session& session, const char* line) { return session.setPosition(line[8] ? line + 9 : line + 8); }},
    {"uci", Match::Exact, false, simple<identify>},
    {"d", Match::Exact, false, simple<showPosition>},
    {"eval", Match::Exact, false, simple<showEvaluation>},
    {"bench", Match::Arguments, false,
     [](Session& session, const char* line) -> board::Rejection {
         session.startTask(&runBench, line[5] ? std::atoi(line + 6) : 0);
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

void dispatch(Session& session, const char* line) {
    const Command* command = findCommand(line);
    if (command && command->duringSearch) {
        command->run(session, line);
    } else if (command && session.taskRunning()) {
        // A command that follows a task (a script's perft or bench) waits
        // for it, as it did when the task ran on this thread; during a
        // search it is ignored.
        session.waitForSearch();
    }
    if (session.searching()) return;
    // A search that has just ended may still be writing its report.
    session.waitForSearch();
    if (command && !command->duringSearch)
        if (const board::Rejection r = command->run(session, line)) fail(session, r);
}

int mainLoop(Session& session) {
    for (;;) {
        switch (session.input().read()) {
            case io::ReadResult::Line: dispatch(session, session.input().line()); break;
            case io::ReadResult::TooLong:
                io::say("info string ignored a line longer than %zu characters\n", io::MaxLineLength);
                break;
            case io::ReadResult::EndOfInput: {
                session.finishAtEndOfInput();
                return 0;
            }
        }
    }
}

}  // namespace protocol
