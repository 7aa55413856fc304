// SPDX-License-Identifier: GPL-3.0-or-later
// Termination requests on Windows: the console's control events. The system
// runs the handler on a thread of its own; returning FALSE passes the event
// on to the default handler, which ends the process.
#include "platform/termination.h"

#include <windows.h>

#include <mutex>
#include <string>

#include "platform/files.h"

namespace platform {

namespace {

void (*cleanupCall)() = nullptr;
volatile LONG called = 0;

BOOL WINAPI onControl(DWORD) {
    if (InterlockedExchange(&called, 1) == 0) cleanupCall();
    return FALSE;
}

}  // namespace

void cleanUpOnTermination(void (*cleanup)()) {
    if (cleanupCall) return;
    cleanupCall = cleanup;
    SetConsoleCtrlHandler(onControl, TRUE);
}

namespace {

// The kept folder. The system runs the exception filter and the console's
// handler as ordinary code (no signal handler's limits), so a lock guards it.
std::mutex keptLock;
std::string kept;

LONG WINAPI onUnhandled(EXCEPTION_POINTERS*) {
    removeGuardedFolder();
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void guardFolder(const std::string& folder) {
    static const bool filtered = (SetUnhandledExceptionFilter(onUnhandled), true);
    (void)filtered;
    std::lock_guard<std::mutex> lock(keptLock);
    kept = folder;
}

void removeGuardedFolder() {
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(keptLock);
        folder.swap(kept);
    }
    removeFolder(folder);
}

// A mapped file cannot be shortened on Windows.
bool mappedFileShrank() { return false; }

bool readMappedFiles(void (*call)(void*), void* context) {
    call(context);
    return true;
}

}  // namespace platform
