#include "search/tt.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace search {

namespace {

// Used only when not even the smallest table can be allocated.
alignas(64) HashEntry fallbackTable[4];

inline int greaterDepth(const HashEntry& e) {
    const int upper = e.upperDepth, lower = e.lowerDepth;
    return upper > lower ? upper : lower;
}


// A zeroed table of `entries` entries, or nullptr. Fresh anonymous pages are
// zero already, but cost a fault (on a virtual machine, a huge page can cost
// milliseconds) when first written; the table is not touched here, so that
// the caller can make it resident on several threads at once, before a search
// and off the command loop's path (see zeroPart). Tables of 2 MiB or more are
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
    return reinterpret_cast<HashEntry*>(start);
#else
    void* p = std::aligned_alloc(huge ? HugePage : 64, bytes);
    if (p) std::memset(p, 0, bytes);
    return static_cast<HashEntry*>(p);
#endif
}

void releaseEntries(HashEntry* table, u64 entries) {
    if (!table || table == fallbackTable) return;
#ifdef MAP_ANONYMOUS
    munmap(table, entries * sizeof(HashEntry));
#else
    std::free(table);
#endif
}

}  // namespace

u64 hashEntriesFor(int megabytes) {
    const u64 limit = u64(megabytes) * 65536;
    u64 entries = 4;
    while (entries * 2 <= limit) entries *= 2;
    return entries;
}

TranspositionTable::TranspositionTable() : pvTable(new PvEntry[PvEntries]()) {}

TranspositionTable::~TranspositionTable() {
    releaseEntries(table, entries);
    delete[] pvTable;
}

bool TranspositionTable::resize(int megabytes) {
    releaseEntries(table, entries);
    table = nullptr;
    const u64 wanted = hashEntriesFor(megabytes);
    u64 count = wanted;
    while (count >= 4 && !(table = allocateEntries(count))) count /= 2;
    if (!table) {
        table = fallbackTable;
        count = 4;
        std::memset(static_cast<void*>(fallbackTable), 0, sizeof fallbackTable);
    }
    entries = count;
    mask = u32(count - 1) & ~3u;
    // The new table is zero already; the PV table and the age start afresh.
    std::memset(static_cast<void*>(pvTable), 0, sizeof(PvEntry) * PvEntries);
    currentAge = 0;
    written = false;
    fresh = table != fallbackTable;
    return count == wanted;
}

int TranspositionTable::hashfull() const {
    const u64 sample = entries < 1000 ? entries : 1000;
    if (!table || sample == 0) return 0;
    u64 used = 0;
    for (u64 i = 0; i < sample; ++i) used += table[i].flags != 0 && table[i].age == currentAge;
    return int(used * 1000 / sample);
}

void TranspositionTable::beginClear() {
    std::memset(static_cast<void*>(pvTable), 0, sizeof(PvEntry) * PvEntries);
    currentAge = 0;
    written = false;
    fresh = false;
}

void TranspositionTable::zeroPart(int part, int parts) {
    if (!table || parts < 1 || part < 0 || part >= parts) return;
    char* const base = reinterpret_cast<char*>(table);
    const std::size_t bytes = entries * sizeof(HashEntry), lines = bytes / 64;
    const std::size_t from = lines * std::size_t(part) / std::size_t(parts) * 64;
    const std::size_t to = part == parts - 1 ? bytes : lines * std::size_t(part + 1) / std::size_t(parts) * 64;
    if (to <= from) return;
    if (!fresh) {
        std::memset(base + from, 0, to - from);
        return;
    }
    // Fresh pages are zero already: one write to each page makes it resident
    // (the system zeroes it), and writing the rest again would only double
    // the work.
    constexpr std::size_t Page = 4096;
    volatile char* const bytesOf = base;
    for (std::size_t at = from; at < to; at = (at / Page + 1) * Page) bytesOf[at] = 0;
}

void TranspositionTable::clear(int threads) {
    beginClear();
    if (threads < 1) threads = 1;
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i) helpers.emplace_back([this, i, threads] { zeroPart(i, threads); });
    zeroPart(0, threads);
    for (std::thread& t : helpers) t.join();
}

// The entry of the bucket to overwrite: entries of earlier searches before
// those of the current one, and among equal ages the shallowest; the earlier
// entry wins a tie.
HashEntry* TranspositionTable::victimOf(HashEntry* b) const {
    HashEntry* victim = b;
    int best = -1;
    for (int i = 0; i < 4; ++i) {
        const int score = ((b[i].age - currentAge) & 255) * 256 + 256 - greaterDepth(b[i]);
        if (score > best) {
            best = score;
            victim = b + i;
        }
    }
    return victim;
}

void TranspositionTable::writeFresh(HashEntry* e, u32 lock, u8 flags, Move move, int lowerDepth, int lowerValue,
                                    int upperDepth, int upperValue) const {
    e->lock = lock;
    e->flags = flags;
    e->age = u8(currentAge);
    e->upperDepth = u8(upperDepth);
    e->lowerDepth = u8(lowerDepth);
    e->move = u16(storedMove(move));
    e->lowerValue = i16(lowerValue);
    e->upperValue = i16(upperValue);
}

// A bound store. The plain stores update any non-exact entry of the key
// whose bound is not deeper, and drop that bound's node mark; the marked
// stores (cut node: upper, all node: lower) update only an entry whose bound
// is missing or carries the same mark. Anything else gets a fresh entry in
// the victim's slot.
template <bool Lower, bool Marked> void TranspositionTable::storeBound(u64 key, Move move, int depth, int value) {
    constexpr u8 has = Lower ? HasLower : HasUpper, mark = Lower ? AllMark : CutMark;
    HashEntry* b = bucketOf(key);
    const u32 lock = u32(key >> 32);
    for (int i = 0; i < 4; ++i) {
        HashEntry& e = b[i];
        const int boundDepth = Lower ? e.lowerDepth : e.upperDepth;
        const bool fits = Marked ? boundDepth == 0 || (e.flags & mark) : !(e.flags & ExactEntry);
        if (e.lock != lock || !fits || boundDepth > depth) continue;
        if (Lower) {
            e.move = u16(storedMove(move));
            e.lowerDepth = u8(depth);
            e.lowerValue = i16(value);
        } else {
            e.upperDepth = u8(depth);
            e.upperValue = i16(value);
        }
        e.flags = Marked ? u8(e.flags | has | mark) : u8((e.flags & ~mark) | has);
        e.age = u8(currentAge);
        return;
    }
    const u8 flags = Marked ? has | mark : has;
    if (Lower) writeFresh(victimOf(b), lock, flags, move, depth, value, 0, 0);
    else writeFresh(victimOf(b), lock, flags, 0, 0, 0, depth, value);
}

void TranspositionTable::storeLower(u64 key, Move move, int depth, int value) { storeBound<true, false>(key, move, depth, value); }
void TranspositionTable::storeUpper(u64 key, int depth, int value) { storeBound<false, false>(key, 0, depth, value); }
void TranspositionTable::storeLowerAll(u64 key, Move move, int depth, int value) { storeBound<true, true>(key, move, depth, value); }
void TranspositionTable::storeUpperCut(u64 key, int depth, int value) { storeBound<false, true>(key, 0, depth, value); }

void TranspositionTable::storeExact(u64 key, Move move, int depth, int value) {
    pvStore(key, move, depth, value);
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
                b[j].age = u8(currentAge + 128);
            }
        return;
    }
    writeFresh(victimOf(b), lock, ExactEntry, move, depth, value, depth, value);
}

void TranspositionTable::pvStore(u64 key, Move move, int depth, int value) {
    const u32 low = u32(key), high = u32(key >> 32);
    PvEntry* b = pvBucketOf(key);
    PvEntry* e = nullptr;
    for (int i = 0; i < 4 && !e; ++i)
        if (b[i].keyLow == low && b[i].keyHigh == high) e = b + i;
    if (!e) {
        int best = -1;
        for (int i = 0; i < 4; ++i) {
            const int score = ((b[i].age - currentAge) & 255) * 256 + 256 - b[i].depth;
            if (score > best) {
                best = score;
                e = b + i;
            }
        }
        e->keyLow = low;
        e->keyHigh = high;
    }
    e->value = value;
    e->move = u16(storedMove(move));
    e->depth = u8(depth);
    e->age = u8(currentAge);
}

}  // namespace search
