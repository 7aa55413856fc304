// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/engine.h"

#include "protocol/io.h"
#include "protocol/position.h"

namespace protocol {

Engine& engine() {
    // Never destroyed: the process may end from any thread (a rejection, a
    // forked child of a tool), and nothing must then wait for the search
    // threads.
    static Engine* const instance = new Engine;
    return *instance;
}

Engine::Engine() {
    search::SearchControl& c = pool.control();
    c.tbProbeDepth = optionDefault("SyzygyProbeDepth");
    c.tbRule50 = optionDefault("Syzygy50MoveRule") != 0;
    c.tbProbeLimit = optionDefault("SyzygyProbeLimit");
}

void Engine::evaluatePosition() { eval::evaluate(game, setupTables(), eval::WidestLow, eval::WidestHigh, 0); }

void Engine::newGame() {
    pool.wait();
    newGamePending = true;
    positionValid = false;
    game.setStartPosition();
    evaluatePosition();
    positionValid = true;
    pool.newGame();
}

void Engine::clearTables() { pool.newGame(); }

void Engine::setPosition(const char* text) {
    positionValid = false;
    if (const board::Rejection r = setUpPosition(game, setupTables(), text)) reject(r);
    positionValid = true;
    if (newGamePending) pool.clearGains();
}

void Engine::applyHashSize() {
    if (!pool.resizeTable(hashMegabytes))
        io::say("info string Hash %d MB not available, using %llu KB\n", hashMegabytes,
                static_cast<unsigned long long>(pool.table().sizeInBytes() / 1024));
}

}  // namespace protocol
