// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/tt.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "protocol/uci.h"
#include "support/engine.h"
#include "support/own_game.h"

namespace search {
namespace {

// A table of the tests' own, 4 MiB.
TranspositionTable& tt() {
    static TranspositionTable table;
    return table;
}

// Clears the table as the thread pool does: beginClear, then the main table
// zeroed in `parts` parts, each on a thread of its own.
void clearTable(int parts = 1) {
    tt().beginClear();
    std::vector<std::thread> zeroing;
    for (int i = 0; i < parts; ++i) zeroing.emplace_back([i, parts] { tt().zeroPart(i, parts); });
    for (std::thread& t : zeroing) t.join();
}

// Keys that share one bucket and differ in their locks.
constexpr u64 keyWithLock(u32 lock) { return (u64(lock) << 32) | 0x1234567cu; }
const u64 K = keyWithLock(0xabcdef01u);

class HashTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tt().resize(4); }
    void SetUp() override {
        clearTable();
        savedKey = pos.curPly->key;
        pos.curPly->key = K;
    }
    void TearDown() override { pos.curPly->key = savedKey; }
    // Entry i of the tests' bucket.
    static TableEntry at(int i) { return tt().entryAt(K, i); }
    // Puts an entry for `lock` into slot i of the bucket.
    static void place(int i, u32 lock, int age, int lowerDepth, int upperDepth, u8 flags) {
        TableEntry e;
        e.lock = lock;
        e.age = u8(age);
        e.lowerDepth = lowerDepth;
        e.upperDepth = upperDepth;
        e.flags = flags;
        tt().setEntryAt(K, i, e);
    }
    // Slot that holds `lock` after a lower store under a new key, given the
    // bucket as prepared by the test.
    static int victimSlot() {
        const u32 lock = 0x55555555u;
        tt().storeLower(keyWithLock(lock), 0, 1, 0, 0);
        for (int i = 0; i < 4; ++i)
            if (at(i).lock == lock) return i;
        return -1;
    }
    u64 savedKey = 0;
};

TEST_F(HashTable, SizeIsTheLargestPowerOfTwoThatFits) {
    EXPECT_EQ(hashEntriesFor(64), 4194304u);
    EXPECT_EQ(hashEntriesFor(100), 4194304u);
    EXPECT_EQ(hashEntriesFor(4), 262144u);
    EXPECT_EQ(hashEntriesFor(2048), 134217728u);
    EXPECT_EQ(tt().entryCount(), 262144u);
    // The bucket is bits 2-17 of the key: the last bucket starts at entry
    // 262140, and the first again after it.
    TableEntry e;
    e.lock = 77;
    tt().setEntryAt(0xffffffffu, 0, e);
    tt().setEntryAt(0x40000u, 0, e);
    EXPECT_EQ(tt().entryAt(0x3fffcu, 0).lock, 77u);
    EXPECT_EQ(tt().entryAt(0xfffffffcu, 0).lock, 77u);
    EXPECT_EQ(tt().entryAt(0x3fff8u, 0).lock, 0u);
    EXPECT_EQ(tt().entryAt(0, 0).lock, 77u);
}

TEST_F(HashTable, ReallocationClearsTablesAndAge) {
    tt().storeExact(pos.curPly->key, 0x123, 7, 55, 0);
    tt().advanceAge();
    tt().resize(4);
    EXPECT_EQ(tt().age(), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(at(i).lock, 0u);
        EXPECT_EQ(tt().pvEntryAt(K, i).key, 0u);
    }
}

// Every entry of both tables is empty after a clear, however many threads
// share the work, and so is a table freshly allocated after a search.
TEST_F(HashTable, ClearsAndNewTablesLeaveNothingStored) {
    // Bucket b holds the keys 4b .. 4b + 3.
    const u64 buckets = tt().entryCount() / 4, pvBuckets = PvEntries / 4;
    TableEntry full;
    full.lock = 0xffffffffu;
    full.move = 0x7fff;
    full.flags = 0xff;
    full.age = 0xff;
    full.lowerDepth = full.upperDepth = 255;
    full.lowerValue = full.upperValue = -1;
    const PvRecord fullPv{~u64{0}, 0xffff, -1, 255, 255};
    auto fill = [&] {
        for (u64 b = 0; b < buckets; ++b)
            for (int i = 0; i < 4; ++i) tt().setEntryAt(4 * b, i, full);
        for (u64 b = 0; b < pvBuckets; ++b)
            for (int i = 0; i < 4; ++i) tt().setPvEntryAt(4 * b, i, fullPv);
        tt().advanceAge();
    };
    auto expectEmpty = [&](const char* what) {
        std::size_t set = 0;
        for (u64 b = 0; b < buckets; ++b)
            for (int i = 0; i < 4; ++i) {
                const TableEntry e = tt().entryAt(4 * b, i);
                set += e.lock || e.move || e.flags || e.age || e.lowerDepth || e.upperDepth || e.lowerValue ||
                       e.upperValue;
            }
        for (u64 b = 0; b < pvBuckets; ++b)
            for (int i = 0; i < 4; ++i) {
                const PvRecord e = tt().pvEntryAt(4 * b, i);
                set += e.key || e.move || e.value || e.depth || e.age;
            }
        EXPECT_EQ(set, 0u) << what;
        EXPECT_EQ(tt().age(), 0) << what;
    };
    for (int threads : {1, 2, 3, 7}) {
        fill();
        clearTable(threads);
        expectEmpty(("clear with " + std::to_string(threads) + " threads").c_str());
    }
    // A search marks the table used until it is cleared again.
    fill();
    EXPECT_TRUE(tt().used());
    clearTable();
    EXPECT_FALSE(tt().used());
    fill();
    tt().resize(4);
    expectEmpty("reallocation");
    EXPECT_EQ(tt().entryCount(), 262144u);
}

TEST_F(HashTable, BoundsOfOnePositionShareAnEntry) {
    tt().storeLower(K, 0x1111, 6, 40, 0);
    tt().storeUpper(K, 4, 90, 0);
    const TableEntry e = at(0);
    EXPECT_EQ(e.lock, u32(K >> 32));
    EXPECT_EQ(e.flags, HasLower | HasUpper);
    EXPECT_EQ(e.lowerDepth, 6);
    EXPECT_EQ(e.lowerValue, 40);
    EXPECT_EQ(e.upperDepth, 4);
    EXPECT_EQ(e.upperValue, 90);
    EXPECT_EQ(e.move, 0x1111);
    EXPECT_EQ(at(1).lock, 0u);
    // A deeper lower bound updates in place, even with move 0; the move is
    // kept to 15 bits.
    tt().storeLower(K, 0, 8, -3, 0);
    EXPECT_EQ(at(0).lowerDepth, 8);
    EXPECT_EQ(at(0).move, 0);
    tt().storeLower(K, 0xffff, 8, -3, 0);
    EXPECT_EQ(at(0).move, 0x7fff);
    // A shallower one does not fit and goes to the next free slot.
    tt().storeLower(K, 0x2222, 5, 1, 0);
    EXPECT_EQ(at(0).lowerDepth, 8);
    EXPECT_EQ(at(1).lock, u32(K >> 32));
    EXPECT_EQ(at(1).lowerDepth, 5);
    EXPECT_EQ(at(1).upperDepth, 0);
    EXPECT_EQ(at(1).flags, HasLower);
}

// Every field keeps its full range through a store and a probe, and none
// spills into its neighbours (the values are signed, the depths are not).
TEST_F(HashTable, EntriesRoundTripAtTheEdgesOfTheirFields) {
    struct Case {
        Move move;
        int lowerDepth, lowerValue, upperDepth, upperValue;
    };
    const Case cases[] = {
        {0x7fff, 255, -32768, 255, 32767},
        {0x0001, 1, -1, 254, -1},
        {0x4000, 200, 32767, 1, -32768},
        {0, 0, 0, 3, -30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        clearTable();
        if (c.lowerDepth) tt().storeLower(K, c.move, c.lowerDepth, c.lowerValue, 0);
        tt().storeUpper(K, c.upperDepth, c.upperValue, 0);
        int read = 0;
        TableEntry seen;
        const Probe found = tt().probe(K, 0, [&](const TableEntry& e) {
            ++read;
            seen = e;
            return ProbeStep::Next;
        });
        ASSERT_EQ(read, 1);
        EXPECT_EQ(found.move, c.lowerDepth ? c.move : 0u);
        EXPECT_EQ(seen.lock, u32(K >> 32));
        EXPECT_EQ(seen.move, c.lowerDepth ? c.move : 0u);
        EXPECT_EQ(seen.lowerDepth, c.lowerDepth);
        EXPECT_EQ(seen.lowerValue, c.lowerDepth ? c.lowerValue : 0);
        EXPECT_EQ(seen.upperDepth, c.upperDepth);
        EXPECT_EQ(seen.upperValue, c.upperValue);
        EXPECT_EQ(seen.flags, c.lowerDepth ? HasLower | HasUpper : HasUpper);
        EXPECT_EQ(seen.age, 0);
        // The same through an exact store over it, and a raw entry read back
        // as set.
        const int d = seen.depth();
        tt().storeExact(K, c.move, d, c.upperValue, 0);
        EXPECT_EQ(at(0).flags, ExactEntry);
        EXPECT_EQ(at(0).move, c.move);
        EXPECT_EQ(at(0).lowerDepth, d);
        EXPECT_EQ(at(0).upperDepth, d);
        EXPECT_EQ(at(0).lowerValue, c.upperValue);
        EXPECT_EQ(at(0).upperValue, c.upperValue);
        TableEntry raw;
        raw.lock = 0xfedcba98u;
        raw.move = c.move;
        raw.flags = u8(c.lowerDepth);
        raw.age = u8(c.upperDepth);
        raw.lowerDepth = c.lowerDepth;
        raw.lowerValue = c.lowerValue;
        raw.upperDepth = c.upperDepth;
        raw.upperValue = c.upperValue;
        tt().setEntryAt(K, 2, raw);
        const TableEntry back = at(2);
        EXPECT_EQ(back.lock, raw.lock);
        EXPECT_EQ(back.move, raw.move);
        EXPECT_EQ(back.flags, raw.flags);
        EXPECT_EQ(back.age, raw.age);
        EXPECT_EQ(back.lowerDepth, raw.lowerDepth);
        EXPECT_EQ(back.lowerValue, raw.lowerValue);
        EXPECT_EQ(back.upperDepth, raw.upperDepth);
        EXPECT_EQ(back.upperValue, raw.upperValue);
    }
}

// A probe reads only the position's own entries, in bucket order, up to the
// one its reader stops at; the hash move is the deepest lower bound's move
// among those read, the earlier on a tie; only entries the reader renews
// take the current age.
TEST_F(HashTable, ProbeReadsThePositionsEntriesInOrder) {
    const u32 lock = u32(K >> 32);
    tt().advanceAge();
    tt().advanceAge();  // age 2
    auto put = [](int i, u32 lock, Move move, int lowerDepth, int upperDepth) {
        TableEntry e;
        e.lock = lock;
        e.move = move;
        e.flags = u8((lowerDepth ? HasLower : 0) | (upperDepth ? HasUpper : 0));
        e.lowerDepth = lowerDepth;
        e.upperDepth = upperDepth;
        e.lowerValue = 10 * i;
        tt().setEntryAt(K, i, e);
    };
    put(0, lock, 0x101, 4, 0);
    put(1, lock ^ 1, 0x202, 30, 0);  // another position
    put(2, lock, 0x303, 6, 0);
    put(3, lock, 0x404, 6, 9);
    std::vector<int> order;
    Probe found = tt().probe(K, 0, [&](const TableEntry& e) {
        order.push_back(e.lowerValue / 10);
        return ProbeStep::Next;
    });
    EXPECT_EQ(order, (std::vector<int>{0, 2, 3}));
    EXPECT_FALSE(found.stopped);
    EXPECT_EQ(found.move, 0x303u);  // depth 6 first at slot 2; slot 3 only ties
    // A lower bound without a move gives none.
    put(2, lock, 0, 6, 0);
    EXPECT_EQ(tt().probe(K, 0, [](const TableEntry&) { return ProbeStep::Next; }).move, 0x404u);
    // Stopping at slot 2 leaves slot 3 unread, and renews slot 2 alone.
    order.clear();
    found = tt().probe(K, 0, [&](const TableEntry& e) {
        order.push_back(e.lowerValue / 10);
        return e.lowerValue == 20 ? ProbeStep::RenewStop : ProbeStep::Next;
    });
    EXPECT_EQ(order, (std::vector<int>{0, 2}));
    EXPECT_TRUE(found.stopped);
    EXPECT_EQ(found.move, 0x101u);
    EXPECT_EQ(at(0).age, 0);
    EXPECT_EQ(at(2).age, 2);
    EXPECT_EQ(at(3).age, 0);
    // Renewing and reading on; the renewal changes nothing else.
    tt().probe(K, 0, [](const TableEntry&) { return ProbeStep::RenewNext; });
    EXPECT_EQ(at(0).age, 2);
    EXPECT_EQ(at(1).age, 0);
    EXPECT_EQ(at(3).age, 2);
    EXPECT_EQ(at(3).move, 0x404u);
    EXPECT_EQ(at(3).upperDepth, 9);
    EXPECT_EQ(at(3).lowerValue, 30);
    // A key of the same bucket with no entry reads nothing.
    EXPECT_FALSE(tt().probe(keyWithLock(12345), 0, [](const TableEntry&) { return ProbeStep::Stop; }).stopped);
}

TEST_F(HashTable, NodeMarksDecideInPlaceUpdates) {
    struct Case {
        u8 flags;
        int lower, upper;
        void (*store)();
        bool inPlace;
        u8 flagsAfter;
    };
    const Case cases[] = {
        // Plain stores drop the mark of the bound they replace.
        {HasLower | AllMark, 3, 0, [] { tt().storeLower(K, 1, 3, 0, 0); }, true, HasLower},
        {HasUpper | CutMark | HasLower | AllMark, 2, 3, [] { tt().storeUpper(K, 3, 0, 0); }, true,
         HasUpper | HasLower | AllMark},
        // Cut and all stores update an unmarked entry only where their bound
        // is missing.
        {HasUpper, 0, 3, [] { tt().storeUpperCut(pos.curPly->key, 5, 0, 0); }, false, 0},
        {HasLower, 0, 0, [] { tt().storeUpperCut(pos.curPly->key, 5, 0, 0); }, true, HasLower | HasUpper | CutMark},
        {HasUpper | CutMark, 0, 3, [] { tt().storeUpperCut(pos.curPly->key, 5, 0, 0); }, true, HasUpper | CutMark},
        {HasUpper | CutMark, 0, 6, [] { tt().storeUpperCut(pos.curPly->key, 5, 0, 0); }, false, 0},
        {HasLower, 3, 0, [] { tt().storeLowerAll(pos.curPly->key, 1, 5, 0, 0); }, false, 0},
        {HasUpper, 0, 4, [] { tt().storeLowerAll(pos.curPly->key, 1, 5, 0, 0); }, true, HasUpper | HasLower | AllMark},
        {HasLower | AllMark, 5, 0, [] { tt().storeLowerAll(pos.curPly->key, 1, 5, 0, 0); }, true, HasLower | AllMark},
        // An exact entry is never changed by a bound store.
        {ExactEntry, 2, 2, [] { tt().storeLower(K, 1, 5, 0, 0); }, false, 0},
        {ExactEntry, 2, 2, [] { tt().storeUpper(K, 5, 0, 0); }, false, 0},
        // An exact store needs both depths within its own.
        {HasLower | HasUpper, 4, 6, [] { tt().storeExact(pos.curPly->key, 1, 5, 0, 0); }, false, 0},
        {HasLower | HasUpper, 5, 3, [] { tt().storeExact(pos.curPly->key, 1, 5, 0, 0); }, true, ExactEntry},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        clearTable();
        place(0, u32(K >> 32), 0, c.lower, c.upper, c.flags);
        c.store();
        if (c.inPlace) {
            EXPECT_EQ(at(0).flags, c.flagsAfter);
            EXPECT_EQ(at(1).lock, 0u);
        } else {
            EXPECT_EQ(at(0).flags, c.flags);
            EXPECT_EQ(at(1).lock, u32(K >> 32));
        }
    }
}

TEST_F(HashTable, VictimIsTheMostRecentEarlierSearchThenTheShallowest) {
    for (int i = 0; i < 3; ++i) tt().advanceAge();  // age 3
    // Current search, depths 0 and 40; one search old, depth 255; two old.
    place(0, 1, 3, 0, 0, HasLower);
    place(1, 2, 3, 40, 0, HasLower);
    place(2, 3, 2, 255, 10, HasLower | HasUpper);
    place(3, 4, 1, 1, 0, HasLower);
    EXPECT_EQ(victimSlot(), 2);  // 255 x 256 + 1 beats 254 x 256 + 255 and 256
    place(2, 3, 3, 1, 0, HasLower);
    EXPECT_EQ(victimSlot(), 3);
    // Among the current search's entries the shallowest goes, the earlier on
    // a tie.
    place(2, 3, 3, 1, 0, HasLower);
    place(3, 4, 3, 0, 0, HasLower);
    EXPECT_EQ(victimSlot(), 0);
}

TEST_F(HashTable, ExactEntryBesideBoundEntries) {
    // An exact entry for K, a deeper lower bound for K, two other positions.
    place(0, u32(K >> 32), 0, 6, 6, ExactEntry);
    place(1, u32(K >> 32), 0, 9, 0, HasLower);
    place(2, 7, 0, 2, 0, HasLower);
    place(3, 8, 0, 12, 0, HasLower);
    // The lower store does not touch the exact entry but updates the bound
    // entry beside it.
    tt().storeLower(K, 5, 10, 77, 0);
    EXPECT_EQ(at(0).flags, ExactEntry);
    EXPECT_EQ(at(1).lowerDepth, 10);
    EXPECT_EQ(at(1).lowerValue, 77);
    // An upper store cannot use the exact entry; the bound entry takes it.
    tt().storeUpper(K, 3, 20, 0);
    EXPECT_EQ(at(1).upperDepth, 3);
    EXPECT_EQ(at(1).flags, HasLower | HasUpper);
    // An exact store over the deeper bound entry (depth 10 > 8) updates the
    // first exact entry in place and leaves the deeper one.
    tt().storeExact(pos.curPly->key, 0x99, 8, 5, 0);
    EXPECT_EQ(at(0).lowerDepth, 8);
    EXPECT_EQ(at(0).move, 0x99);
    EXPECT_EQ(at(1).lowerDepth, 10);
}

TEST_F(HashTable, ExactStoreOverDeeperBoundUsesTheVictim) {
    place(0, u32(K >> 32), 0, 9, 0, HasLower);
    place(1, 7, 0, 20, 0, HasLower);
    place(2, 8, 0, 20, 0, HasLower);
    place(3, 9, 0, 20, 0, HasLower);
    // The deeper entry for K is the shallowest of the bucket, so it is lost.
    tt().storeExact(pos.curPly->key, 0x42, 5, 11, 0);
    EXPECT_EQ(at(0).flags, ExactEntry);
    EXPECT_EQ(at(0).lowerDepth, 5);
    EXPECT_EQ(at(0).upperValue, 11);
    EXPECT_EQ(at(0).move, 0x42);
}

TEST_F(HashTable, ExactStoreClearsShallowerDuplicates) {
    tt().storeLower(K, 1, 5, 10, 0);  // slot 0
    tt().storeLower(K, 2, 3, 20, 0);  // does not fit slot 0: slot 1
    tt().storeUpper(K, 30, 0, 0);     // slot 0 takes the upper bound in place
    tt().storeLower(K, 3, 4, 20, 0);  // slot 1 in place
    place(3, u32(K >> 32), 0, 2, 0, HasLower);
    tt().storeUpper(keyWithLock(7), 1, 0, 0);  // slot 2: another position
    tt().storeExact(pos.curPly->key, 0x77, 6, 33, 0);
    // Slot 0 has depth 30 > 6; slot 1 is updated; slot 3 is emptied and aged.
    EXPECT_EQ(at(0).upperDepth, 30);
    EXPECT_EQ(at(1).flags, ExactEntry);
    EXPECT_EQ(at(1).lowerDepth, 6);
    EXPECT_EQ(at(3).lock, 0u);
    EXPECT_EQ(at(3).flags, 0);
    EXPECT_EQ(at(3).lowerDepth, 0);
    EXPECT_EQ(at(3).age, 128);
    EXPECT_EQ(at(2).lock, 7u);
    // 128 searches old: it goes before every entry of the current search.
    EXPECT_EQ(victimSlot(), 3);
}

TEST_F(HashTable, AgeWrapsAndOldEntriesStayOld) {
    for (int i = 0; i < 255; ++i) tt().advanceAge();
    EXPECT_EQ(tt().age(), 255);
    place(0, 1, 255, 0, 0, HasLower);
    place(1, 2, 255, 0, 0, HasLower);
    place(2, 3, 255, 0, 0, HasLower);
    place(3, 4, 254, 200, 0, HasLower);
    tt().advanceAge();
    EXPECT_EQ(tt().age(), 0);
    // Written by the previous search (255) beats two searches ago (254).
    EXPECT_EQ(victimSlot(), 0);
    EXPECT_EQ(at(0).age, 0);
    // Now slots 1 and 2 (one search old) go before slot 3.
    EXPECT_EQ(victimSlot(), 0);  // the same key again: in place
    place(0, 1, 0, 0, 0, HasLower);
    EXPECT_EQ(victimSlot(), 1);
}

TEST_F(HashTable, PvTableKeepsExactResultsUnderTheFullKey) {
    auto pv = [](int i) { return tt().pvEntryAt(K, i); };
    tt().storeExact(pos.curPly->key, 0x8123, 10, -45, 0);
    EXPECT_EQ(pv(0).key, K);
    EXPECT_EQ(pv(0).value, -45);
    EXPECT_EQ(pv(0).move, 0x0123u);
    EXPECT_EQ(pv(0).depth, 10);
    EXPECT_EQ(tt().pvMove(K), 0x0123u);
    // The lookup wants the whole key: one that differs only in bits the
    // bucket does not use finds nothing, and neither does an empty slot's
    // key 0 in another bucket.
    EXPECT_EQ(tt().pvMove(K ^ (u64(1) << 20)), 0u);
    EXPECT_EQ(tt().pvMove(K ^ (u64(1) << 40)), 0u);
    EXPECT_EQ(tt().pvMove(0), 0u);
    // The same key is overwritten whatever the depth.
    tt().storeExact(pos.curPly->key, 0x0456, 2, 7, 0);
    EXPECT_EQ(pv(0).move, 0x0456u);
    EXPECT_EQ(pv(0).depth, 2);
    EXPECT_EQ(pv(1).key, 0u);
    EXPECT_EQ(tt().pvMove(K), 0x0456u);
    // Another key in the bucket: empty slots first; with a full bucket the
    // oldest-scoring, then shallowest entry goes.
    for (u32 lock = 1; lock <= 3; ++lock) {
        pos.curPly->key = keyWithLock(lock);
        tt().pvStore(pos.curPly->key, lock, 20 - lock, 0);
    }
    tt().advanceAge();
    pos.curPly->key = keyWithLock(2);
    tt().pvStore(pos.curPly->key, 2, 50, 0);  // refreshes slot 2 in the current search
    pos.curPly->key = keyWithLock(9);
    tt().pvStore(pos.curPly->key, 9, 1, 0);
    // The shallowest entry of the previous search goes; the refreshed one
    // and the deeper ones stay.
    EXPECT_EQ(pv(0).key, keyWithLock(9));
    EXPECT_EQ(pv(2).key, keyWithLock(2));
    EXPECT_EQ(pv(2).depth, 50);
    EXPECT_EQ(pv(2).age, 1);
    EXPECT_EQ(tt().pvMove(keyWithLock(9)), 9u);
    EXPECT_EQ(tt().pvMove(keyWithLock(3)), 3u);
    EXPECT_EQ(tt().pvMove(K), 0u);
}

// hashfull samples the first 1000 entries and counts only what the current
// search wrote.
TEST_F(HashTable, HashfullCountsTheSampleWrittenInThisAge) {
    EXPECT_EQ(tt().hashfull(), 0);
    // One entry in each of the first 100 buckets (4 entries each), and some
    // beyond the sample, which must not count.
    for (u32 i = 0; i < 100; ++i) tt().storeLower((u64(0x1000 + i) << 32) | (4 * i), 0, 10, 5, 0);
    for (u32 i = 300; i < 320; ++i) tt().storeLower((u64(0x1000 + i) << 32) | (4 * i), 0, 10, 5, 0);
    EXPECT_EQ(tt().hashfull(), 100);
    tt().advanceAge();
    EXPECT_EQ(tt().hashfull(), 0);
    for (u32 i = 0; i < 3; ++i) tt().storeUpper((u64(0x2000 + i) << 32) | (4 * i), 10, 5, 0);
    EXPECT_EQ(tt().hashfull(), 3);
}

}  // namespace
}  // namespace search
