// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes, split into lines, to the engine's parsers only: the
// position command (FEN fields and move lists), the go line and the
// setoption line. Nothing searches and no table is allocated, so each input
// costs microseconds. A line that begins with none of those words is read as
// a FEN. Rejections ("NYET") come back as values (from a go line, as an
// exception); a crash, a sanitizer report or a broken check below is a fault
// of the engine.
//
// After every position that was accepted, two consistency checks run on it:
// the key and the material word derived from scratch match the ones the
// moves left, and the moves counted without making them (as the perft's last
// ply does) are as many as the legal moves found by making them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/board.h"
#include "fuzz/harness.h"
#include "movegen/movegen.h"
#include "movegen/perft.h"
#include "protocol/go.h"
#include "protocol/options.h"
#include "protocol/position.h"
#include "protocol/session.h"
#include "protocol/uci.h"

namespace {

void fault(const char* what, const std::string& line) {
    std::fprintf(stderr, "fault: %s after \"%s\"\n", what, line.c_str());
    std::abort();
}

// The position the inputs set up, and the evaluation tables of its set-up:
// the harness's own.
Position& pos = *new Position;
eval::EvalTables& tables = *new eval::EvalTables;

// Sets up `text` as the position command does; false after a rejection,
// which may leave a half-read position: the engine would have ended there,
// so the next line starts from a sound one.
bool setUp(const std::string& text) {
    if (!protocol::setUpPosition(pos, tables, text.c_str())) return true;
    protocol::setUpPosition(pos, tables, "startpos");
    return false;
}

void checkPositionState(const std::string& line) {
    const u64 key = pos.curPly->key;
    const u32 material = pos.curPly->material;
    pos.checkPosition();  // derives both from the placement again
    if (pos.curPly->key != key) fault("key differs from the one derived from scratch", line);
    if ((pos.curPly->material & 0x7fffffffu) != (material & 0x7fffffffu))
        fault("material word differs from the one derived from scratch", line);
    Move moves[movegen::MaxMoves];
    const int made = movegen::legalMoves(pos, moves);
    if (u64(made) != movegen::perft(pos, 1)) fault("legal moves counted without making them differ", line);
}

void parseLine(const std::string& line) {
    if (line.rfind("setoption", 0) == 0) {
        const protocol::OptionSetting s = protocol::readSetOption(line.c_str());
        if (!s.row || !s.usable) return;
        if (s.row->type == protocol::OptionType::Spin && (s.number < s.row->min || s.number > s.row->max))
            fault("spin value out of range", line);
        if (s.row->type == protocol::OptionType::Check && s.number != 0 && s.number != 1)
            fault("check value neither true nor false", line);
        return;
    }
    if (line.rfind("go", 0) == 0) {
        search::GoRequest request;
        int perftDepth = 0;
        protocol::parseGo(pos, line.c_str(), request, perftDepth);
        return;
    }
    const bool accepted =
        line.rfind("position", 0) == 0 ? setUp(line.size() > 8 ? line.c_str() + 9 : "") : setUp("fen " + line);
    if (accepted) checkPositionState(line);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    setUp("startpos");
    for (const std::string& line : fuzz::linesOf(data, size)) {
        try {
            parseLine(line);
        } catch (const protocol::Rejected&) {
            // A go line the engine would have rejected.
        }
    }
    return 0;
}
