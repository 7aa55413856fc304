// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/engine.h"

#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "board/board.h"
#include "board/makemove.h"
#include "board/tables.h"
#include "movegen/perft.h"
#include "protocol/position.h"
#include "protocol/session.h"
#include "protocol/uci.h"

namespace test {

Game::Game() : evalTables(std::make_unique<eval::EvalTables>()) {}

// A rejected text is recorded as a non-fatal failure, so the calling test carries on after it.
void Game::set(const std::string& text) {
    const board::Rejection r = protocol::setUpPosition(pos, tables(), text.c_str());
    if (r) ADD_FAILURE() << "position " << text << ": " << r.text;
}

// Replaces only the occupancy boards; the pieces stay as they were. The three rotated boards are
// rebuilt from zero through the mask tables, so that all four describe the same set of squares.
void Game::setOccupancy(Bitboard occ) {
    pos.occupied = occ;
    pos.occupiedL90 = pos.occupiedA8H1 = pos.occupiedA1H8 = 0;
    for (int s = 0; s < 64; ++s)
        if (occ & bit(s)) {
            pos.occupiedL90 |= tables::setMaskL90[s];
            pos.occupiedA8H1 |= tables::setMaskA8H1[s];
            pos.occupiedA1H8 |= tables::setMaskA1H8[s];
        }
}

// A non-zero table size means an earlier call has done the work, so each test may call this first.
// That early return also skips newGame, so a test that needs a fresh game asks for one itself.
void startEngine(protocol::Session& engine) {
    if (engine.pool().table().sizeInBytes() != 0) return;
    engine.applyHashSize();
    engine.newGame();
    // Tests that search on a worker directly wait, as "isready" does, for
    // the table that start-up makes resident in the background.
    engine.pool().waitForTables();
}

void setPosition(protocol::Session& engine, const std::string& text) {
    const board::Rejection r = engine.setPosition(text.c_str());
    if (r) ADD_FAILURE() << "position " << text << ": " << r.text;
}

std::string Game::fen() const { return fenOf(pos); }

// Cuts the last field, the move number, and puts 1 in its place: "... 3 27" becomes "... 3 1".
// Positions that differ only in that number give equal text.
std::string fenOf(const Position& pos) {
    char text[100];
    pos.writeFen(text);
    std::string fen = text;
    return fen.substr(0, fen.rfind(' ')) + " 1";
}

// A linear congruential step that wraps modulo 2^64. The low bits of such a generator repeat
// quickly, so only the upper 31 are returned.
u32 RandomPlay::next() {
    seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return u32(seed_ >> 33);
}

// Returns false with the position unchanged when there is no legal move, that is at mate or
// stalemate.
bool RandomPlay::move() {
    Move moves[movegen::MaxMoves];
    const int n = movegen::legalMoves(game_.pos, moves);
    if (n == 0) return false;
    game_.pos.makeMove(moves[next() % u32(n)]);
    return true;
}

// Plays gamesPerStart random games from each start and collects the position after every move, not
// the start itself. Two games of 10 plies give at most 5 x 2 x 10 = 100 texts, fewer when a game
// ends early.
std::vector<std::string> playoutPositions(Game& game, int gamesPerStart, int pliesPerGame) {
    Position& pos = game.pos;
    static const char* starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    };
    std::vector<std::string> fens;
    // One generator serves all the games, so a later game from the same start continues the number
    // sequence instead of repeating the first.
    RandomPlay play(game);
    for (const char* start : starts)
        for (int g = 0; g < gamesPerStart; ++g) {
            game.set(std::string("fen ") + start);
            for (int ply = 0; ply < pliesPerGame; ++ply) {
                if (!play.move()) break;
                // The next move is generated from this position, so its attack facts must be
                // renewed after the move just made.
                pos.computeAttackFacts();
                fens.push_back(game.fen());
            }
        }
    return fens;
}

namespace {

std::vector<std::string> engineCommand(const std::vector<std::string>& args) {
    std::vector<std::string> argv{TROSKAV_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

}  // namespace

RunResult runEngine(const std::string& input, const std::vector<std::string>& args) {
    // The input from a file: a long script cannot fill a pipe while the
    // engine's output fills the other.
    char inName[] = "/tmp/troskav-test-in-XXXXXX";
    // mkstemp writes the final name into the array, which is why it is not a const string.
    const int inFd = mkstemp(inName);
    if (inFd < 0) return {};
    // The open descriptor keeps the file alive without its name, so nothing is left in /tmp on any
    // later return.
    unlink(inName);
    const bool written = write(inFd, input.data(), input.size()) == ssize_t(input.size());
    // Writing left the offset at the end, where the engine would read end of file at once.
    lseek(inFd, 0, SEEK_SET);
    driver::UciProcess engine;
    const bool started = written && engine.start(engineCommand(args), inFd);
    close(inFd);
    if (!started) return {};
    RunResult result;
    // Output is drained before the wait; an engine blocked on a full pipe would never exit.
    engine.readToEnd(result.output);
    result.status = engine.wait(driver::Clock::time_point::max());
    return result;
}

// Gives the same position with colours exchanged: ranks in reverse order, the case of each piece
// letter swapped, the other side to move.
std::string mirrorFen(const std::string& fen) {
    std::istringstream in(fen);
    std::string placement, side, castle, ep, rest;
    in >> placement >> side >> castle >> ep;
    // The rest keeps its leading space, as in " 0 1", so it can be appended as it is.
    std::getline(in, rest);
    std::vector<std::string> ranks;
    std::stringstream rs(placement);
    for (std::string r; std::getline(rs, r, '/');) ranks.push_back(r);
    std::string out;
    for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) {
        if (!out.empty()) out += '/';
        for (char c : *it) out += std::isupper(c) ? char(std::tolower(c)) : char(std::toupper(c));
    }
    out += side == "w" ? " b " : " w ";
    std::string rights;
    // Looking the rights up in this order yields them in the usual KQkq order once their case is
    // swapped: "Kq" becomes "Qk".
    for (char c : std::string("kqKQ"))
        if (castle.find(c) != std::string::npos)
            rights += std::isupper(c) ? char(std::tolower(c)) : char(std::toupper(c));
    out += rights.empty() ? "-" : rights;
    out += ' ';
    // The file stays and the rank is mirrored: e3 becomes e6, and e6 becomes e3.
    if (ep == "-") out += ep;
    else out += std::string{ep[0], ep[1] == '3' ? '6' : '3'};
    return out + rest;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

EngineProcess::EngineProcess(const std::vector<std::string>& args) { process_.start(engineCommand(args)); }

// Input is closed first so that the engine sees its end; the wait is then limited to two seconds.
EngineProcess::~EngineProcess() {
    closeInput();
    wait(2000);
}

std::string EngineProcess::readLine(int timeoutMs) {
    std::string line;
    switch (process_.readLine(line, driver::Clock::now() + std::chrono::milliseconds(timeoutMs))) {
        case driver::Read::Line: return line;
        case driver::Read::Timeout: return "<timeout>";
        case driver::Read::Closed: break;
    }
    return "<eof>";
}

// The deadline covers the whole call, however many lines arrive. The matching line is also added
// to seen, but the "<timeout>" and "<eof>" markers are not.
std::string EngineProcess::waitFor(const std::string& prefix, int timeoutMs, std::vector<std::string>* seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        std::string line = readLine(left > 0 ? int(left) : 0);
        if (line == "<timeout>" || line == "<eof>") return line;
        if (seen) seen->push_back(line);
        if (line.rfind(prefix, 0) == 0) return line;
    }
}

// Reads the peak resident size from Linux's /proc; stol skips the padding and stops before the
// unit. The result is 0 if the file or the entry is absent.
long EngineProcess::peakKilobytes() const {
    std::ifstream status("/proc/" + std::to_string(pid()) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

bool EngineProcess::ready(int timeoutMs) {
    send("isready");
    return waitFor("readyok", timeoutMs) == "readyok";
}

int EngineProcess::wait(int timeoutMs) {
    return process_.wait(driver::Clock::now() + std::chrono::milliseconds(timeoutMs));
}

// Needs a search in progress, since the count ends at its bestmove. The 5000 ms apply to each
// line, and last tells the caller whether a bestmove or a marker ended the loop.
int isreadyBurstThenStop(EngineProcess& engine, int count, std::string& last) {
    std::string burst;
    for (int i = 0; i < count; ++i) burst += "isready\n";
    engine.send(burst + "stop");
    int answers = 0;
    while ((last = engine.readLine(5000)).rfind("bestmove", 0) != 0 && last != "<timeout>" && last != "<eof>")
        answers += last == "readyok";
    return answers;
}

// The search is still running on return, so the caller has to stop it.
std::string searchInfinite(EngineProcess& engine, int depth, int timeoutMs) {
    engine.send("go infinite");
    return engine.waitFor("info depth " + std::to_string(depth), timeoutMs);
}

std::string expectBestMove(EngineProcess& engine, int timeoutMs, std::vector<std::string>* seen) {
    const std::string line = engine.waitFor("bestmove ", timeoutMs, seen);
    EXPECT_EQ(line.rfind("bestmove ", 0), 0u) << "no bestmove within " << timeoutMs << " ms: " << line;
    return line;
}

std::string searchBestMove(EngineProcess& engine, const std::string& position, const std::string& go, int timeoutMs,
                           std::vector<std::string>* seen) {
    engine.send("position " + position);
    engine.send(go);
    const std::string line = engine.waitFor("bestmove ", timeoutMs, seen);
    EXPECT_EQ(line.rfind("bestmove ", 0), 0u) << go << " gave " << line;
    return line;
}

}  // namespace test
