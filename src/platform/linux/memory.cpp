// SPDX-License-Identifier: GPL-3.0-or-later
// Large tables on Linux: anonymous mappings, which are zero and cost nothing
// until first written; large ones aligned to a huge page and offered
// transparent huge pages.
#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

void* allocateLarge(std::size_t bytes) {
    const bool huge = bytes >= LargePageBytes;
    const std::size_t span = huge ? bytes + LargePageBytes : bytes;
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    char* start = static_cast<char*>(p);
    if (huge) {
        // Give back the parts before and after the aligned span.
        char* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(start) + LargePageBytes - 1) &
                                                ~(LargePageBytes - 1));
        if (aligned > start) munmap(start, std::size_t(aligned - start));
        const std::size_t tail = span - std::size_t(aligned - start) - bytes;
        if (tail) munmap(aligned + bytes, tail);
        start = aligned;
        madvise(start, bytes, MADV_HUGEPAGE);
    }
    return start;
}

void releaseLarge(void* memory, std::size_t bytes) {
    if (memory) munmap(memory, bytes);
}

}  // namespace platform
