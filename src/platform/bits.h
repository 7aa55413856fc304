// SPDX-License-Identifier: GPL-3.0-or-later
// Counting the bits of a 64-bit set. Where the target has an instruction for
// it, the compiler's builtin is that one instruction. A baseline x86-64
// target cannot assume it, and there the builtin calls a library routine on
// every count. So a baseline x86-64 build asks the processor once at
// start-up and uses the instruction where it is there (nearly every x86-64
// processor since 2008), and the same bit-parallel sum spelt out inline
// elsewhere: the evaluation counts several sets per piece.
#pragma once

#include <cstdint>
#include <type_traits>

#if defined(__x86_64__) && !defined(__POPCNT__)
#include <cpuid.h>
#endif

namespace platform {

#if defined(__x86_64__) && !defined(__POPCNT__)
// Whether the processor has the instruction, asked once at start-up. A count
// made before that (or at compile time) is the bit-parallel sum, which gives
// the same result.
inline bool processorCountsBits() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_POPCNT);
}
inline const bool hasBitCountInstruction = processorCountsBits();

inline int bitCountInstruction(std::uint64_t b) {
    std::uint64_t n;
    asm("popcntq %1, %0" : "=r"(n) : "rm"(b));
    return int(n);
}

constexpr int bitCount(std::uint64_t b) {
    if (!std::is_constant_evaluated() && hasBitCountInstruction) [[likely]]
        return bitCountInstruction(b);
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
    if (!std::is_constant_evaluated() && hasBitCountInstruction) [[likely]]
        return bitCountInstruction(b);
    b -= (b >> 1) & 0x5555555555555555ULL;
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    return int((b * 0x1111111111111111ULL) >> 60);
}
#else
constexpr int bitCount(std::uint64_t b) { return __builtin_popcountll(b); }
constexpr int bitCountUpTo15(std::uint64_t b) { return __builtin_popcountll(b); }
#endif

}  // namespace platform
