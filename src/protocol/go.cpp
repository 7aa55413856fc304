// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/go.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "board/board.h"
#include "board/fen.h"
#include "board/movetext.h"
#include "movegen/movegen.h"
#include "movegen/perft.h"
#include "platform/clock.h"
#include "protocol/io.h"
#include "protocol/position.h"
#include "protocol/report.h"
#include "protocol/session.h"

namespace protocol {

namespace {

// A task needs little stack: a copy of the game (about 115 KB) and a perft's
// recursion of at most 64 nodes of about 2 KB; four times as much again
// leaves room for the sanitizers' larger frames.
constexpr std::size_t TaskStackBytes = std::size_t(4) << 20;

void runPerft(Session& session, int depth) {
    Move moves[movegen::MaxMoves];
    u64 counts[movegen::MaxMoves];
    Position pos = session.game();
    int n = movegen::perftDivide(pos, depth, moves, counts, &session.taskStop());
    // A stopped count is no count: nothing of it is printed.
    if (session.taskStop().load()) return;
    u64 total = 0;
    char text[board::MoveTextSize];
    for (int i = 0; i < n; ++i) {
        io::say("%s: %llu\n", moveText(moves[i], text), static_cast<unsigned long long>(counts[i]));
        total += counts[i];
    }
    session.taskEnding();
    io::say("\nNodes searched: %llu\n", static_cast<unsigned long long>(total));
}

}  // namespace

i64 processorMillis() { return platform::processorMillis(); }

board::Rejection parseGo(Position& pos, const char* line, search::GoRequest& go, int& perftDepth) {
    go = search::GoRequest{};
    perftDepth = 0;
    char token[1024];
    const char* p = line;
    bool tooLong = false;
    // The next word in `token`; false at the end of the line or at a word
    // too long for it (then tooLong is set).
    auto next = [&]() -> bool {
        while (*p == ' ' || *p == '\t') ++p;
        std::size_t len = 0;
        while (p[len] && p[len] != ' ' && p[len] != '\t') ++len;
        if (len == 0) return false;
        if (len >= sizeof token) {
            tooLong = true;
            return false;
        }
        std::memcpy(token, p, len);
        token[len] = 0;
        p += len;
        return true;
    };
    // The value after a keyword; a keyword at the end of the line counts as absent.
    auto value = [&](i64& out) {
        if (!next()) return false;
        out = std::strtoll(token, nullptr, 10);
        return true;
    };
    next();  // the "go" itself
    while (next()) {
        i64 n;
        if (!std::strcmp(token, "depth")) {
            if (value(n)) go.depth = n > 1 ? n : 1;
        } else if (!std::strcmp(token, "movetime")) {
            if (value(n)) go.moveTime = n > 1 ? n : 1;
        } else if (!std::strcmp(token, "wtime")) {
            go.haveTime[White] = value(go.time[White]);
        } else if (!std::strcmp(token, "btime")) {
            go.haveTime[Black] = value(go.time[Black]);
        } else if (!std::strcmp(token, "winc")) {
            value(go.increment[White]);
        } else if (!std::strcmp(token, "binc")) {
            value(go.increment[Black]);
        } else if (!std::strcmp(token, "infinite")) {
            go.infinite = true;
        } else if (!std::strcmp(token, "movestogo")) {
            value(go.movesToGo);
        } else if (!std::strcmp(token, "nodes")) {
            if (value(n)) go.nodes = n > 1 ? n : 1;
        } else if (!std::strcmp(token, "mate")) {
            if (value(n)) go.mate = n > 1 ? n : 1;
        } else if (!std::strcmp(token, "ponder")) {
            go.ponder = true;
        } else if (!std::strcmp(token, "searchmoves")) {
            // Moves follow until a word that is no move text: one that does
            // not start with two squares or is longer than five characters.
            // Only the legal ones are kept: when none is left, the root is
            // not restricted.
            Move legal[movegen::MaxMoves];
            const int legalCount = movegen::legalMoves(pos, legal);
            for (const char* save = p; next(); save = p) {
                const board::MoveWord word = board::readMove(pos, token);
                if (!word.squares || std::strlen(token) > 5) {
                    p = save;
                    break;
                }
                // A fifth letter other than a promotion's makes the word no move.
                const Move m = word.exact ? word.move : 0;
                bool kept = false;
                for (int i = 0; i < go.searchMoveCount; ++i) kept = kept || go.searchMoves[i] == storedMove(m);
                for (int i = 0; i < legalCount && m && !kept; ++i)
                    if (storedMove(legal[i]) == storedMove(m) && go.searchMoveCount < movegen::MaxMoves) {
                        go.searchMoves[go.searchMoveCount++] = storedMove(m);
                        kept = true;
                    }
            }
        } else if (!std::strcmp(token, "perft")) {
            if (value(n)) perftDepth = n < 1 ? 1 : n > 64 ? 64 : int(n);
        } else {
            return board::rejection("NYET: %s\n", token);
        }
        if (tooLong) break;
    }
    if (tooLong) return board::rejection("NYET: token longer than %zu characters\n", sizeof token - 1);
    return {};
}

board::Rejection Session::go(const char* line) {
    int perftDepth = 0;
    search::GoRequest request;
    if (board::Rejection r = parseGo(position, line, request, perftDepth)) return r;
    if (!valid) return {};
    if (perftDepth > 0) {
        startTask(&runPerft, perftDepth);
        return {};
    }
    newGamePending = false;
    reporter.start();
    threads.start(position, request, options, reporter);
    return {};
}

bool Session::searching() const { return tasks.active.load() || threads.searching(); }

void Session::taskJob(void* session) {
    Session& s = *static_cast<Session*>(session);
    s.tasks.task(s, s.tasks.argument);
    s.tasks.active.store(false);
}

void Session::startTask(Task task, int argument) {
    TaskState& t = tasks;
    t.stop.store(false);
    if (!t.thread && !t.unavailable) {
        try {
            t.thread = std::make_unique<search::SearchThread>(TaskStackBytes);
        } catch (const std::bad_alloc&) {
            t.unavailable = true;
        }
    }
    if (!t.thread) {
        task(*this, argument);
        return;
    }
    t.thread->wait();
    t.task = task;
    t.argument = argument;
    t.active.store(true);
    t.thread->run(&taskJob, this);
}

void Session::endTask() {
    tasks.stop.store(true);
    // A bench's search ends now; the bench looks at the flag after every start.
    threads.stop();
    tasks.thread->wait();
}

void Session::stop() {
    if (tasks.active.load()) {
        endTask();
        return;
    }
    if (!searching()) return;
    // The search reports within a few milliseconds; the commands after
    // "stop" are read once it has, as a front end expects.
    threads.stop();
    threads.wait();
}

void Session::ponderHit() {
    if (!tasks.active.load() && searching()) threads.ponderHit();
}

void Session::endSearch() {
    stop();
    waitForSearch();
}

void Session::waitForSearch() {
    if (tasks.thread) tasks.thread->wait();
    threads.wait();
}

void Session::finishAtEndOfInput() {
    if (!searching()) return;
    if (!tasks.active.load() && threads.waitsForStop()) stop();
    waitForSearch();
}

void Session::waitForTables() {
    if (!tasks.active.load()) threads.waitForTables();
}

void Session::abandon() {
    if (tasks.active.load()) {
        endTask();
        return;
    }
    if (!searching()) return;
    threads.abandon();
}

}  // namespace protocol
