// SPDX-License-Identifier: GPL-3.0-or-later
// Termination requests on Windows: the console's control events. The system
// runs the handler on a thread of its own; returning FALSE passes the event
// on to the default handler, which ends the process.
#include "platform/termination.h"

#include <windows.h>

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

}  // namespace platform
