// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/worker.h"

#include "search/manager.h"

namespace search {

void Worker::timeCheck(int iteration) {
    // Published before the stop test, since a throw below would skip these stores and leave other
    // threads reading older counts.
    publishedNodes.store(pos.nodeCount(), std::memory_order_relaxed);
    publishedTbHits.store(tbHits, std::memory_order_relaxed);
    // A worker without a manager ignores `iteration` and only polls the shared stop flag.
    if (manager) manager->check(iteration);
    else if (control.stop.load(std::memory_order_relaxed)) throw SearchStopped{};
}

}  // namespace search
