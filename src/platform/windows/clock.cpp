// SPDX-License-Identifier: GPL-3.0-or-later
// The clocks of Windows. The tick counters (GetTickCount and its 64-bit
// twin) advance in steps of 10 to 16 ms, too coarse for the short time
// limits of fast games: the wall clock is the performance counter.
#include "platform/clock.h"

#include <windows.h>

namespace platform {

std::int64_t monotonicMillis() {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return std::int64_t(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const std::int64_t ticks = now.QuadPart;
    return ticks / frequency * 1000 + ticks % frequency * 1000 / frequency;
}

std::int64_t processorMillis() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    auto ticks = [](const FILETIME& t) { return (std::int64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return (ticks(kernel) + ticks(user)) / 10000;  // 100 ns units
}

}  // namespace platform
