#include "support/engine.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "board/board.h"
#include "board/tables.h"
#include "protocol/position.h"
#include "protocol/uci.h"

namespace test {

void startEngine() {
    static bool started = false;
    if (started) return;
    started = true;
    protocol::startUp();
}

void setPosition(const std::string& text) { protocol::positionCommand(text.c_str()); }

void setOccupancy(Bitboard occ) {
    board::occupied = occ;
    board::occupiedL90 = board::occupiedA8H1 = board::occupiedA1H8 = 0;
    for (int s = 0; s < 64; ++s)
        if (occ & bit(s)) {
            board::occupiedL90 |= tables::setMaskL90[s];
            board::occupiedA8H1 |= tables::setMaskA8H1[s];
            board::occupiedA1H8 |= tables::setMaskA1H8[s];
        }
}

std::string currentFen() {
    static const char letters[] = " PNKBBRQ pnkbbrq";
    std::string fen;
    for (int r = 7; r >= 0; --r) {
        int gap = 0;
        for (int f = 0; f < 8; ++f) {
            int p = board::pieceAt[r * 8 + f];
            if (!p) {
                ++gap;
                continue;
            }
            if (gap) fen += char('0' + gap);
            gap = 0;
            fen += letters[p];
        }
        if (gap) fen += char('0' + gap);
        if (r) fen += '/';
    }
    fen += board::whiteToMove ? " w " : " b ";
    const int c = board::curPly->castle;
    std::string rights;
    if (c & 1) rights += 'K';
    if (c & 2) rights += 'Q';
    if (c & 4) rights += 'k';
    if (c & 8) rights += 'q';
    fen += rights.empty() ? "-" : rights;
    fen += ' ';
    if (board::curPly->ep) {
        fen += char('a' + (board::curPly->ep & 7));
        fen += char('1' + (board::curPly->ep >> 3));
    } else {
        fen += '-';
    }
    fen += ' ' + std::to_string(board::curPly->rule50) + " 1";
    return fen;
}

RunResult runEngine(const std::string& input, const std::vector<std::string>& args) {
    char inName[] = "/tmp/troskav-test-in-XXXXXX";
    int inFd = mkstemp(inName);
    if (inFd < 0) return {};
    if (write(inFd, input.data(), input.size()) != ssize_t(input.size())) return {};
    lseek(inFd, 0, SEEK_SET);
    int out[2];
    if (pipe(out) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(inFd, 0);
        dup2(out[1], 1);
        close(out[0]);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(TROSKAV_BINARY));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(TROSKAV_BINARY, argv.data());
        _exit(127);
    }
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
