// SPDX-License-Identifier: GPL-3.0-or-later
// A thread of the operating system with a stack of a chosen size: the search
// recurses deeper than a default stack allows on some systems, so the size
// is always explicit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

class Thread {
public:
    using Entry = void (*)(void*);

    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts `entry(argument)` on a new thread whose stack holds `stackBytes`;
    // false when the thread or its stack cannot be had. The object must stay
    // where it is until join() has returned.
    bool start(Entry entry, void* argument, std::size_t stackBytes);
    // Waits for the started thread to return from its entry.
    void join();

private:
    std::uintptr_t handle = 0;  // the system's name for the thread
    Entry entry = nullptr;
    void* argument = nullptr;
    friend struct ThreadStart;
};

}  // namespace platform
