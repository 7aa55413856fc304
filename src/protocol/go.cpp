// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/go.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "board/board.h"
#include "movegen/movegen.h"
#include "movegen/perft.h"
#include "platform/clock.h"
#include "protocol/engine.h"
#include "protocol/io.h"
#include "protocol/position.h"
#include "protocol/report.h"

namespace protocol {

namespace {

bool isMoveText(const char* t) {
    std::size_t n = std::strlen(t);
    return (n == 4 || n == 5) && t[0] >= 'a' && t[0] <= 'h' && t[1] >= '1' && t[1] <= '8' && t[2] >= 'a' &&
           t[2] <= 'h' && t[3] >= '1' && t[3] <= '8';
}

// The request of the running search (it stays valid while the search runs).
search::GoRequest request;
// Set when the running search is to end without a report.
std::atomic<bool> silent{false};

// The task thread, made when the first task starts; none when it cannot be had.
std::unique_ptr<search::SearchThread> taskThread;
bool noTaskThread = false;
// A task needs little stack: a copy of the game (about 115 KB) and a perft's
// recursion of at most 64 nodes of about 2 KB; four times as much again
// leaves room for the sanitizers' larger frames.
constexpr std::size_t TaskStackBytes = std::size_t(4) << 20;
std::atomic<bool> taskActive{false};
std::atomic<bool> taskStopFlag{false};
struct TaskCall {
    void (*task)(int);
    int argument;
} taskCall;

void taskJob(void* call) {
    const TaskCall& c = *static_cast<const TaskCall*>(call);
    c.task(c.argument);
    taskActive.store(false);
}

// Ends the running task and waits for it.
void endTask() {
    taskStopFlag.store(true);
    // A bench's search ends now; the bench looks at the flag after every start.
    engine().pool.stop();
    taskThread->wait();
}

void runPerft(int depth) {
    Move moves[movegen::MaxMoves];
    u64 counts[movegen::MaxMoves];
    Position pos = engine().game;
    int n = movegen::perftDivide(pos, depth, moves, counts, &taskStopFlag);
    // A stopped count is no count: nothing of it is printed.
    if (taskStopFlag.load()) return;
    u64 total = 0;
    char text[6];
    for (int i = 0; i < n; ++i) {
        io::say("%s: %llu\n", moveText(moves[i], text), static_cast<unsigned long long>(counts[i]));
        total += counts[i];
    }
    taskEnding();
    io::say("\nNodes searched: %llu\n", static_cast<unsigned long long>(total));
}

// Runs on the main search thread when the search has ended.
void searchFinished(search::SearchManager& manager, void* reporter) {
    if (silent.load()) return;
    UciReporter& r = *static_cast<UciReporter*>(reporter);
    r.finalReport(manager);
}

}  // namespace

i64 processorMillis() { return platform::processorMillis(); }

int parseGo(Position& pos, const char* line, search::GoRequest& go) {
    go = search::GoRequest{};
    int perftDepth = 0;
    char token[1024];
    const char* p = line;
    auto next = [&]() -> bool {
        while (*p == ' ' || *p == '\t') ++p;
        std::size_t len = 0;
        while (p[len] && p[len] != ' ' && p[len] != '\t') ++len;
        if (len == 0) return false;
        if (len >= sizeof token) nyet("NYET: token longer than %zu characters\n", sizeof token - 1);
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
        } else if (!std::strcmp(token, "movestogo")) {
            value(go.movesToGo);
        } else if (!std::strcmp(token, "nodes")) {
            if (value(n)) go.nodes = n > 1 ? n : 1;
        } else if (!std::strcmp(token, "mate")) {
            if (value(n)) go.mate = n > 1 ? n : 1;
        } else if (!std::strcmp(token, "ponder")) {
            go.ponder = true;
        } else if (!std::strcmp(token, "searchmoves")) {
            // Moves follow until a word that is no move text. Only the legal
            // ones are kept: when none is left, the root is not restricted.
            Move legal[movegen::MaxMoves];
            const int legalCount = movegen::legalMoves(pos, legal);
            for (const char* save = p; next(); save = p) {
                if (!isMoveText(token)) {
                    p = save;
                    break;
                }
                Move m = pos.moveFromText(token);
                if (std::strlen(token) == 5) {
                    const char* kinds = "nbrq";
                    const char* k = std::strchr(kinds, token[4]);
                    // A fifth letter names a promotion, or the word is no move.
                    m = k && *k ? m | Move(PromoKnight + (k - kinds)) << 12 : 0;
                }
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
            nyet("NYET: %s\n", token);
        }
    }
    return perftDepth;
}

void goCommand(const char* line) {
    Engine& e = engine();
    const int perftDepth = parseGo(e.game, line, request);
    if (!e.positionValid) return;
    if (perftDepth > 0) {
        startTask(&runPerft, perftDepth);
        return;
    }
    e.newGamePending = false;
    request.multiPV = e.multiPV;
    request.moveOverhead = e.moveOverheadMs;
    request.limitedElo = e.limitStrength ? e.elo : 0;
    request.showWdl = e.showWdl;
    silent.store(false);
    static UciReporter reporter;
    reporter.start();
    e.pool.start(e.game, request, reporter, &searchFinished, &reporter);
}

bool searching() { return taskActive.load() || engine().pool.searching(); }

void startTask(void (*task)(int), int argument) {
    taskStopFlag.store(false);
    if (!taskThread && !noTaskThread) {
        try {
            taskThread = std::make_unique<search::SearchThread>(TaskStackBytes);
        } catch (const std::bad_alloc&) {
            noTaskThread = true;
        }
    }
    if (!taskThread) {
        task(argument);
        return;
    }
    taskThread->wait();
    taskCall = {task, argument};
    taskActive.store(true);
    taskThread->run(&taskJob, &taskCall);
}

bool taskRunning() { return taskActive.load(); }

void taskEnding() { taskActive.store(false); }

const std::atomic<bool>& taskStop() { return taskStopFlag; }

void stopCommand() {
    if (taskActive.load()) {
        endTask();
        return;
    }
    if (!searching()) return;
    // The search reports within a few milliseconds; the commands after
    // "stop" are read once it has, as a front end expects.
    engine().pool.stop();
    engine().pool.wait();
}

void ponderHit() {
    if (!taskActive.load() && searching()) engine().pool.control().ponderHit(search::nowMicros());
}

void waitForSearch() {
    if (taskThread) taskThread->wait();
    engine().pool.wait();
}

void abandonSearch() {
    if (taskActive.load()) {
        endTask();
        return;
    }
    if (!searching()) return;
    silent.store(true);
    engine().pool.stop();
    engine().pool.wait();
}

}  // namespace protocol
