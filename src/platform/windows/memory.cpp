// SPDX-License-Identifier: GPL-3.0-or-later
// Large tables on Windows: committed virtual memory, which the system hands
// out zeroed. Large pages need the "lock pages in memory" right, which an
// administrator grants to an account; when the process holds it they are
// used, and otherwise the table has ordinary pages.
#include "platform/memory.h"

#include <windows.h>

namespace platform {

namespace {

// Enables the right to lock pages once; true when the process holds it.
bool largePagesAllowed() {
    static const bool allowed = [] {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        bool ok = LookupPrivilegeValueA(nullptr, "SeLockMemoryPrivilege", &privileges.Privileges[0].Luid) &&
                  AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                  GetLastError() == ERROR_SUCCESS;
        CloseHandle(token);
        return ok;
    }();
    return allowed;
}

}  // namespace

void* allocateLarge(std::size_t bytes) {
    const std::size_t largePage = GetLargePageMinimum();
    if (bytes >= LargePageBytes && largePage > 0 && bytes % largePage == 0 && largePagesAllowed()) {
        if (void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE))
            return p;
    }
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void releaseLarge(void* memory, std::size_t) {
    if (memory) VirtualFree(memory, 0, MEM_RELEASE);
}

}  // namespace platform
