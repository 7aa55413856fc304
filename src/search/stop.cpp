// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/stop.h"

#include "search/limits.h"

namespace search {

// Takes no lock, and holdUntilStop is a plain bool, so call this before any thread of the new
// search can read it.
void StopState::reset(i64 now, bool ponder, bool hold) {
    holdUntilStop = hold;
    limitStart.store(now);
    stop.store(false);
    stopRequested.store(false);
    pondering.store(ponder);
}

void StopState::ponderHit(i64 now) {
    std::lock_guard<std::mutex> lock(mutex);
    // A late hit must not restart the clock.
    if (!pondering.load()) return;
    // Set before pondering clears, so a reader that sees it cleared counts from the new start.
    limitStart.store(now);
    pondering.store(false);
    wake.notifyAll();
}

void StopState::requestStop() {
    std::lock_guard<std::mutex> lock(mutex);
    pondering.store(false);
    stopRequested.store(true);
    stop.store(true);
    wake.notifyAll();
}

void StopState::endSearch() {
    std::lock_guard<std::mutex> lock(mutex);
    stop.store(true);
    wake.notifyAll();
}

void StopState::watchDeadline(i64 hard) {
    std::unique_lock<std::mutex> lock(mutex);
    while (!stop.load()) {
        if (pondering.load()) {
            // No timeout is needed: ponderHit, requestStop and endSearch all notify under this
            // mutex.
            wake.wait(lock);
            continue;
        }
        const i64 now = coarseMicros();
        // With start 1,000,000, hard 500,000 and now 1,500,000, left is 0, which still waits once
        // more.
        const i64 left = limitStart.load() + hard - now;
        if (left < 0) {
            stop.store(true);
            return;
        }
        // coarseMicros counts whole milliseconds: wake just past the next one.
        wake.waitFor(lock, left + 1000);
    }
}

void StopState::waitForFrontEnd() {
    std::unique_lock<std::mutex> lock(mutex);
    wake.wait(lock, [this] { return (!pondering.load() && !holdUntilStop) || stopRequested.load(); });
}

}  // namespace search
