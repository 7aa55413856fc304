// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the tests: in-process engine set-up and runs of the real
// binary as a child process.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/types.h"
#include "driver/uci_process.h"
#include "eval/evaluate.h"
#include "protocol/session.h"

namespace test {

// A position of a test's own, set up as the position command sets up the
// engine's game (the set-up position fully evaluated with the game's own
// evaluation tables, then the moves made).
class Game {
public:
    Game();
    Position pos;
    eval::EvalTables& tables() { return *evalTables; }
    // "startpos ..." or "fen ..."; a rejection fails the test.
    void set(const std::string& text);
    std::string fen() const;
    // Writes `occ` into the plain and rotated occupancies.
    void setOccupancy(Bitboard occ);

private:
    std::unique_ptr<eval::EvalTables> evalTables;
};

// FEN of a position (placement, side, castling, en passant, clocks; the move
// number is always 1).
std::string fenOf(const Position& pos);
// The colour mirror of a FEN: ranks flipped, colours and side to move
// swapped, castling rights and en-passant square mirrored; the clocks stay.
std::string mirrorFen(const std::string& fen);

// Makes an engine of a test's own what start-up makes the command loop's:
// its transposition table at its size and a new game set up (once per
// engine).
void startEngine(protocol::Session& engine);
// The engine's "position" command with `text`.
void setPosition(protocol::Session& engine, const std::string& text);

// Pseudo-random legal moves played on a game: one fixed seed, so a test's
// games are the same on every run.
class RandomPlay {
public:
    explicit RandomPlay(Game& game) : game_(game) {}
    // The next pseudo-random number.
    u32 next();
    // Plays one of the position's legal moves, drawn with next(); false (and
    // no move made) when there is none.
    bool move();

private:
    Game& game_;
    u64 seed_ = 0x9e3779b97f4a7c15ULL;
};

// Positions of pseudo-random games (RandomPlay) from five varied starts:
// gamesPerStart games of up to pliesPerGame plies each, every position as a
// FEN, played on `game`. Leaves the last one set up.
std::vector<std::string> playoutPositions(Game& game, int gamesPerStart, int pliesPerGame);

// Chess960 rules for a position while in scope (as UCI_Chess960 sets them);
// standard rules again after it.
struct Chess960Rules {
    explicit Chess960Rules(Position& p) : pos(p) { pos.chess960 = true; }
    ~Chess960Rules() { pos.chess960 = false; }
    Chess960Rules(const Chess960Rules&) = delete;
    Chess960Rules& operator=(const Chess960Rules&) = delete;
    Position& pos;
};

struct RunResult {
    std::string output;
    int status = -1;  // exit status, or -1 when killed by a signal
};
// Runs the engine binary with `input` on standard input and returns what it
// printed and how it ended.
RunResult runEngine(const std::string& input, const std::vector<std::string>& args = {});

// Lines of a text.
std::vector<std::string> lines(const std::string& text);

}  // namespace test

namespace test {

// The engine binary as a child process with pipes, driven line by line as a
// front end drives it (through the driver the match tool uses as well).
class EngineProcess {
public:
    explicit EngineProcess(const std::vector<std::string>& args = {});
    // Closes the engine's input and gives it two seconds to end.
    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    void send(const std::string& line) { process_.send(line); }
    // Writes bytes as they are (no newline added).
    void sendRaw(const std::string& bytes) { process_.sendRaw(bytes); }
    // Next line of output (a carriage return before its newline dropped), or
    // "<timeout>" / "<eof>".
    std::string readLine(int timeoutMs);
    // Reads lines until one starts with `prefix`; returns it (or "<timeout>"
    // / "<eof>"). Every line read is appended to `seen` when given.
    std::string waitFor(const std::string& prefix, int timeoutMs, std::vector<std::string>* seen = nullptr);
    // Sends "isready" and waits for "readyok", as a front end does before
    // it starts a clock: the bound is for a cold start on a busy machine.
    bool ready(int timeoutMs = 30000);
    // The engine's peak resident memory so far in KiB (its own high-water
    // mark, which leaves out the test program it was forked from).
    long peakKilobytes() const;
    void closeInput() { process_.closeInput(); }
    // The process's id, while it runs (-1 after wait()).
    int pid() const { return process_.pid(); }
    // Exit status after the process ended (waits up to timeoutMs; -1 when
    // killed by a signal or still running, then it is killed).
    int wait(int timeoutMs);

private:
    driver::UciProcess process_;
};

// During a search: sends `count` "isready" lines and "stop" in one write,
// then reads up to "bestmove". Returns the "readyok" answers read before it;
// `last` gets the line that ended the reading ("<timeout>" or "<eof>" when
// no bestmove came).
int isreadyBurstThenStop(EngineProcess& engine, int count, std::string& last);

// Sends "go infinite" and reads up to the search's "info depth `depth`"
// line, so that what the test sends next meets a running search; returns
// that line ("<timeout>" or "<eof>" when it did not come).
std::string searchInfinite(EngineProcess& engine, int depth, int timeoutMs);
// Reads up to the "bestmove" line of the search the engine runs and returns
// it; the test fails when none comes within `timeoutMs`. Every line read is
// appended to `seen` when given.
std::string expectBestMove(EngineProcess& engine, int timeoutMs, std::vector<std::string>* seen = nullptr);
// One search: sets up `position` ("startpos ..." or "fen ..."), sends `go`
// and reads up to its "bestmove" as expectBestMove does.
std::string searchBestMove(EngineProcess& engine, const std::string& position, const std::string& go, int timeoutMs,
                           std::vector<std::string>* seen = nullptr);

}  // namespace test
