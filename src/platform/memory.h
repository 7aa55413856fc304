// SPDX-License-Identifier: GPL-3.0-or-later
// Memory for the large tables (the transposition table, the pawn hashes).
#pragma once

#include <cstddef>

namespace platform {

// Size of the large pages the system may back a table with.
constexpr std::size_t LargePageBytes = std::size_t(1) << 21;

// `bytes` of zeroed memory aligned to at least 4 KiB, or nullptr. Large
// pages are asked for where the system offers them to a program, for a table
// of LargePageBytes or more (fewer page faults and address translation
// misses); pages may be made resident only when first written.
void* allocateLarge(std::size_t bytes);
// Gives back what allocateLarge(bytes) returned (nullptr is ignored).
void releaseLarge(void* memory, std::size_t bytes);

}  // namespace platform
