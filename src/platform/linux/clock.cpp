// SPDX-License-Identifier: GPL-3.0-or-later
// The clocks of a POSIX system.
#include "platform/clock.h"

#include <time.h>

namespace platform {

namespace {

std::int64_t millis(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return std::int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

std::int64_t monotonicMillis() { return millis(CLOCK_MONOTONIC); }

std::int64_t processorMillis() { return millis(CLOCK_PROCESS_CPUTIME_ID); }

}  // namespace platform
