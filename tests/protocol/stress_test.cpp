// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "support/engine.h"

namespace {

// Bound for what a 2 GiB table may cost on a cold, busy machine.
constexpr int ColdTableMs = 60000;

// The engine is alive and its position is the one given when perft 1 counts
// what that position has.
void expectAliveWith(test::EngineProcess& engine, const std::string& count) {
    engine.send("isready");
    EXPECT_EQ(engine.waitFor("readyok", 5000), "readyok");
    engine.send("go perft 1");
    EXPECT_EQ(engine.waitFor("Nodes searched", 5000), "Nodes searched: " + count);
}

}  // namespace

TEST(Stress, BurstsOfIsreadyDuringASearch) {
    test::EngineProcess engine;
    ASSERT_TRUE(engine.ready());
    engine.send("position startpos moves e2e4");
    test::searchInfinite(engine, 2, 5000);
    std::string line;
    EXPECT_EQ(test::isreadyBurstThenStop(engine, 500, line), 500);
    EXPECT_EQ(line.rfind("bestmove ", 0), 0u) << line;
    expectAliveWith(engine, "20");
}

TEST(Stress, StopRightAfterGo) {
    test::EngineProcess engine;
    ASSERT_TRUE(engine.ready());
    for (int i = 0; i < 20; ++i) {
        engine.send("position startpos\ngo infinite\nstop");
        std::string best = engine.waitFor("bestmove ", 3000);
        ASSERT_EQ(best.rfind("bestmove ", 0), 0u) << best;
        EXPECT_NE(best, "bestmove NULL");
    }
    expectAliveWith(engine, "20");
}

// A new hash size or a new game during a search ends it, and is carried out.
TEST(Stress, OptionsAndNewGameDuringASearch) {
    test::EngineProcess engine;
    ASSERT_TRUE(engine.ready());
    engine.send("position startpos moves e2e4 e7e5");
    test::searchInfinite(engine, 3, 5000);
    engine.send("setoption name Hash value 2048");
    test::expectBestMove(engine, 10000);
    // A front end waits for a new table with "isready"; on a cold machine
    // the first use of 2 GiB of fresh memory may take seconds.
    engine.send("isready");
    EXPECT_EQ(engine.waitFor("readyok", ColdTableMs), "readyok");
    expectAliveWith(engine, "29");  // the position is still the one searched
    // This search is the first to write the big table, so the memory is
    // really handed out now.
    engine.send("go depth 6");
    test::expectBestMove(engine, ColdTableMs);
    engine.send("position startpos moves e2e4 e7e5");
    test::searchInfinite(engine, 3, 5000);
    engine.send("ucinewgame");
    test::expectBestMove(engine, 5000);
    // The new game clears the used 2 GiB table before it answers.
    engine.send("isready");
    EXPECT_EQ(engine.waitFor("readyok", ColdTableMs), "readyok");
    expectAliveWith(engine, "20");  // a new game is in the initial position
    engine.send("setoption name Hash value 16");
    engine.send("quit");
    EXPECT_EQ(engine.wait(5000), 0);
}

TEST(Stress, LongGamesHugeWritesAndSingleBytes) {
    std::string game = "position startpos moves";
    const char* shuffle[4] = {"b1c3", "b8c6", "c3b1", "c6b8"};
    for (int i = 0; i < 5000; ++i) game += std::string(" ") + shuffle[i % 4];
    test::EngineProcess engine;
    ASSERT_TRUE(engine.ready());
    // Everything in one write: the long game, a search, a check.
    engine.send(game + "\ngo depth 5\nisready");
    std::vector<std::string> seen;
    test::expectBestMove(engine, 20000, &seen);
    // "isready" was read during the search or after it.
    if (std::find(seen.begin(), seen.end(), "readyok") == seen.end()) {
        EXPECT_EQ(engine.waitFor("readyok", 5000), "readyok");
    }
    expectAliveWith(engine, "20");
    // One byte at a time: during a search, and for whole commands.
    auto trickle = [&](const std::string& bytes) {
        for (char c : bytes) {
            engine.sendRaw(std::string(1, c));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    engine.send("go depth 9");
    trickle("isready\n");
    seen.clear();
    test::expectBestMove(engine, 20000, &seen);
    if (std::find(seen.begin(), seen.end(), "readyok") == seen.end()) {
        EXPECT_EQ(engine.waitFor("readyok", 5000), "readyok");
    }
    trickle("position startpos moves d2d4 d7d5\ngo depth 3\n");
    test::expectBestMove(engine, 20000);
    expectAliveWith(engine, "27");
}

TEST(Stress, InputClosedDuringASearch) {
    {
        // A search with a limit runs to it and reports.
        test::EngineProcess engine;
        ASSERT_TRUE(engine.ready());
        engine.send("position startpos\ngo depth 7");
        engine.closeInput();
        test::expectBestMove(engine, 20000);
        EXPECT_EQ(engine.wait(5000), 0);
    }
    {
        // One without a limit stops, since nobody can send "stop".
        test::EngineProcess engine;
        ASSERT_TRUE(engine.ready());
        engine.send("position startpos\ngo infinite");
        engine.waitFor("info depth 2", 5000);
        engine.closeInput();
        test::expectBestMove(engine, 5000);
        EXPECT_EQ(engine.wait(5000), 0);
    }
}
