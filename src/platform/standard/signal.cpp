// SPDX-License-Identifier: GPL-3.0-or-later
// Signals where the system has threads of its own (Linux, Windows, the
// threaded browser build): the C++ library's condition variable.
#include "platform/signal.h"

#include <chrono>

namespace platform {

void Signal::wait(std::unique_lock<std::mutex>& lock) { native.wait(lock); }

void Signal::waitFor(std::unique_lock<std::mutex>& lock, std::int64_t micros) {
    native.wait_for(lock, std::chrono::microseconds(micros));
}

void Signal::notifyAll() { native.notify_all(); }

}  // namespace platform
