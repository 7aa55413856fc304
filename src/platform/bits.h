// SPDX-License-Identifier: GPL-3.0-or-later
// Counting the bits of a 64-bit set. Where the target has an instruction for
// it, the compiler's builtin is that one instruction. A baseline x86-64
// target has none, and there the builtin calls a library routine on every
// count, so the same bit-parallel sum is spelt out inline: the evaluation
// counts several sets per piece.
#pragma once

#include <cstdint>

namespace platform {

#if defined(__x86_64__) && !defined(__POPCNT__)
constexpr int bitCount(std::uint64_t b) {
    b -= (b >> 1) & 0x5555555555555555ULL;
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return int((b * 0x0101010101010101ULL) >> 56);
}
// The same for a set of at most 15 bits (a piece's mobility, a side's
// pawns): the counts of the sixteen nibbles are summed straight away by one
// multiplication, whose partial sums never exceed the total and so never
// carry.
constexpr int bitCountUpTo15(std::uint64_t b) {
    b -= (b >> 1) & 0x5555555555555555ULL;
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    return int((b * 0x1111111111111111ULL) >> 60);
}
#else
constexpr int bitCount(std::uint64_t b) { return __builtin_popcountll(b); }
constexpr int bitCountUpTo15(std::uint64_t b) { return __builtin_popcountll(b); }
#endif

}  // namespace platform
