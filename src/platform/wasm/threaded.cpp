// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input of the threaded browser build (Emscripten with pthreads,
// for a cross-origin isolated page); its threads and clocks are the POSIX
// ones. main() runs on a thread of its own, so the worker's own thread stays
// free to take the page's lines and hand them over here, where the command
// loop waits for them.
#include <emscripten.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/input.h"

namespace {

std::mutex inputMutex;
std::condition_variable inputArrived;
std::string pending;

}  // namespace

// Called on the worker's thread by the build's pre-js part
// (threaded-input.js) with `length` bytes of the page's input.
extern "C" EMSCRIPTEN_KEEPALIVE void troskavInput(const char* text, int length) {
    std::lock_guard<std::mutex> lock(inputMutex);
    pending.append(text, std::size_t(length));
    inputArrived.notify_all();
}

namespace platform {

std::size_t readInput(char* buffer, std::size_t size) {
    std::unique_lock<std::mutex> lock(inputMutex);
    inputArrived.wait(lock, [] { return !pending.empty(); });
    const std::size_t n = pending.size() < size ? pending.size() : size;
    std::memcpy(buffer, pending.data(), n);
    pending.erase(0, n);
    return n;
}

}  // namespace platform
