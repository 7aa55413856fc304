// SPDX-License-Identifier: GPL-3.0-or-later
// Large tables in the browser builds: the heap of the module's memory, which
// grows as far as the browser grants (the build sets the ceiling). Wasm
// memory is never handed back and is zero only when fresh, so a block is
// cleared here; the browser has no large pages to ask for.
#include "platform/memory.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr std::size_t Alignment = 4096;

}  // namespace

void* allocateLarge(std::size_t bytes) {
    void* p = std::aligned_alloc(Alignment, (bytes + Alignment - 1) & ~(Alignment - 1));
    if (p) std::memset(p, 0, bytes);
    return p;
}

void releaseLarge(void* memory, std::size_t) { std::free(memory); }

}  // namespace platform
