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

void evaluatePosition() {
    Engine& e = engine();
    eval::evaluate(e.game, e.setupTables(), eval::WidestLow, eval::WidestHigh, 0);
}

void newGame() {
    Engine& e = engine();
    e.pool.wait();
    e.newGamePending = true;
    e.positionValid = false;
    setStartPosition(e.game, e.setupTables());
    e.positionValid = true;
    e.pool.newGame();
}

void clearTables() { engine().pool.newGame(); }

void setPosition(const char* text) {
    Engine& e = engine();
    e.positionValid = false;
    positionCommand(e.game, e.setupTables(), text);
    e.positionValid = true;
    if (e.newGamePending) e.pool.clearGains();
}

void applyHashSize() {
    Engine& e = engine();
    if (!e.pool.resizeTable(e.hashMegabytes))
        io::say("info string Hash %d MB not available, using %llu KB\n", e.hashMegabytes,
                static_cast<unsigned long long>(e.pool.table().sizeInBytes() / 1024));
}

}  // namespace protocol
