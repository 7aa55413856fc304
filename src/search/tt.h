// The transposition table and the PV table. The transposition table keeps,
// per position, a lower and an upper bound with separate depths and a best
// move, in buckets of four 16-byte entries; the PV table keeps the exact
// results of principal-variation nodes under the full key, for printing the
// variation. One age counter, advanced per search, decides what goes first.
#pragma once

#include "board/types.h"

namespace search {

// A field of a table entry that several search threads read and write at
// once. Loads and stores are relaxed atomics, which compile to plain moves:
// an entry may be torn (fields from two writers), which the readers accept,
// since no field read from the table is trusted without a check (the lock
// must match the key, and every hash move passes the validity test before
// it is played).
template <typename T> struct Shared {
    T raw;

    operator T() const { return __atomic_load_n(&raw, __ATOMIC_RELAXED); }
    Shared& operator=(T v) {
        __atomic_store_n(&raw, v, __ATOMIC_RELAXED);
        return *this;
    }
    Shared& operator=(const Shared& other) { return *this = T(other); }
};

struct HashEntry {
    Shared<u32> lock;  // upper half of the position key
    Shared<u8> flags;  // HashFlag bits
    Shared<u8> age;    // the table's age when last written
    Shared<u8> upperDepth;
    Shared<u8> lowerDepth;
    Shared<u16> move;  // bits 0-14 of a Move
    Shared<i16> lowerValue;
    Shared<i16> upperValue;
    Shared<u16> unused;
};
static_assert(sizeof(HashEntry) == 16);

enum HashFlag : u8 {
    HasLower = 1,   // lower bound present
    HasUpper = 2,   // upper bound present
    CutMark = 4,    // upper bound stored by a cut node that failed low
    AllMark = 8,    // lower bound stored by an all node that failed high
    ExactEntry = 16
};

struct PvEntry {
    Shared<u32> keyLow;
    Shared<u32> keyHigh;
    Shared<i32> value;
    Shared<u16> move;  // bits 0-14 of a Move
    Shared<u8> depth;
    Shared<u8> age;
};
static_assert(sizeof(PvEntry) == 16);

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
    // Zeroes both tables and the age, the main table split over `threads`
    // threads of its own. Returns once the table is usable.
    void clear(int threads = 1);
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

    HashEntry* bucketOf(u64 key) const { return table + (u32(key) & mask); }
    PvEntry* pvBucketOf(u64 key) const { return pvTable + (u32(key) & 0xfffc); }

    void storeLower(u64 key, Move move, int depth, int value);
    void storeUpper(u64 key, int depth, int value);
    // Bounds of all nodes (lower, marked) and cut nodes (upper, marked).
    void storeLowerAll(u64 key, Move move, int depth, int value);
    void storeUpperCut(u64 key, int depth, int value);
    // Also writes the PV table.
    void storeExact(u64 key, Move move, int depth, int value);
    void pvStore(u64 key, Move move, int depth, int value);

private:
    template <bool Lower, bool Marked> void storeBound(u64 key, Move move, int depth, int value);
    HashEntry* victimOf(HashEntry* bucket) const;
    void writeFresh(HashEntry* e, u32 lock, u8 flags, Move move, int lowerDepth, int lowerValue, int upperDepth,
                    int upperValue) const;

    HashEntry* table = nullptr;
    u64 entries = 0;
    u32 mask = 0;  // turns the low half of a key into its bucket's first entry
    i32 currentAge = 0;
    bool written = false;  // a search ran since the table was last zero
    bool fresh = false;    // newly allocated: zero, but perhaps not yet resident
    PvEntry* pvTable = nullptr;
};

}  // namespace search
