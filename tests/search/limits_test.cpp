// SPDX-License-Identifier: GPL-3.0-or-later
// The clock rules of limitsFor with a move overhead: taken off every clock
// limit, never below 0, and no effect on a fixed move time.
#include <gtest/gtest.h>

#include "search/limits.h"
#include "search/params.h"
#include "search/stop.h"

#include <algorithm>
#include <thread>

namespace search {
namespace {

GoRequest clockRequest(i64 timeMs, i64 incrementMs) {
    GoRequest go;
    go.haveTime[White] = go.haveTime[Black] = true;
    go.time[White] = go.time[Black] = timeMs;
    go.increment[White] = go.increment[Black] = incrementMs;
    return go;
}

TEST(Limits, MoveOverheadComesOffEveryClockLimit) {
    const struct {
        i64 time, increment, overhead;
    } cases[] = {{60000, 1000, 10}, {60000, 0, 300}, {1000, 10, 10}, {1000, 10, 5000}, {20, 0, 10}, {0, 0, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << "+" << c.increment << " overhead " << c.overhead);
        const Limits base = limitsFor(clockRequest(c.time, c.increment), 0, Black);
        const Limits l = limitsFor(clockRequest(c.time, c.increment), c.overhead, Black);
        const i64 off = c.overhead * 1000;
        EXPECT_FALSE(l.untimed);
        for (auto [with, without] :
             {std::pair{l.hard, base.hard}, {l.normal, base.normal}, {l.soft, base.soft}, {l.easy, base.easy}}) {
            EXPECT_EQ(with, without > off ? without - off : 0);
        }
    }
    // A fixed move time keeps its meaning, with or without a clock.
    GoRequest fixed;
    fixed.moveTime = 250;
    EXPECT_EQ(limitsFor(fixed, 100, White).hard, 250000);
    EXPECT_TRUE(limitsFor(fixed, 100, White).untimed);
}

// With several threads the limits checked between iterations lie later by
// ThreadedLimitPercent, never past the hard limit, which stays as it is; one
// thread keeps its limits, and a fixed move time means the same to any count.
TEST(Limits, SeveralThreadsEndIterationsLaterButKeepTheHardLimit) {
    const struct {
        i64 time, increment, movesToGo;
    } cases[] = {{60000, 1000, 0}, {3000, 30, 0}, {1000, 10, 0}, {60000, 0, 1}, {20, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << "+" << c.increment << " moves to go " << c.movesToGo);
        GoRequest go = clockRequest(c.time, c.increment);
        go.movesToGo = c.movesToGo;
        const Limits one = limitsFor(go, 0, White), four = limitsFor(go, 0, White, 4);
        EXPECT_EQ(limitsFor(go, 0, White, 1).normal, one.normal);
        EXPECT_EQ(four.hard, one.hard);
        EXPECT_EQ(four.normal, std::min(one.hard, one.normal * ThreadedLimitPercent / 100));
        EXPECT_EQ(four.soft, four.normal * 3 / 4);
        EXPECT_EQ(four.easy, four.normal / 4);
    }
    GoRequest fixed;
    fixed.moveTime = 250;
    EXPECT_EQ(limitsFor(fixed, 0, White, 8).hard, 250000);
    EXPECT_EQ(limitsFor(fixed, 0, White, 8).normal, limitsFor(fixed, 0, White).normal);
}

// The deadline ends a timed search at its hard limit by itself (the search
// threads then stop at their next move), waits out pondering, and leaves as
// soon as the search ends first.
TEST(Limits, DeadlineStopsAtTheHardLimitOnly) {
    constexpr i64 hard = 60000;  // microseconds
    auto watch = [](StopState& c, bool ponder, i64 limit) {
        c.reset(coarseMicros(), ponder);
        return std::thread([&c, limit] { c.watchDeadline(limit); });
    };
    {
        StopState c;
        const i64 start = coarseMicros();
        std::thread t = watch(c, false, hard);
        t.join();
        EXPECT_TRUE(c.stop.load());
        EXPECT_GE(coarseMicros() - start, hard);
    }
    {
        // While pondering no limit applies; after ponderhit the hard limit
        // counts from the ponderhit.
        StopState c;
        std::thread t = watch(c, true, hard);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_FALSE(c.stop.load());
        const i64 hit = coarseMicros();
        c.ponderHit(hit);
        t.join();
        EXPECT_TRUE(c.stop.load());
        EXPECT_GE(coarseMicros() - hit, hard);
    }
    {
        // A search that ends first takes the deadline with it, at once.
        StopState c;
        std::thread t = watch(c, false, 3600000000LL);
        c.endSearch();
        t.join();
        EXPECT_TRUE(c.stop.load());
        EXPECT_FALSE(c.stopRequested.load());
    }
}

}  // namespace
}  // namespace search
