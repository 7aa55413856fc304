// SPDX-License-Identifier: GPL-3.0-or-later
// The command loop with several search threads, through pipes: "isready",
// "stop" and "quit" are served at once during a search, in bursts too, and
// "stop" right after "go" always ends the search with exactly one bestmove.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/engine.h"

namespace {

using Clock = std::chrono::steady_clock;

long long millisSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

class ThreadedEngine : public ::testing::TestWithParam<int> {
protected:
    // An engine with the test's thread count, ready as a front end checks.
    void start(test::EngineProcess& engine) {
        engine.send("setoption name Threads value " + std::to_string(GetParam()));
        engine.send("isready");
        ASSERT_EQ(engine.waitFor("readyok", 60000), "readyok");
    }
};

TEST_P(ThreadedEngine, ServesCommandsDuringASearch) {
    test::EngineProcess engine;
    start(engine);
    engine.send("position startpos moves e2e4");
    test::searchInfinite(engine, 3, 20000);
    // One "isready" is answered while the search goes on.
    auto sent = Clock::now();
    engine.send("isready");
    EXPECT_EQ(engine.waitFor("readyok", 5000), "readyok");
    EXPECT_LT(millisSince(sent), 1000);
    // A burst of 500, then "stop": every answer, then one bestmove.
    sent = Clock::now();
    std::string line;
    EXPECT_EQ(test::isreadyBurstThenStop(engine, 500, line), 500);
    EXPECT_EQ(line.rfind("bestmove ", 0), 0u) << line;
    EXPECT_LT(millisSince(sent), 2000);
    // "stop" right after "go", 50 times: one bestmove each, nothing more.
    int bestmoves = 0;
    for (int i = 0; i < 50; ++i) engine.send("position startpos\ngo infinite\nstop");
    engine.send("isready");
    while ((line = engine.readLine(10000)) != "readyok" && line != "<timeout>" && line != "<eof>")
        bestmoves += line.rfind("bestmove ", 0) == 0 && line != "bestmove NULL";
    EXPECT_EQ(line, "readyok");
    EXPECT_EQ(bestmoves, 50);
    // "quit" during a search ends the engine at once with status 0.
    test::searchInfinite(engine, 2, 20000);
    sent = Clock::now();
    engine.send("quit");
    EXPECT_EQ(engine.wait(5000), 0);
    EXPECT_LT(millisSince(sent), 2000);
}

INSTANTIATE_TEST_SUITE_P(Threads, ThreadedEngine, ::testing::Values(1, 8));

}  // namespace
