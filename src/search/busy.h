// SPDX-License-Identifier: GPL-3.0-or-later
// The moves being searched right now, shared by the search threads: a
// thread that reaches a deep node (or, as a helper, the root) where another
// thread is already searching a move puts that move off until its other
// moves are done, so that the threads spread over different subtrees instead
// of repeating one another (the result of the other thread's search is then
// often in the table).
//
// The table is small and lossy: a slot holds the key of one (position,
// move) pair, and a later mark overwrites an earlier one, so that a move is
// now and then searched at once although another thread has it. Each thread
// clears its own marks, also when a stop ends its search. Nothing read from
// it decides a score: it only reorders moves.
#pragma once

#include <atomic>

#include "board/types.h"

namespace search {

class BusyMoves {
public:
    BusyMoves() {
        for (auto& slot : slots) slot.store(0, std::memory_order_relaxed);
    }
    BusyMoves(const BusyMoves&) = delete;
    BusyMoves& operator=(const BusyMoves&) = delete;

    // The key of a position's move, never 0.
    static u64 keyOf(u64 positionKey, Move move) {
        return (positionKey ^ (u64(move & 0x7fff) * 0x9e3779b97f4a7c15ULL)) | 1;
    }
    // Another thread marked this move (or a colliding one) and has not cleared it.
    bool busy(u64 moveKey) const { return slotOf(moveKey).load(std::memory_order_relaxed) == moveKey; }
    void mark(u64 moveKey) { slotOf(moveKey).store(moveKey, std::memory_order_relaxed); }
    // Clears the slot if it still holds this move.
    void clear(u64 moveKey) {
        std::atomic<u64>& slot = slotOf(moveKey);
        if (slot.load(std::memory_order_relaxed) == moveKey) slot.store(0, std::memory_order_relaxed);
    }

    // No slot holds a mark: true once every search thread has left its
    // search (each clears its own marks on the way out).
    bool empty() const {
        for (const auto& slot : slots)
            if (slot.load(std::memory_order_relaxed)) return false;
        return true;
    }

private:
    static constexpr int Slots = 8192;
    std::atomic<u64>& slotOf(u64 moveKey) { return slots[(moveKey >> 40) & (Slots - 1)]; }
    const std::atomic<u64>& slotOf(u64 moveKey) const { return slots[(moveKey >> 40) & (Slots - 1)]; }
    alignas(64) std::atomic<u64> slots[Slots];
};

}  // namespace search
