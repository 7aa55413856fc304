// SPDX-License-Identifier: GPL-3.0-or-later
// Threads on a POSIX system.
#include "platform/thread.h"

#include <pthread.h>

#include <cstring>

namespace platform {

// Runs a Thread's entry on a POSIX thread: start passes the object itself to ThreadStart::run,
// which calls entry with argument, and join waits for that to return. The pthread_t is copied
// bytewise into handle, so it must fit there.
static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t));

struct ThreadStart {
    static void* run(void* self) {
        Thread& t = *static_cast<Thread*>(self);
        t.entry(t.argument);
        return nullptr;
    }
};

bool Thread::start(Entry newEntry, void* newArgument, std::size_t stackBytes) {
    // Set before pthread_create, because the new thread may read both at once.
    entry = newEntry;
    argument = newArgument;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_t created{};
    const bool ok = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                    pthread_create(&created, &attributes, &ThreadStart::run, this) == 0;
    pthread_attr_destroy(&attributes);
    if (ok) std::memcpy(&handle, &created, sizeof created);
    return ok;
}

void Thread::join() {
    pthread_t created{};
    std::memcpy(&created, &handle, sizeof created);
    pthread_join(created, nullptr);
}

}  // namespace platform
