// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/limits.h"

#include <algorithm>
#include <initializer_list>

#include "board/board.h"
#include "platform/clock.h"
#include "search/params.h"

namespace search {

namespace {

// A clock value in milliseconds as microseconds, kept far from overflow.
i64 clockMicros(i64 ms) {
    const i64 cap = 1000000000000LL;  // about 30 years
    return (ms > cap ? cap : ms < -cap ? -cap : ms) * 1000;
}

}  // namespace

i64 coarseMicros() { return platform::monotonicMillis() * 1000; }

Limits limitsFor(const GoRequest& go, i64 moveOverheadMs, Colour sideToMove, int threads) {
    Limits l;
    if (go.depth > 0) l.depth = go.depth;
    if (go.moveTime > 0) l.hard = clockMicros(go.moveTime);
    l.nodes = go.nodes;
    // No mate is longer than the ply stack: a larger N asks for any mate.
    l.mate = std::min<i64>(go.mate, board::PlyStackSize / 2);
    if (!go.haveTime[sideToMove]) return l;
    const i64 t = clockMicros(go.time[sideToMove]);
    const i64 inc = clockMicros(go.increment[sideToMove]);
    l.hard = t / HardShare - HardReserve;
    if (l.hard < MinLimit) l.hard = MinLimit;
    // A clock this short cannot afford the usual floor: use a part of it.
    if (t < ShortClock) l.hard = t > 0 ? t / ShortClockShare : 0;
    const i64 spread = go.movesToGo > 0 && go.movesToGo < MovesToGoDefault ? go.movesToGo : MovesToGoDefault;
    l.normal = l.hard / spread + (inc > 0 ? inc : 0);
    if (l.normal > l.hard) l.normal = l.hard;
    if (l.normal < MinLimit && l.hard >= MinLimit) l.normal = MinLimit;
    if (threads > 1) l.normal = std::min(l.hard, l.normal * ThreadedLimitPercent / 100);
    l.easy = easyLimit(l.normal);
    l.soft = softLimit(l.normal);
    const i64 overhead = clockMicros(moveOverheadMs > 0 ? moveOverheadMs : 0);
    for (i64* limit : {&l.hard, &l.normal, &l.soft, &l.easy}) *limit = *limit > overhead ? *limit - overhead : 0;
    l.untimed = false;
    // A fixed move time holds beside a clock: the search ends by it or by
    // the clock's hard limit, whichever comes first, and the shares of the
    // clock for the moves to come do not apply.
    if (go.moveTime > 0) {
        l.hard = std::min(l.hard, clockMicros(go.moveTime));
        l.normal = l.soft = l.easy = NoLimit;
    }
    return l;
}

}  // namespace search
