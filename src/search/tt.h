// SPDX-License-Identifier: GPL-3.0-or-later
// The transposition table and the PV table. The transposition table keeps,
// per position, a lower and an upper bound with separate depths and a best
// move, in buckets of four 16-byte entries; the PV table keeps the exact
// results of principal-variation nodes under the full key, for printing the
// variation. One age counter, advanced per search, decides what goes first.
//
// The search reads the table only through probe (a position's entries, in
// bucket order, decoded) and pvMove, and writes it through the stores; the
// layout of an entry and the rules of sharing it live in this file alone.
// Every store and probe names the ply of its node (plies from the root): a
// mate or tablebase score is kept as a distance from the node and read back
// as a distance from the root (tableScore, score.h).
//
// Layout. An entry is two 64-bit words, each composed in registers and
// written with one relaxed atomic store:
//   head    bits  0-31 lock (upper half of the position key)
//           bits 32-46 move (bits 0-14 of a Move; 0 = none)
//           bits 48-55 flags (HashFlag bits)
//   bounds  bits  0-15 lower value, bits 16-31 upper value (signed)
//           bits 32-39 lower depth, bits 40-47 upper depth (0 = no bound)
//           bits 48-55 the greater of the two depths
//           bits 56-63 age (the table's age when last written)
// The top half word of the bounds thus gives the replacement order with a
// subtraction and a flip: (age - current age, 255 - greater depth). A PV entry is the full key in one word and, in the
// other, the value (bits 0-31, signed), the move (32-47), the depth (48-55)
// and the age (56-63).
//
// Sharing. Every search thread reads and writes the tables at once, without
// locks. A word is never torn: it is loaded and stored whole. A pair can be:
// a reader may load the head of one write and the bounds of another, and an
// in-place update (read, change, store both words) may put back a word that
// another thread had just replaced. Such an entry is harmless, because no
// field read from the table is trusted without a check: the lock in the head
// must match the key (so a mixed entry is at worst a key collision, a wrong
// bound now and then), every hash move passes the validity test before it is
// played, and every PV move is tested legal before it is printed. The move,
// the marks and the lock share the head, so a hash move always comes from a
// write for the lock it is read with; a bound's value, its depth and the
// replacement key share the other word.
#pragma once

#include "board/types.h"
#include "search/score.h"

namespace search {

enum HashFlag : u8 {
    HasLower = 1,  // lower bound present
    HasUpper = 2,  // upper bound present
    CutMark = 4,   // upper bound stored by a cut node that failed low
    AllMark = 8,   // lower bound stored by an all node that failed high
    ExactEntry = 16
};

// One entry as a reader sees it: both bounds with their depths (depth 0: no
// such bound), the move stored with the lower bound, the marks, and, for
// tests and the table's own rules, the lock and the age. A probe gives the
// values as scores at its ply; entryAt gives them as stored.
struct TableEntry {
    u32 lock = 0;
    Move move = 0;  // bits 0-14 of a Move; 0 = none
    u8 flags = 0;   // HashFlag bits
    u8 age = 0;
    int lowerDepth = 0, lowerValue = 0;
    int upperDepth = 0, upperValue = 0;

    bool exact() const { return flags & ExactEntry; }
    // The greater of the two depths.
    int depth() const { return lowerDepth > upperDepth ? lowerDepth : upperDepth; }
};

// What a reader of probe does after one entry of its position: read on to
// the next one or stop at this one, and whether the entry served the current
// search (its age is renewed, so that it is kept longer).
enum class ProbeStep : u8 { Next = 0, Stop = 1, RenewNext = 2, RenewStop = 3 };

// The outcome of a probe. The hash move is the move of the deepest lower
// bound among the entries read (the earlier entry on a tie; 0 = none); the
// entries after the one the reader stopped at are not read.
struct Probe {
    Move move = 0;
    bool stopped = false;  // the reader stopped at an entry
};

// A PV table entry, for tests.
struct PvRecord {
    u64 key = 0;
    Move move = 0;
    int value = 0, depth = 0, age = 0;
};

constexpr int PvEntries = 65536;

// Entries for a table of `megabytes` MiB: the largest power of two whose
// entries fit.
u64 hashEntriesFor(int megabytes);

// The transposition table and the PV table, shared by every search thread.
class TranspositionTable {
public:
    TranspositionTable();
    ~TranspositionTable();
    TranspositionTable(const TranspositionTable&) = delete;
    TranspositionTable& operator=(const TranspositionTable&) = delete;

    // (Re)allocates the table for `megabytes` MiB as fresh zero memory, and
    // resets the PV table and the age. When the memory cannot be had it keeps
    // the largest power-of-two size that can and returns false; it never
    // leaves the engine without a table. The new memory is not yet resident:
    // zero every part (zeroPart) before a search uses it, so that the search
    // does not pay for the first touch of its pages.
    bool resize(int megabytes);
    // Forgets everything stored: the PV table and the age are reset here, and
    // the main table must then be zeroed part by part (zeroPart).
    void beginClear();
    // Zeroes part `part` of `parts` contiguous parts of whole cache lines of
    // the main table; the parts may be zeroed by different threads at once.
    // On fresh memory this is what makes the pages resident.
    void zeroPart(int part, int parts);
    // Whether a search has used the table since it was allocated or cleared
    // (a new game need not clear a table that is still zero).
    bool used() const { return written; }
    u64 entryCount() const { return entries; }
    u64 sizeInBytes() const { return entries * sizeof(HashEntry); }

    // 0..255; advanced once per search.
    int age() const { return currentAge; }
    // Once per search, before it stores anything.
    void advanceAge() {
        currentAge = (currentAge + 1) & 255;
        written = true;
    }
    // Per mille of the first 1000 entries (all of a smaller table) that
    // were written in the current age: an estimate of how full the table is.
    int hashfull() const;

    // Reads the entries of `key`'s position, reached `ply` plies from the
    // root, in bucket order: each is handed to `read` (a callable taking a
    // const TableEntry& and returning a ProbeStep), its values as scores at
    // that ply, until it stops.
    template <class Reader> [[gnu::always_inline]] Probe probe(u64 key, int ply, Reader&& read);
    // The move of the PV table's entry for `key` (0 = none).
    Move pvMove(u64 key) const;
    // Where `key`'s bucket lies, for a prefetch.
    const void* bucketAddress(u64 key) const { return bucketOf(key); }

    // Bound stores. The plain stores update any non-exact entry of the key
    // whose bound is not deeper, and drop that bound's node mark; the marked
    // stores (cut node: upper, all node: lower) update only an entry whose
    // bound is missing or carries the same mark. Anything else gets a fresh
    // entry in the victim's slot. `value` is a score at `ply` plies from the
    // root.
    void storeLower(u64 key, Move move, int depth, int value, int ply);
    void storeUpper(u64 key, int depth, int value, int ply);
    // Bounds of all nodes (lower, marked) and cut nodes (upper, marked).
    void storeLowerAll(u64 key, Move move, int depth, int value, int ply);
    void storeUpperCut(u64 key, int depth, int value, int ply);
    // An exact result: both bounds at once. Also writes the PV table.
    void storeExact(u64 key, Move move, int depth, int value, int ply);
    // `value` as the table keeps it (already a distance from the node).
    void pvStore(u64 key, Move move, int depth, int value);

    // Entry `slot` (0-3) of `key`'s bucket as stored, whatever its lock, and
    // its replacement: for tests that set up and inspect a bucket.
    TableEntry entryAt(u64 key, int slot) const;
    void setEntryAt(u64 key, int slot, const TableEntry& e);
    PvRecord pvEntryAt(u64 key, int slot) const;
    void setPvEntryAt(u64 key, int slot, const PvRecord& e);

private:
    struct alignas(16) HashEntry {
        u64 head, bounds;
    };
    struct alignas(16) PvEntry {
        u64 key, data;
    };
    static_assert(sizeof(HashEntry) == 16 && sizeof(PvEntry) == 16);

    static u64 load(const u64& word) { return __atomic_load_n(&word, __ATOMIC_RELAXED); }
    static void store(u64& word, u64 value) { __atomic_store_n(&word, value, __ATOMIC_RELAXED); }
    static constexpr int AgeShift = 56, KeepShift = 48;
    static constexpr u64 AgeMask = u64(255) << AgeShift;
    static u32 lockOf(u64 head) { return u32(head); }
    static Move moveOf(u64 head) { return Move(head >> 32) & 0x7fff; }
    static u8 flagsOf(u64 head) { return u8(head >> 48); }
    static int lowerValueOf(u64 bounds) { return i16(bounds); }
    static int upperValueOf(u64 bounds) { return i16(bounds >> 16); }
    static int lowerDepthOf(u64 bounds) { return u8(bounds >> 32); }
    static int upperDepthOf(u64 bounds) { return u8(bounds >> 40); }
    static int greaterDepthOf(u64 bounds) { return u8(bounds >> KeepShift); }
    static u8 ageOf(u64 bounds) { return u8(bounds >> AgeShift); }
    static u64 headOf(u32 lock, Move move, u8 flags) {
        return u64(lock) | u64(storedMove(move)) << 32 | u64(flags) << 48;
    }
    // The bounds word; the depths are taken to 8 bits first.
    static u64 boundsOf(int lowerDepth, int lowerValue, int upperDepth, int upperValue, int age) {
        const u8 lower = u8(lowerDepth), upper = u8(upperDepth);
        return u64(u16(lowerValue)) | u64(u16(upperValue)) << 16 | u64(lower) << 32 | u64(upper) << 40 |
               u64(lower > upper ? lower : upper) << KeepShift | u64(u8(age)) << AgeShift;
    }
    // The entry with its values as scores `ply` plies from the root.
    static TableEntry decode(u64 head, u64 bounds, int ply) {
        TableEntry e = decode(head, bounds);
        e.lowerValue = scoreFromTable(e.lowerValue, ply);
        e.upperValue = scoreFromTable(e.upperValue, ply);
        return e;
    }
    static TableEntry decode(u64 head, u64 bounds) {
        TableEntry e;
        e.lock = lockOf(head);
        e.move = moveOf(head);
        e.flags = flagsOf(head);
        e.age = ageOf(bounds);
        e.lowerDepth = lowerDepthOf(bounds);
        e.lowerValue = lowerValueOf(bounds);
        e.upperDepth = upperDepthOf(bounds);
        e.upperValue = upperValueOf(bounds);
        return e;
    }
    // The bounds word with the current age.
    u64 renewed(u64 bounds) const { return (bounds & ~AgeMask) | u64(u8(currentAge)) << AgeShift; }

    HashEntry* bucketOf(u64 key) const { return table + (u32(key) & mask); }
    PvEntry* pvBucketOf(u64 key) const { return pvTable + (u32(key) & 0xfffc); }

    // Used only when not even the smallest table can be allocated.
    alignas(64) static HashEntry fallbackTable[4];

    static HashEntry* allocateEntries(u64 entries);
    static void releaseEntries(HashEntry* table, u64 entries);
    template <bool Lower, bool Marked> void storeBound(u64 key, Move move, int depth, int value);
    HashEntry* victimOf(HashEntry* bucket) const;

    HashEntry* table = nullptr;
    u64 entries = 0;
    u32 mask = 0;  // turns the low half of a key into its bucket's first entry
    i32 currentAge = 0;
    bool written = false;  // a search ran since the table was last zero
    bool fresh = false;    // newly allocated: zero, but perhaps not yet resident
    PvEntry* pvTable = nullptr;
};

template <class Reader> inline Probe TranspositionTable::probe(u64 key, int ply, Reader&& read) {
    HashEntry* const b = bucketOf(key);
    const u32 lock = u32(key >> 32);
    Probe found;
    int deepest = 0;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        const u64 head = load(b[i].head);
        if (lockOf(head) != lock) continue;
        const u64 bounds = load(b[i].bounds);
        const TableEntry e = decode(head, bounds, ply);
        if (e.move && e.lowerDepth > deepest) {
            deepest = e.lowerDepth;
            found.move = e.move;
        }
        const ProbeStep step = read(static_cast<const TableEntry&>(e));
        // An entry of this search is not written again: a store would only
        // take the cache line from the other threads, and could put back
        // bounds another thread has just replaced.
        if ((u8(step) & u8(ProbeStep::RenewNext)) && ageOf(bounds) != u8(currentAge))
            store(b[i].bounds, renewed(bounds));
        if (u8(step) & u8(ProbeStep::Stop)) {
            found.stopped = true;
            return found;
        }
    }
    return found;
}

}  // namespace search
