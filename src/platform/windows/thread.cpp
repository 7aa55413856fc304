// SPDX-License-Identifier: GPL-3.0-or-later
// Threads on Windows, started through the C runtime so that it can set up
// its own state for each of them.
#include "platform/thread.h"

#include <windows.h>
#include <process.h>

namespace platform {

struct ThreadStart {
    static unsigned __stdcall run(void* self) {
        Thread& t = *static_cast<Thread*>(self);
        t.entry(t.argument);
        return 0;
    }
};

bool Thread::start(Entry newEntry, void* newArgument, std::size_t stackBytes) {
    entry = newEntry;
    argument = newArgument;
    // The size is what the thread may grow to (reserved), not what it is
    // given at once (committed).
    const std::uintptr_t created = _beginthreadex(nullptr, unsigned(stackBytes), &ThreadStart::run, this,
                                                  STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (created == 0) return false;
    handle = created;
    return true;
}

void Thread::join() {
    HANDLE h = reinterpret_cast<HANDLE>(handle);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    handle = 0;
}

}  // namespace platform
