// SPDX-License-Identifier: GPL-3.0-or-later
// The session: one conversation with a front end. It owns the game
// position, the settings of the options, the search threads with their
// shared table, the reporter of the running search, the task thread of
// "go perft" and "bench", and the line reader of standard input; the
// commands act on it through its members. The program makes one (main.cpp);
// tests and tools may make sessions of their own.
#pragma once

#include <atomic>
#include <memory>

#include "board/board.h"
#include "eval/evaluate.h"
#include "protocol/io.h"
#include "protocol/report.h"
#include "search/settings.h"
#include "search/threads.h"

namespace protocol {

class Session {
public:
    // "go perft N" and "bench" are tasks: `task(session, argument)` runs on
    // a thread of its own, so that the command loop serves "stop", "isready"
    // and "quit" meanwhile, as during a search.
    using Task = void (*)(Session& session, int argument);

    // ---- The commands --------------------------------------------------------

    // The "position" command; `text` is the line after "position ". On a
    // rejection the game is unusable until the next position command.
    board::Rejection setPosition(const char* text);
    // The go command: reads the line (go.h) and runs what it asks for on the
    // game position, a perft as a task or a search that is started and
    // reports by itself when it ends. Nothing runs while the last position
    // command was rejected.
    board::Rejection go(const char* line);
    // "stop": the running search ends now and reports before this returns (a
    // task ends before it returns).
    void stop();
    // "ponderhit": the clock limits of the go line start to count now.
    void ponderHit();
    // The "setoption" command (options.h): it writes the settings the next
    // search starts with, or acts at once on the threads, tables or game.
    void setOption(const char* line);
    // Start-up and "ucinewgame": the initial position, and every table and
    // worker state a new game forgets.
    void newGame();
    // The "Clear Hash" button: every table and history a new game clears,
    // the position kept.
    void clearTables();
    // Ends a running search without its report, or a running task ("quit").
    void abandon();
    // A command that needs the search ended ends it first ("stop"), then
    // waits for its report.
    void endSearch();
    // Blocks until the running search (if any) has reported and the running
    // task (if any) has ended.
    void waitForSearch();
    // True while a search or a task runs.
    bool searching() const;
    // The end of input: nobody is left to send "stop", so a search without
    // limits (or a ponder) ends now; one with limits runs to them and
    // reports, and a task runs to its end. Returns once they have ended.
    void finishAtEndOfInput();
    // "isready": blocks until the tables are ready for a search (a new table
    // made resident first). A running task (a bench) has the tables to
    // itself: then it returns at once.
    void waitForTables();
    // The Threads option: sets the number of search threads and returns how
    // many could be had (at least one).
    int setThreads(int count) { return threads.resize(count); }

    // ---- Tasks -----------------------------------------------------------------

    // Runs `task(*this, argument)` on the task thread (at once where no such
    // thread can be had, as in the browser build without threads). "stop"
    // and "quit" end it early, without its total.
    void startTask(Task task, int argument);
    bool taskRunning() const { return tasks.active.load(); }
    // A task calls this just before its last line, which a front end may
    // answer at once: from then on the task counts as ended, and the command
    // loop waits only for that line before it serves the next command.
    void taskEnding() { tasks.active.store(false); }
    // Set once the running task is asked to end; a task looks at it often.
    const std::atomic<bool>& taskStop() const { return tasks.stop; }

    // ---- What the options and commands act on ----------------------------------

    const Position& game() const { return position; }
    // The game with a full evaluation (the widest window, no move) in its
    // current record, attack facts included: what "d" and "eval" show.
    Position& evaluatedGame();
    // The settings the next search starts with.
    const search::Settings& settings() const { return options; }
    // Set when the last "position" command completed; "go" needs it.
    bool positionValid() const { return valid; }
    // Standard or Chess960 castling (UCI_Chess960); a change starts a new
    // game, as a front end does after the option.
    void setChess960(bool on);
    // (Re)allocates the transposition table for `megabytes` MiB (the Hash
    // setting when not given); says so in an "info string" line when it
    // could not have all of it.
    void applyHashSize() { applyHashSize(options.hashMegabytes); }
    void applyHashSize(int megabytes);
    // The search threads and their table, for a command that searches on
    // them with settings and a position of its own (the bench) and for tests.
    search::ThreadPool& pool() { return threads; }
    // The evaluation tables that position set-up uses: the main worker's.
    eval::EvalTables& setupTables() { return threads.setupTables(); }
    // Standard input of the command loop.
    io::LineReader& input() { return reader; }
    // When false, a rejection throws Rejected and "quit" throws
    // QuitRequested (uci.h) instead of ending the process (for in-process
    // harnesses such as the fuzzer).
    bool exitsOnRejection() const { return exitOnRejection; }
    void keepRunningOnRejection() { exitOnRejection = false; }

private:
    // What the session keeps of the task thread and the running task.
    struct TaskState {
        // Made when the first task starts; none when it cannot be had (then
        // a task runs at once).
        std::unique_ptr<search::SearchThread> thread;
        bool unavailable = false;
        // Set while a task runs, until just before its last line.
        std::atomic<bool> active{false};
        // Set once the running task is asked to end.
        std::atomic<bool> stop{false};
        Task task = nullptr;
        int argument = 0;
    };
    static void taskJob(void* session);
    // Ends the running task and waits for it.
    void endTask();

    // The position the commands set up and the searches start from.
    Position position;
    // The options' values; every search gets a copy when it starts.
    search::Settings options;
    search::ThreadPool threads;
    bool valid = false;
    // Set by a new game; every "position" command then clears the gain
    // tables until the next "go" clears the flag.
    bool newGamePending = false;
    bool exitOnRejection = true;
    UciReporter reporter;
    TaskState tasks;
    io::LineReader reader;
};

}  // namespace protocol
