// SPDX-License-Identifier: GPL-3.0-or-later
// A condition that threads wait for under a mutex, as with
// std::condition_variable. It is part of the platform because where threads
// take turns on one system thread (the browser build without shared memory),
// waiting is what hands the thread to another.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

class Signal {
public:
    // Waits until `ready()` holds; `lock` is released while waiting.
    template <class Ready> void wait(std::unique_lock<std::mutex>& lock, Ready ready) {
        while (!ready()) wait(lock);
    }
    // Waits for a notification (or wakes without one, as condition variables may).
    void wait(std::unique_lock<std::mutex>& lock);
    // The same for at most about `micros` microseconds.
    void waitFor(std::unique_lock<std::mutex>& lock, std::int64_t micros);
    // Wakes every waiter.
    void notifyAll();

private:
    std::condition_variable native;  // where the system has threads
};

}  // namespace platform
