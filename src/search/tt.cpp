#include "search/tt.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "protocol/io.h"
#include "protocol/uci.h"

namespace search {

namespace {

// Used only when not even the smallest table can be allocated.
alignas(64) HashEntry fallbackTable[4];

inline int greaterDepth(const HashEntry& e) { return e.upperDepth > e.lowerDepth ? e.upperDepth : e.lowerDepth; }

// The entry of the bucket to overwrite: entries of earlier searches before
// those of the current one, and among equal ages the shallowest; the earlier
// entry wins a tie.
inline HashEntry* victimOf(HashEntry* b) {
    HashEntry* victim = b;
    int best = -1;
    for (int i = 0; i < 4; ++i) {
        const int score = ((b[i].age - hashAge) & 255) * 256 + 256 - greaterDepth(b[i]);
        if (score > best) {
            best = score;
            victim = b + i;
        }
    }
    return victim;
}

inline void writeFresh(HashEntry* e, u32 lock, u8 flags, Move move, int lowerDepth, int lowerValue, int upperDepth,
                       int upperValue) {
    e->lock = lock;
    e->flags = flags;
    e->age = u8(hashAge);
    e->upperDepth = u8(upperDepth);
    e->lowerDepth = u8(lowerDepth);
    e->move = u16(move & 0x7fff);
    e->lowerValue = i16(lowerValue);
    e->upperValue = i16(upperValue);
}

// A bound store. The plain stores update any non-exact entry of the key
// whose bound is not deeper, and drop that bound's node mark; the marked
// stores (cut node: upper, all node: lower) update only an entry whose bound
// is missing or carries the same mark. Anything else gets a fresh entry in
// the victim's slot.
template <bool Lower, bool Marked> inline void storeBound(u64 key, Move move, int depth, int value) {
    constexpr u8 has = Lower ? HasLower : HasUpper, mark = Lower ? AllMark : CutMark;
    HashEntry* b = bucketOf(key);
    const u32 lock = u32(key >> 32);
    for (int i = 0; i < 4; ++i) {
        HashEntry& e = b[i];
        const int boundDepth = Lower ? e.lowerDepth : e.upperDepth;
        const bool fits = Marked ? boundDepth == 0 || (e.flags & mark) : !(e.flags & ExactEntry);
        if (e.lock != lock || !fits || boundDepth > depth) continue;
        if (Lower) {
            e.move = u16(move & 0x7fff);
            e.lowerDepth = u8(depth);
            e.lowerValue = i16(value);
        } else {
            e.upperDepth = u8(depth);
            e.upperValue = i16(value);
        }
        e.flags = Marked ? u8(e.flags | has | mark) : u8((e.flags & ~mark) | has);
        e.age = u8(hashAge);
        return;
    }
    const u8 flags = Marked ? has | mark : has;
    if (Lower) writeFresh(victimOf(b), lock, flags, move, depth, value, 0, 0);
    else writeFresh(victimOf(b), lock, flags, 0, 0, 0, depth, value);
}

// The table's memory as the system handed it out, for giving it back.
void* mappedBase = nullptr;
std::size_t mappedBytes = 0;

// Set by the first search after the table was allocated or cleared: until
// then every entry is still zero and a new game need not clear it.
bool tableWritten = false;

void releaseEntries() {
    if (!hashTable || hashTable == fallbackTable) return;
#ifdef MAP_ANONYMOUS
    munmap(mappedBase, mappedBytes);
#else
    std::free(mappedBase);
#endif
    mappedBase = nullptr;
    mappedBytes = 0;
}

// A zeroed table of `entries` entries, or nullptr. Fresh anonymous pages are
// zero already and cost nothing until first written, so the table is neither
// cleared nor touched here: start-up and a new Hash size stay fast, and the
// memory becomes resident as the search fills it. Tables of 2 MiB or more are
// aligned to 2 MiB and offered huge pages (fewer page faults and TLB misses);
// smaller ones are page-aligned.
HashEntry* allocateEntries(u64 entries) {
    constexpr std::size_t HugePage = std::size_t(1) << 21;
    const std::size_t bytes = entries * sizeof(HashEntry);
    const bool huge = bytes >= HugePage;
#ifdef MAP_ANONYMOUS
    const std::size_t span = huge ? bytes + HugePage : bytes;
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    char* start = static_cast<char*>(p);
    if (huge) {
        // Give back the parts before and after the aligned span.
        char* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(start) + HugePage - 1) & ~(HugePage - 1));
        if (aligned > start) munmap(start, std::size_t(aligned - start));
        const std::size_t tail = span - std::size_t(aligned - start) - bytes;
        if (tail) munmap(aligned + bytes, tail);
        start = aligned;
#ifdef MADV_HUGEPAGE
        madvise(start, bytes, MADV_HUGEPAGE);
#endif
    }
    mappedBase = start;
    mappedBytes = bytes;
    return reinterpret_cast<HashEntry*>(start);
#else
    void* p = std::aligned_alloc(huge ? HugePage : 64, bytes);
    if (p) std::memset(p, 0, bytes);
    mappedBase = p;
    mappedBytes = bytes;
    return static_cast<HashEntry*>(p);
#endif
}

// Zeroes `bytes` bytes from `start`, split into `threads` contiguous parts of
// whole cache lines, each written by its own thread (the calling thread
// takes the first part).
void zeroInParallel(void* start, std::size_t bytes, int threads) {
    char* base = static_cast<char*>(start);
    const std::size_t lines = bytes / 64;
    if (threads < 1) threads = 1;
    if (u64(threads) > lines) threads = lines ? int(lines) : 1;
    if (threads == 1) {
        std::memset(base, 0, bytes);
        return;
    }
    const std::size_t part = lines / std::size_t(threads) * 64;
    std::vector<std::thread> helpers;
    helpers.reserve(std::size_t(threads - 1));
    for (int i = 1; i < threads; ++i) {
        char* from = base + part * std::size_t(i);
        const std::size_t n = i == threads - 1 ? bytes - part * std::size_t(i) : part;
        helpers.emplace_back([from, n] { std::memset(from, 0, n); });
    }
    std::memset(base, 0, part);
    for (std::thread& t : helpers) t.join();
}

}  // namespace

u64 hashEntriesFor(int megabytes) {
    const u64 limit = u64(megabytes) * 65536;
    u64 entries = 4;
    while (entries * 2 <= limit) entries *= 2;
    return entries;
}

void allocateHash() {
    // The PV table starts out zero with the program; later it may hold entries.
    const bool firstTable = hashTable == nullptr;
    releaseEntries();
    hashTable = nullptr;
    const u64 wanted = hashEntriesFor(protocol::hashMegabytes);
    u64 entries = wanted;
    while (entries >= 4 && !(hashTable = allocateEntries(entries))) entries /= 2;
    if (!hashTable) {
        hashTable = fallbackTable;
        entries = 4;
        std::memset(static_cast<void*>(fallbackTable), 0, sizeof fallbackTable);
    }
    if (entries != wanted)
        io::say("info string Hash %d MB not available, using %llu KB\n", protocol::hashMegabytes,
                static_cast<unsigned long long>(entries * sizeof(HashEntry) / 1024));
    hashEntries = entries;
    hashMask = u32(entries - 1) & ~3u;
    if (!firstTable) std::memset(static_cast<void*>(pvTable), 0, sizeof pvTable);
    hashAge = 0;
    tableWritten = false;
}

void clearHash(int threads) {
    zeroInParallel(hashTable, hashEntries * sizeof(HashEntry), threads);
    std::memset(static_cast<void*>(pvTable), 0, sizeof pvTable);
    hashAge = 0;
    tableWritten = false;
}

void clearHashIfUsed(int threads) {
    if (tableWritten) clearHash(threads);
    else hashAge = 0;
}

void advanceAge() {
    hashAge = (hashAge + 1) & 255;
    tableWritten = true;
}

void storeLower(u64 key, Move move, int depth, int value) { storeBound<true, false>(key, move, depth, value); }
void storeUpper(u64 key, int depth, int value) { storeBound<false, false>(key, 0, depth, value); }
void storeLowerAll(Move move, int depth, int value) { storeBound<true, true>(board::curPly->key, move, depth, value); }
void storeUpperCut(int depth, int value) { storeBound<false, true>(board::curPly->key, 0, depth, value); }

void storeExact(Move move, int depth, int value) {
    pvStore(move, depth, value);
    const u64 key = board::curPly->key;
    HashEntry* b = bucketOf(key);
    const u32 lock = u32(key >> 32);
    for (int i = 0; i < 4; ++i) {
        if (b[i].lock != lock || greaterDepth(b[i]) > depth) continue;
        writeFresh(b + i, lock, ExactEntry, move, depth, value, depth, value);
        // A shallower duplicate further on is emptied and made the oldest
        // entry of the bucket, so it is the next to go.
        for (int j = i + 1; j < 4; ++j)
            if (b[j].lock == lock && greaterDepth(b[j]) <= depth) {
                b[j] = HashEntry{};
                b[j].age = u8(hashAge + 128);
            }
        return;
    }
    writeFresh(victimOf(b), lock, ExactEntry, move, depth, value, depth, value);
}

void pvStore(Move move, int depth, int value) {
    const u64 key = board::curPly->key;
    const u32 low = u32(key), high = u32(key >> 32);
    PvEntry* b = pvBucketOf(key);
    PvEntry* e = nullptr;
    for (int i = 0; i < 4 && !e; ++i)
        if (b[i].keyLow == low && b[i].keyHigh == high) e = b + i;
    if (!e) {
        int best = -1;
        for (int i = 0; i < 4; ++i) {
            const int score = ((b[i].age - hashAge) & 255) * 256 + 256 - b[i].depth;
            if (score > best) {
                best = score;
                e = b + i;
            }
        }
        e->keyLow = low;
        e->keyHigh = high;
    }
    e->value = value;
    e->move = u16(move & 0x7fff);
    e->depth = u8(depth);
    e->age = u8(hashAge);
}

}  // namespace search
