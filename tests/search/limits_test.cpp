// The clock rules of limitsFor with a move overhead: taken off every clock
// limit, never below 0, and no effect on a fixed move time.
#include <gtest/gtest.h>

#include "search/control.h"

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

}  // namespace
}  // namespace search
