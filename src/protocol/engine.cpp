// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/engine.h"

#include "protocol/io.h"
#include "protocol/position.h"

namespace protocol {

void Engine::evaluatePosition() { eval::evaluate(game, setupTables(), eval::WidestLow, eval::WidestHigh, 0); }

void Engine::newGame() {
    // Position set-up evaluates with the main worker's tables, so a running search has to finish
    // before this code uses them.
    pool.wait();
    newGamePending = true;
    positionValid = false;
    game.setStartPosition();
    evaluatePosition();
    positionValid = true;
    pool.newGame();
}

void Engine::clearTables() { pool.newGame(); }

board::Rejection Engine::setPosition(const char* text) {
    positionValid = false;
    if (board::Rejection r = setUpPosition(game, setupTables(), text)) return r;
    positionValid = true;
    // Reached only once set-up has succeeded: a rejected line returns above and skips this clear.
    if (newGamePending) pool.clearGains();
    return {};
}

void Engine::applyHashSize() { applyHashSize(settings.hashMegabytes); }

void Engine::applyHashSize(int megabytes) {
    // A false result can still leave a smaller table, so the message gives the size read back from
    // the pool.
    if (!pool.resizeTable(megabytes))
        io::say("info string Hash %d MB not available, using %llu KB\n", megabytes,
                static_cast<unsigned long long>(pool.table().sizeInBytes() / 1024));
}

}  // namespace protocol
