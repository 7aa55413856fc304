// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/session.h"

#include "protocol/io.h"
#include "protocol/options.h"
#include "protocol/position.h"

namespace protocol {

Position& Session::evaluatedGame() {
    // Called for what it leaves in the position's current record; no score is passed on.
    eval::evaluate(position, setupTables(), eval::WidestLow, eval::WidestHigh, 0);
    return position;
}

void Session::newGame() {
    threads.wait();
    newGamePending = true;
    valid = false;
    position.setStartPosition();
    evaluatedGame();
    valid = true;
    threads.newGame();
}

void Session::clearTables() { threads.newGame(); }

board::Rejection Session::setPosition(const char* text) {
    valid = false;
    // A rejection returns with valid still false, so positionValid() stays false until a later
    // set-up succeeds.
    if (board::Rejection r = setUpPosition(position, setupTables(), text)) return r;
    valid = true;
    if (newGamePending) threads.clearGains();
    return {};
}

void Session::setOption(const char* line) { applySetOption(*this, options, line); }

void Session::setChess960(bool on) {
    // Sending the value already in force must not throw away the current game.
    if (on == bool(position.chess960)) return;
    position.chess960 = on;
    newGame();
}

void Session::applyHashSize(int megabytes) {
    // On failure the message takes the size from the table itself, in KB: 1048576 bytes print as
    // 1024.
    if (!threads.resizeTable(megabytes))
        io::say("info string Hash %d MB not available, using %llu KB\n", megabytes,
                static_cast<unsigned long long>(threads.table().sizeInBytes() / 1024));
}

}  // namespace protocol
