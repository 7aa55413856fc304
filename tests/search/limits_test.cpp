// The clock rules of limitsFor with a move overhead: taken off every clock
// limit, never below 0, and no effect on a fixed move time.
#include <gtest/gtest.h>

#include "search/control.h"

#include <thread>

namespace search {
namespace {

GoRequest clockRequest(i64 timeMs, i64 incrementMs, i64 overheadMs) {
    GoRequest go;
    go.haveTime[White] = go.haveTime[Black] = true;
    go.time[White] = go.time[Black] = timeMs;
    go.increment[White] = go.increment[Black] = incrementMs;
    go.moveOverhead = overheadMs;
    return go;
}

TEST(Limits, MoveOverheadComesOffEveryClockLimit) {
    const struct {
        i64 time, increment, overhead;
    } cases[] = {{60000, 1000, 10}, {60000, 0, 300}, {1000, 10, 10}, {1000, 10, 5000}, {20, 0, 10}, {0, 0, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.time << "+" << c.increment << " overhead " << c.overhead);
        const Limits base = limitsFor(clockRequest(c.time, c.increment, 0), Black);
        const Limits l = limitsFor(clockRequest(c.time, c.increment, c.overhead), Black);
        const i64 off = c.overhead * 1000;
        EXPECT_FALSE(l.untimed);
        for (auto [with, without] : {std::pair{l.hard, base.hard}, {l.normal, base.normal}, {l.soft, base.soft}, {l.easy, base.easy}}) {
            EXPECT_EQ(with, without > off ? without - off : 0);
        }
    }
    // A fixed move time keeps its meaning, with or without a clock.
    GoRequest fixed;
    fixed.moveTime = 250;
    fixed.moveOverhead = 100;
    EXPECT_EQ(limitsFor(fixed, White).hard, 250000);
    EXPECT_TRUE(limitsFor(fixed, White).untimed);
}

// The deadline ends a timed search at its hard limit by itself (the search
// threads then stop at their next move), waits out pondering, and leaves as
// soon as the search ends first.
TEST(Limits, DeadlineStopsAtTheHardLimitOnly) {
    constexpr i64 hard = 60000;  // microseconds
    auto watch = [](SearchControl& c, bool ponder, i64 limit) {
        c.limits.hard = limit;
        c.stop.store(false);
        c.stopRequested.store(false);
        c.pondering.store(ponder);
        c.limitStart.store(nowMicros());
        return std::thread([&c] { c.watchDeadline(); });
    };
    {
        SearchControl c;
        const i64 start = nowMicros();
        std::thread t = watch(c, false, hard);
        t.join();
        EXPECT_TRUE(c.stop.load());
        EXPECT_GE(nowMicros() - start, hard);
    }
    {
        // While pondering no limit applies; after ponderhit the hard limit
        // counts from the ponderhit.
        SearchControl c;
        std::thread t = watch(c, true, hard);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_FALSE(c.stop.load());
        const i64 hit = nowMicros();
        c.ponderHit(hit);
        t.join();
        EXPECT_TRUE(c.stop.load());
        EXPECT_GE(nowMicros() - hit, hard);
    }
    {
        // A search that ends first takes the deadline with it, at once.
        SearchControl c;
        std::thread t = watch(c, false, 3600000000LL);
        c.endSearch();
        t.join();
        EXPECT_TRUE(c.stop.load());
        EXPECT_FALSE(c.stopRequested.load());
    }
}

}  // namespace
}  // namespace search
