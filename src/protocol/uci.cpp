#include "protocol/uci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "board/board.h"
#include "board/fen.h"
#include "board/tables.h"
#include "eval/kpk.h"
#include "eval/material.h"
#include "board/pst.h"
#include "movegen/movegen.h"
#include "protocol/options.h"
#include "protocol/bench.h"
#include "protocol/engine.h"
#include "protocol/evalbench.h"
#include "protocol/go.h"
#include "protocol/io.h"
#include "protocol/position.h"
#include "search/syzygy.h"

namespace protocol {

namespace {

char lineBuffer[io::MaxLineLength + 1];

constexpr int MaxThreads = 512;

// Reads a spin value: false when the text is no number; else clamps it to
// min..max.
bool spinValue(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text) return false;
    out = n < min ? min : n > max ? max : n;
    return true;
}

bool nameIs(const char* name, std::size_t length, const char* wanted) {
    return length == std::strlen(wanted) && strncasecmp(name, wanted, length) == 0;
}

// The tablebase options; true when the line set one of them. The name is
// compared whole and without regard to case; the value is everything after
// "value " (a path may hold spaces), and SyzygyPath without a value unloads
// the tables.
bool setTablebaseOption(const char* line) {
    if (!search::syzygy::BuiltIn) return false;
    const char* name = std::strstr(line, "name ");
    if (!name) return false;
    name += 5;
    while (*name == ' ') ++name;
    const char* value = std::strstr(name, " value");
    const char* nameEnd = value ? value : name + std::strlen(name);
    while (nameEnd > name && nameEnd[-1] == ' ') --nameEnd;
    const std::size_t length = std::size_t(nameEnd - name);
    auto is = [&](const char* option) { return length == std::strlen(option) && !strncasecmp(name, option, length); };
    const char* text = "";
    if (value && (value[6] == ' ' || value[6] == 0)) text = value[6] ? value + 7 : value + 6;
    search::SearchControl& c = engine().pool.control();
    auto number = [&](int lo, int hi, int& out) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && n >= lo && n <= hi) out = int(n);
    };
    if (is("SyzygyPath")) {
        const search::syzygy::InitResult r = search::syzygy::init(text);
        io::say("info string %s\n", r.message.c_str());
    } else if (is("SyzygyProbeDepth")) {
        number(1, 100, c.tbProbeDepth);
    } else if (is("SyzygyProbeLimit")) {
        number(0, 7, c.tbProbeLimit);
    } else if (is("Syzygy50MoveRule")) {
        if (!strcasecmp(text, "true")) c.tbRule50 = true;
        if (!strcasecmp(text, "false")) c.tbRule50 = false;
    } else {
        return false;
    }
    return true;
}

void setOption(const char* line) {
    if (setTablebaseOption(line)) return;
    const char* name = std::strstr(line, "name ");
    if (!name) return;
    name += 5;
    const char* value = std::strstr(name, " value ");
    // The name runs up to " value " (or the end of the line, for a button).
    std::size_t nameLength = value ? std::size_t(value - name) : std::strlen(name);
    while (nameLength > 0 && name[nameLength - 1] == ' ') --nameLength;
    const char* valueText = value ? value + 7 : nullptr;
    Engine& e = engine();
    long n = 0;
    // Hash keeps its old rule: the first four characters name it, and a
    // value outside 4..2048 is ignored.
    if (nameLength >= 4 && std::strncmp(name, "Hash", 4) == 0) {
        const int megabytes = hashOptionValue(line);
        if (megabytes < 0) return;
        e.hashMegabytes = megabytes;
        e.applyHashSize();
    } else if (nameIs(name, nameLength, "Threads")) {
        if (!valueText || !spinValue(valueText, 1, MaxThreads, n)) return;
        const int made = e.pool.resize(int(n));
        if (made < n) io::say("info string only %d of %ld threads could be started\n", made, n);
    } else if (nameIs(name, nameLength, "MultiPV")) {
        if (valueText && spinValue(valueText, 1, 256, n)) e.multiPV = int(n);
    } else if (nameIs(name, nameLength, "Move Overhead")) {
        if (valueText && spinValue(valueText, 0, 5000, n)) e.moveOverheadMs = int(n);
    } else if (nameIs(name, nameLength, "Ponder")) {
        if (valueText) e.ponder = strncasecmp(valueText, "true", 4) == 0;
    } else if (nameIs(name, nameLength, "Clear Hash")) {
        e.clearTables();
    } else if (nameIs(name, nameLength, "UCI_Chess960")) {
        if (!valueText) return;
        const bool on = strncasecmp(valueText, "true", 4) == 0;
        if (!on && strncasecmp(valueText, "false", 5) != 0) return;
        // Castling is read, generated and written differently under the other
        // rules: start the game afresh, as a front end does after the option.
        if (on != bool(e.game.chess960)) {
            e.game.chess960 = on;
            e.newGame();
        }
    } else {
        io::say("info string unknown option %.*s\n", int(nameLength), name);
    }
}

void identify() {
    io::say("id name %s\n", EngineName);
    io::say("id author Bruvenka\n");
    io::say("id version 0.080v\n");
    io::say("id protocol UCI\n");
    io::say("option name Hash type spin default 64 min 4 max 2048\n");
    io::say("option name Threads type spin default 1 min 1 max %d\n", MaxThreads);
    io::say("option name MultiPV type spin default 1 min 1 max 256\n");
    io::say("option name Ponder type check default false\n");
    io::say("option name Move Overhead type spin default 10 min 0 max 5000\n");
    io::say("option name Clear Hash type button\n");
    io::say("option name UCI_Chess960 type check default false\n");
    if (search::syzygy::BuiltIn) {
        io::say("option name SyzygyPath type string default <empty>\n");
        io::say("option name SyzygyProbeDepth type spin default 1 min 1 max 100\n");
        io::say("option name Syzygy50MoveRule type check default true\n");
        io::say("option name SyzygyProbeLimit type spin default 7 min 0 max 7\n");
    }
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

void initTables() {
    static bool built = false;
    if (built) return;
    built = true;
    tables::randomState = 1;
    movegen::initCaptureScore();
    tables::initTables();
    board::buildPst();
    eval::buildKpkTables();
}

void initEngine() {
    initTables();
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
        // front end starts its clock only after this answer.
        engine().pool.waitForTables();
        io::say("readyok\n");
    }
    if (!std::strcmp(line, "ucinewgame")) {
        endSearch();
        engine().newGame();
    }
    if (!std::strncmp(line, "setoption", 9)) {
        endSearch();
        setOption(line);
    }
    if (!std::strcmp(line, "ponderhit")) ponderHit();
    if (searching()) return;
    // A search that has just ended may still be writing its report.
    waitForSearch();
    if (!std::strncmp(line, "go", 2)) goCommand(line);
    if (!std::strncmp(line, "position", 8)) engine().setPosition(line[8] ? line + 9 : line + 8);
    if (!std::strcmp(line, "uci")) identify();
    if (!std::strcmp(line, "d")) showPosition();
    if (!std::strcmp(line, "eval")) {
        engine().evaluatePosition();
        const Position& pos = engine().game;
        const int score = pos.curPly->eval;
        io::say("info string eval %d\n", pos.whiteToMove ? score : -score);
    }
    if (!std::strcmp(line, "bench") || !std::strncmp(line, "bench ", 6)) runBench(line[5] ? std::atoi(line + 6) : 0);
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
                if (searching()) {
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
