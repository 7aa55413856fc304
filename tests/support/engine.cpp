// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/engine.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "board/board.h"
#include "board/tables.h"
#include "movegen/perft.h"
#include "protocol/engine.h"
#include "protocol/position.h"
#include "protocol/uci.h"

namespace test {

Game::Game() : evalTables(std::make_unique<eval::EvalTables>()) {}

void Game::set(const std::string& text) {
    const board::Rejection r = protocol::setUpPosition(pos, tables(), text.c_str());
    if (r) ADD_FAILURE() << "position " << text << ": " << r.text;
}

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

void startEngine(protocol::Engine& engine) {
    if (engine.pool.table().sizeInBytes() != 0) return;
    engine.applyHashSize();
    engine.newGame();
    // Tests that search on a worker directly wait, as "isready" does, for
    // the table that start-up makes resident in the background.
    engine.pool.waitForTables();
}

void setPosition(protocol::Engine& engine, const std::string& text) {
    const board::Rejection r = engine.setPosition(text.c_str());
    if (r) ADD_FAILURE() << "position " << text << ": " << r.text;
}

std::string Game::fen() const { return fenOf(pos); }

std::string fenOf(const Position& pos) {
    char text[100];
    pos.writeFen(text);
    std::string fen = text;
    return fen.substr(0, fen.rfind(' ')) + " 1";
}

u32 RandomPlay::next() {
    seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return u32(seed_ >> 33);
}

bool RandomPlay::move() {
    Move moves[movegen::MaxMoves];
    const int n = movegen::legalMoves(game_.pos, moves);
    if (n == 0) return false;
    game_.pos.makeMove(moves[next() % u32(n)]);
    return true;
}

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
    RandomPlay play(game);
    for (const char* start : starts)
        for (int g = 0; g < gamesPerStart; ++g) {
            game.set(std::string("fen ") + start);
            for (int ply = 0; ply < pliesPerGame; ++ply) {
                if (!play.move()) break;
                pos.computeAttackFacts();
                fens.push_back(game.fen());
            }
        }
    return fens;
}

namespace {

// Starts the engine with `input` as standard input and `output` as standard
// output; the child closes the parent's ends `closeA` and `closeB`.
pid_t spawnEngine(const std::vector<std::string>& args, int input, int output, int closeA, int closeB = -1) {
    pid_t pid = fork();
    if (pid == 0) {
        dup2(input, 0);
        dup2(output, 1);
        close(closeA);
        if (closeB >= 0) close(closeB);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(TROSKAV_BINARY));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TROSKAV_BINARY, argv.data());
        _exit(127);
    }
    return pid;
}

}  // namespace

RunResult runEngine(const std::string& input, const std::vector<std::string>& args) {
    char inName[] = "/tmp/troskav-test-in-XXXXXX";
    int inFd = mkstemp(inName);
    if (inFd < 0) return {};
    if (write(inFd, input.data(), input.size()) != ssize_t(input.size())) return {};
    lseek(inFd, 0, SEEK_SET);
    int out[2];
    if (pipe(out) != 0) return {};
    pid_t pid = spawnEngine(args, inFd, out[1], out[0]);
    close(out[1]);
    close(inFd);
    unlink(inName);
    RunResult result;
    char buf[65536];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) result.output.append(buf, std::size_t(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

}  // namespace test

#include <poll.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>

namespace test {

EngineProcess::EngineProcess(const std::vector<std::string>& args) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    pid_ = spawnEngine(args, toChild[0], fromChild[1], fromChild[0], toChild[1]);
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    signal(SIGPIPE, SIG_IGN);
}

EngineProcess::~EngineProcess() {
    closeInput();
    if (pid_ > 0) wait(2000);
    if (out_ >= 0) close(out_);
}

void EngineProcess::send(const std::string& line) { sendRaw(line + "\n"); }

void EngineProcess::sendRaw(const std::string& bytes) {
    std::size_t done = 0;
    while (in_ >= 0 && done < bytes.size()) {
        ssize_t n = write(in_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += std::size_t(n);
    }
}

std::string EngineProcess::readLine(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return line;
        }
        if (eof_) return "<eof>";
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return "<timeout>";
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0) continue;
        char buf[65536];
        ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) eof_ = true;
        else buffer_.append(buf, std::size_t(n));
    }
}

std::string EngineProcess::waitFor(const std::string& prefix, int timeoutMs, std::vector<std::string>* seen) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        std::string line = readLine(left > 0 ? int(left) : 0);
        if (line == "<timeout>" || line == "<eof>") return line;
        if (seen) seen->push_back(line);
        if (line.rfind(prefix, 0) == 0) return line;
    }
}

long EngineProcess::peakKilobytes() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

bool EngineProcess::ready(int timeoutMs) {
    send("isready");
    return waitFor("readyok", timeoutMs) == "readyok";
}

void EngineProcess::closeInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
}

int EngineProcess::wait(int timeoutMs) {
    if (pid_ <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            pid_ = -1;
            return -1;
        }
        usleep(2000);
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int isreadyBurstThenStop(EngineProcess& engine, int count, std::string& last) {
    std::string burst;
    for (int i = 0; i < count; ++i) burst += "isready\n";
    engine.send(burst + "stop");
    int answers = 0;
    while ((last = engine.readLine(5000)).rfind("bestmove", 0) != 0 && last != "<timeout>" && last != "<eof>")
        answers += last == "readyok";
    return answers;
}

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
