// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/tt.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/memory.h"

namespace search {

alignas(64) TranspositionTable::HashEntry TranspositionTable::fallbackTable[4];

// A zeroed table of `entries` entries, or nullptr. Fresh pages are zero
// already, but cost a fault (on a virtual machine, a huge page can cost
// milliseconds) when first written; the table is not touched here, so that
// the caller can make it resident on several threads at once, before a search
// and off the command loop's path (see zeroPart).
TranspositionTable::HashEntry* TranspositionTable::allocateEntries(u64 entries) {
    return static_cast<HashEntry*>(platform::allocateLarge(entries * sizeof(HashEntry)));
}

void TranspositionTable::releaseEntries(HashEntry* table, u64 entries) {
    if (table != fallbackTable) platform::releaseLarge(table, entries * sizeof(HashEntry));
}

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
    for (u64 i = 0; i < sample; ++i)
        used += flagsOf(load(table[i].head)) != 0 && ageOf(load(table[i].bounds)) == currentAge;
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

// The entry of the bucket to overwrite: entries of earlier searches before
// those of the current one, and among equal ages the shallowest; the earlier
// entry wins a tie. The score is ((age - current) & 255) * 256 + 255 -
// greater depth. Conditional moves, not branches: the scores of a bucket
// follow no pattern the processor could learn.
TranspositionTable::HashEntry* TranspositionTable::victimOf(HashEntry* b) const {
    const u64 now = u64(u8(currentAge)) << AgeShift;
    auto score = [now](const HashEntry& e) { return ((load(e.bounds) - now) >> KeepShift) ^ 255; };
    HashEntry* victim = b;
    u64 best = score(b[0]);
#pragma GCC unroll 4
    for (int i = 1; i < 4; ++i) {
        const u64 s = score(b[i]);
        const bool older = s > best;
        best = older ? s : best;
        victim = older ? b + i : victim;
    }
    return victim;
}

// A bound store (see the header). An entry updated in place keeps the other
// bound and, for an upper bound, the move; both words are written again.
template <bool Lower, bool Marked> void TranspositionTable::storeBound(u64 key, Move move, int depth, int value) {
    // `value` is already as the table keeps it (tableScore).
    constexpr u8 has = Lower ? HasLower : HasUpper, mark = Lower ? AllMark : CutMark;
    constexpr int valueShift = Lower ? 0 : 16, depthShift = Lower ? 32 : 40, otherShift = Lower ? 40 : 32;
    // What an update in place keeps of the bounds word: the other bound.
    constexpr u64 kept = u64(0xffff) << (16 - valueShift) | u64(0xff) << otherShift;
    HashEntry* b = bucketOf(key);
    const u32 lock = u32(key >> 32);
    const u8 stored = u8(depth);
    const u64 bound = u64(u16(value)) << valueShift | u64(stored) << depthShift | u64(u8(currentAge)) << AgeShift;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        const u64 head = load(b[i].head);
        if (lockOf(head) != lock) continue;
        const u64 bounds = load(b[i].bounds);
        const u8 flags = flagsOf(head);
        const int boundDepth = u8(bounds >> depthShift);
        const bool fits = Marked ? boundDepth == 0 || (flags & mark) : !(flags & ExactEntry);
        if (!fits || boundDepth > depth) continue;
        const u8 newFlags = Marked ? u8(flags | has | mark) : u8((flags & ~mark) | has);
        const u8 other = u8(bounds >> otherShift);
        store(b[i].head, headOf(lock, Lower ? move : moveOf(head), newFlags));
        store(b[i].bounds, (bounds & kept) | bound | u64(other > stored ? other : stored) << KeepShift);
        return;
    }
    HashEntry* e = victimOf(b);
    store(e->head, headOf(lock, Lower ? move : 0, Marked ? has | mark : has));
    store(e->bounds, bound | u64(stored) << KeepShift);
}

void TranspositionTable::storeLower(u64 key, Move move, int depth, int value, int ply) {
    storeBound<true, false>(key, move, depth, tableScore(value, ply));
}
void TranspositionTable::storeUpper(u64 key, int depth, int value, int ply) {
    storeBound<false, false>(key, 0, depth, tableScore(value, ply));
}
void TranspositionTable::storeLowerAll(u64 key, Move move, int depth, int value, int ply) {
    storeBound<true, true>(key, move, depth, tableScore(value, ply));
}
void TranspositionTable::storeUpperCut(u64 key, int depth, int value, int ply) {
    storeBound<false, true>(key, 0, depth, tableScore(value, ply));
}

void TranspositionTable::storeExact(u64 key, Move move, int depth, int score, int ply) {
    const int value = tableScore(score, ply);
    pvStore(key, move, depth, value);
    HashEntry* b = bucketOf(key);
    const u32 lock = u32(key >> 32);
    const u64 head = headOf(lock, move, ExactEntry), bounds = boundsOf(depth, value, depth, value, currentAge);
    for (int i = 0; i < 4; ++i) {
        if (lockOf(load(b[i].head)) != lock || greaterDepthOf(load(b[i].bounds)) > depth) continue;
        store(b[i].head, head);
        store(b[i].bounds, bounds);
        // A shallower duplicate further on is emptied and made the oldest
        // entry of the bucket, so it is the next to go.
        for (int j = i + 1; j < 4; ++j)
            if (lockOf(load(b[j].head)) == lock && greaterDepthOf(load(b[j].bounds)) <= depth) {
                store(b[j].head, 0);
                store(b[j].bounds, boundsOf(0, 0, 0, 0, currentAge + 128));
            }
        return;
    }
    HashEntry* e = victimOf(b);
    store(e->head, head);
    store(e->bounds, bounds);
}

namespace {

// The second word of a PV entry.
constexpr u64 pvData(Move move, int depth, int value, int age) {
    return u64(u32(value)) | u64(storedMove(move)) << 32 | u64(u8(depth)) << 48 | u64(u8(age)) << 56;
}
constexpr int pvDepthOf(u64 data) { return u8(data >> 48); }
constexpr int pvAgeOf(u64 data) { return u8(data >> 56); }
constexpr Move pvMoveOf(u64 data) { return Move(data >> 32) & 0xffff; }

}  // namespace

void TranspositionTable::pvStore(u64 key, Move move, int depth, int value) {
    PvEntry* b = pvBucketOf(key);
    PvEntry* e = nullptr;
    for (int i = 0; i < 4 && !e; ++i)
        if (load(b[i].key) == key) e = b + i;
    if (!e) {
        int best = -1;
        for (int i = 0; i < 4; ++i) {
            const int score = ((pvAgeOf(load(b[i].data)) - currentAge) & 255) * 256 + 256 - pvDepthOf(load(b[i].data));
            if (score > best) {
                best = score;
                e = b + i;
            }
        }
        store(e->key, key);
    }
    store(e->data, pvData(move, depth, value, currentAge));
}

Move TranspositionTable::pvMove(u64 key) const {
    const PvEntry* b = pvBucketOf(key);
    for (int i = 0; i < 4; ++i)
        if (load(b[i].key) == key) return pvMoveOf(load(b[i].data));
    return 0;
}

TableEntry TranspositionTable::entryAt(u64 key, int slot) const {
    const HashEntry& e = bucketOf(key)[slot & 3];
    return decode(load(e.head), load(e.bounds));
}

void TranspositionTable::setEntryAt(u64 key, int slot, const TableEntry& e) {
    HashEntry& to = bucketOf(key)[slot & 3];
    store(to.head, headOf(e.lock, e.move, e.flags));
    store(to.bounds, boundsOf(e.lowerDepth, e.lowerValue, e.upperDepth, e.upperValue, e.age));
}

PvRecord TranspositionTable::pvEntryAt(u64 key, int slot) const {
    const PvEntry& e = pvBucketOf(key)[slot & 3];
    const u64 data = load(e.data);
    return {load(e.key), pvMoveOf(data), i32(u32(data)), pvDepthOf(data), pvAgeOf(data)};
}

void TranspositionTable::setPvEntryAt(u64 key, int slot, const PvRecord& e) {
    PvEntry& to = pvBucketOf(key)[slot & 3];
    store(to.key, e.key);
    store(to.data, pvData(e.move, e.depth, e.value, e.age));
}

}  // namespace search
