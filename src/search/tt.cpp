#include "search/tt.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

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


// Tables of 2 MiB or more are aligned to 2 MiB and offered huge pages, which
// makes the first clear several times faster and saves TLB misses in the
// search; smaller ones are aligned to a bucket.
HashEntry* allocateEntries(u64 entries) {
    constexpr std::size_t HugePage = std::size_t(1) << 21;
    const std::size_t bytes = entries * sizeof(HashEntry);
    const bool huge = bytes >= HugePage;
    void* p = std::aligned_alloc(huge ? HugePage : 64, bytes);
#ifdef MADV_HUGEPAGE
    if (p && huge) madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<HashEntry*>(p);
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
    if (table != fallbackTable) std::free(table);
    delete[] pvTable;
}

bool TranspositionTable::resize(int megabytes, int threads) {
    if (table != fallbackTable) std::free(table);
    table = nullptr;
    const u64 wanted = hashEntriesFor(megabytes);
    u64 count = wanted;
    // The clear below touches every page, so the memory is really there
    // once this returns.
    while (count >= 4 && !(table = allocateEntries(count))) count /= 2;
    if (!table) {
        table = fallbackTable;
        count = 4;
    }
    entries = count;
    mask = u32(count - 1) & ~3u;
    clear(threads);
    return count == wanted;
}

int TranspositionTable::hashfull() const {
    const u64 sample = entries < 1000 ? entries : 1000;
    if (!table || sample == 0) return 0;
    u64 used = 0;
    for (u64 i = 0; i < sample; ++i) used += table[i].flags != 0 && table[i].age == currentAge;
    return int(used * 1000 / sample);
}

void TranspositionTable::clear(int threads) {
    std::memset(static_cast<void*>(pvTable), 0, sizeof(PvEntry) * PvEntries);
    currentAge = 0;
    if (!table) return;
    const std::size_t bytes = entries * sizeof(HashEntry);
    char* const base = reinterpret_cast<char*>(table);
    const u64 parts = threads > 1 && bytes >= (std::size_t(64) << 20) ? u64(threads) : 1;
    const std::size_t chunk = bytes / parts;
    std::vector<std::thread> helpers;
    for (u64 i = 1; i < parts; ++i)
        helpers.emplace_back([=] { std::memset(base + i * chunk, 0, i + 1 == parts ? bytes - i * chunk : chunk); });
    std::memset(base, 0, parts == 1 ? bytes : chunk);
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
