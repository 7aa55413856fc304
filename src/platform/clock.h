// SPDX-License-Identifier: GPL-3.0-or-later
// The clocks: a monotonic wall clock for the time limits and the elapsed
// times, and the processor time the process has used (for its load figure).
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary fixed point; never goes back.
std::int64_t monotonicMillis();
// Processor time used by every thread of the process, in milliseconds.
std::int64_t processorMillis();

}  // namespace platform
