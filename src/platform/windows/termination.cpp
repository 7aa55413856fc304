// SPDX-License-Identifier: GPL-3.0-or-later
// Termination requests on Windows: the console's control events. The system
// runs the handler on a thread of its own; returning FALSE passes the event
// on to the default handler, which ends the process.
#include "platform/termination.h"

#include <windows.h>

#include <atomic>
#include <cstring>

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

// The kept folder; an unhandled exception removes it before the system ends
// the process.
char guarded[MAX_PATH + 1];
std::atomic<bool> haveGuarded{false};

LONG WINAPI onUnhandled(EXCEPTION_POINTERS*) {
    removeGuardedFolder();
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void guardFolder(const std::string& folder) {
    static bool installed = false;
    haveGuarded.store(false);
    if (!folder.empty() && folder.size() <= MAX_PATH) {
        std::memcpy(guarded, folder.c_str(), folder.size() + 1);
        haveGuarded.store(true);
    }
    if (!installed) SetUnhandledExceptionFilter(onUnhandled);
    installed = true;
}

void removeGuardedFolder() {
    if (haveGuarded.exchange(false)) removeFolder(guarded);
}

// A mapped file cannot be shortened on Windows.
bool mappedFileShrank() { return false; }

bool readMappedFiles(void (*call)(void*), void* context) {
    call(context);
    return true;
}

}  // namespace platform
