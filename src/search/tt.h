// The transposition table and the PV table. The transposition table keeps,
// per position, a lower and an upper bound with separate depths and a best
// move, in buckets of four 16-byte entries; the PV table keeps the exact
// results of principal-variation nodes under the full key, for printing the
// variation. One age counter, advanced per search, decides what goes first.
#pragma once

#include "board/board.h"
#include "board/types.h"

namespace search {

struct HashEntry {
    u32 lock;  // upper half of the position key
    u8 flags;  // HashFlag bits
    u8 age;    // hashAge when last written
    u8 upperDepth;
    u8 lowerDepth;
    u16 move;  // bits 0-14 of a Move
    i16 lowerValue;
    i16 upperValue;
    u16 unused;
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
    u32 keyLow;
    u32 keyHigh;
    i32 value;
    u16 move;  // bits 0-14 of a Move
    u8 depth;
    u8 age;
};
static_assert(sizeof(PvEntry) == 16);

constexpr int PvEntries = 65536;

// The table, its entry count (a power of two) and the mask that turns the
// low half of a key into the index of its bucket's first entry.
inline HashEntry* hashTable = nullptr;
inline u64 hashEntries = 0;
inline u32 hashMask = 0;
// 0..255; advanced once per search.
inline i32 hashAge = 0;
inline PvEntry pvTable[PvEntries];

// Entries for a table of `megabytes` MiB: the largest power of two whose
// entries fit.
u64 hashEntriesFor(int megabytes);

// (Re)allocates the table for protocol::hashMegabytes as fresh zero memory
// and resets the PV table and the age. When the memory cannot be had it keeps
// the largest power-of-two size that can, and says so in an "info string"
// line; it never leaves the engine without a table.
void allocateHash();
// Zeroes both tables and the age, the main table split over `threads`
// threads. Returns once the table is usable.
void clearHash(int threads = 1);
// The same, but only when a search has used the table since it was
// allocated or cleared (new game): an unused table is still zero.
void clearHashIfUsed(int threads = 1);
// Once per search, before it stores anything.
void advanceAge();

inline HashEntry* bucketOf(u64 key) { return hashTable + (u32(key) & hashMask); }
inline PvEntry* pvBucketOf(u64 key) { return pvTable + (u32(key) & 0xfffc); }

void storeLower(u64 key, Move move, int depth, int value);
void storeUpper(u64 key, int depth, int value);
// The stores below use the key of the current record.
void storeLowerAll(Move move, int depth, int value);
void storeUpperCut(int depth, int value);
// Also writes the PV table.
void storeExact(Move move, int depth, int value);
void pvStore(Move move, int depth, int value);

}  // namespace search
