// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/bits.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/signal.h"
#include "platform/thread.h"

namespace {

// Fills `depth` frames of 64 KiB each and returns a sum over them, so that
// the compiler keeps every frame.
int deepRecursion(int depth) {
    volatile char frame[64 * 1024];
    std::memset(const_cast<char*>(frame), depth & 0xff, sizeof frame);
    if (depth == 0) return frame[100];
    return frame[depth % sizeof frame] + deepRecursion(depth - 1);
}

struct StackJob {
    int depth;
    int result = -1;
};

}  // namespace

// The stack size is what the thread gets: 12 MiB of frames fit in a 16 MiB
// stack, more than the systems' default stacks (8 MiB on Linux, 1 MiB on
// Windows) hold.
TEST(PlatformThread, RunsItsEntryOnAStackOfTheGivenSize) {
    StackJob job{12 * 16};
    platform::Thread thread;
    ASSERT_TRUE(thread.start(
        [](void* p) {
            auto& j = *static_cast<StackJob*>(p);
            j.result = deepRecursion(j.depth);
        },
        &job, std::size_t(16) << 20));
    thread.join();
    EXPECT_GE(job.result, 0);
}

// A waiter wakes for a notification given after it began to wait, and a
// timed wait with nobody to notify returns after its time.
TEST(PlatformSignal, WakesTheWaiterAndTimesOut) {
    struct Shared {
        std::mutex mutex;
        platform::Signal signal;
        bool ready = false;
        bool seen = false;
    } shared;
    platform::Thread waiter;
    ASSERT_TRUE(waiter.start(
        [](void* p) {
            auto& s = *static_cast<Shared*>(p);
            std::unique_lock<std::mutex> lock(s.mutex);
            s.signal.wait(lock, [&s] { return s.ready; });
            s.seen = true;
        },
        &shared, std::size_t(1) << 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.ready = true;
        shared.signal.notifyAll();
    }
    waiter.join();
    EXPECT_TRUE(shared.seen);

    std::unique_lock<std::mutex> lock(shared.mutex);
    const std::int64_t before = platform::monotonicMillis();
    shared.signal.waitFor(lock, 30000);
    const std::int64_t waited = platform::monotonicMillis() - before;
    EXPECT_LT(waited, 5000);  // about 30 ms, unless woken early, as condition variables may be
}

// Counted at compile time, the sets go through the bit-parallel sums, which
// a run on a processor with POPCNT never reaches.
static_assert(platform::bitCount(~std::uint64_t{0}) == 64 && platform::bitCount(0xf00000000000000fULL) == 8 &&
              platform::bitCount(0x8000000000000001ULL) == 2 && platform::bitCount(0) == 0);
static_assert(platform::bitCountUpTo15(0x7fff) == 15 && platform::bitCountUpTo15(0xfffe000000000000ULL) == 15 &&
              platform::bitCountUpTo15(0x8040201008040201ULL) == 8);

// Both counts agree with a count bit by bit, by whichever way this processor
// counts: the full one on any set, the short one on sets of up to 15 bits
// wherever they lie (the most a nibble sum can carry without a carry).
TEST(PlatformBits, CountsAgreeWithABitByBitCount) {
    auto slow = [](std::uint64_t b) {
        int n = 0;
        for (; b; b >>= 1) n += int(b & 1);
        return n;
    };
    std::uint64_t x = 0x9e3779b97f4a7c15ULL;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    const std::uint64_t fixed[] = {0,
                                   1,
                                   0x8000000000000000ULL,
                                   ~std::uint64_t{0},
                                   0x7fff,
                                   0xfffe000000000000ULL,
                                   0x1111111111111111ULL & 0x7fff7fffULL,
                                   0xf00000000000000fULL};
    for (std::uint64_t b : fixed) {
        EXPECT_EQ(platform::bitCount(b), slow(b)) << std::hex << b;
        if (slow(b) <= 15) {
            EXPECT_EQ(platform::bitCountUpTo15(b), slow(b)) << std::hex << b;
        }
    }
    for (int i = 0; i < 20000; ++i) {
        const std::uint64_t dense = next();
        EXPECT_EQ(platform::bitCount(dense), slow(dense));
        // Up to 15 random squares, so that every count from 0 to 15 occurs.
        std::uint64_t sparse = 0;
        for (int k = i % 16; k > 0; --k) sparse |= std::uint64_t{1} << (next() & 63);
        ASSERT_EQ(platform::bitCountUpTo15(sparse), slow(sparse)) << std::hex << sparse;
    }
    static_assert(platform::bitCount(0xffULL) == 8 && platform::bitCountUpTo15(0x8000000000003fffULL) == 15);
}

TEST(PlatformMemory, LargeTablesAreZeroedAndAligned) {
    for (const std::size_t bytes :
         {std::size_t(4096), std::size_t(100000), platform::LargePageBytes, 3 * platform::LargePageBytes + 4096}) {
        auto* p = static_cast<unsigned char*>(platform::allocateLarge(bytes));
        ASSERT_NE(p, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 4096, 0u) << bytes;
        EXPECT_TRUE(std::all_of(p, p + bytes, [](unsigned char c) { return c == 0; })) << bytes;
        std::memset(p, 0xa5, bytes);  // all of it is writable
        platform::releaseLarge(p, bytes);
    }
    platform::releaseLarge(nullptr, 4096);
}

TEST(PlatformClock, WallClockFollowsTimeAndProcessorClockFollowsWork) {
    const std::int64_t start = platform::monotonicMillis();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::int64_t slept = platform::monotonicMillis() - start;
    EXPECT_GE(slept, 45);
    EXPECT_LT(slept, 60000);

    // Work moves the processor clock however busy the machine is; sleeping
    // hardly does.
    const std::int64_t before = platform::processorMillis();
    volatile std::uint64_t spin = 0;
    const std::int64_t giveUp = platform::monotonicMillis() + 30000;
    while (platform::processorMillis() - before < 20 && platform::monotonicMillis() < giveUp) spin = spin + 1;
    EXPECT_GE(platform::processorMillis() - before, 20);
    const std::int64_t idle = platform::processorMillis();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LT(platform::processorMillis() - idle, 150);
}

TEST(PlatformFiles, FoldersFilesAndPrivateLinks) {
    const std::string tables = TROSKAV_TEST_DATA "/syzygy";
    std::string absolute, error;
    std::vector<std::string> names;
    ASSERT_EQ(platform::readFolder(tables, absolute, names, error), platform::FolderResult::Read) << error;
    EXPECT_NE(std::find(names.begin(), names.end(), "KQvK.rtbw"), names.end());
    const std::string file = platform::inFolder(absolute, "KQvK.rtbw");
    EXPECT_EQ(platform::readFolder(file, absolute, names, error), platform::FolderResult::NotFolder);
    EXPECT_EQ(platform::readFolder(tables + "/none-such", absolute, names, error), platform::FolderResult::Missing);
    EXPECT_FALSE(error.empty());

    const platform::FileFacts facts = platform::examineFile(file);
    EXPECT_TRUE(facts.opened && facts.regular && facts.headRead) << facts.error;
    EXPECT_EQ(facts.length, 272);
    EXPECT_EQ(facts.head[0], 0x71);
    const platform::FileFacts folder = platform::examineFile(tables);
    EXPECT_TRUE(folder.opened);
    EXPECT_FALSE(folder.regular);
    EXPECT_FALSE(platform::examineFile(tables + "/none-such").opened);
    {
        const platform::FileView view(file);
        ASSERT_TRUE(view.bytes()) << view.error();
        EXPECT_EQ(view.size(), 272u);
        EXPECT_EQ(std::memcmp(view.bytes(), facts.head, 4), 0);
        const platform::FileView missing(tables + "/none-such");
        EXPECT_FALSE(missing.bytes());
        EXPECT_FALSE(missing.error().empty());
    }

    // A private folder with a link that reads as the file, gone once removed.
    const std::string linkFolder = platform::makePrivateFolder(error);
    ASSERT_FALSE(linkFolder.empty()) << error;
    const std::string link = platform::inFolder(linkFolder, "KQvK.rtbw");
    ASSERT_TRUE(platform::linkFile(file, link, error)) << error;
    const platform::FileFacts linked = platform::examineFile(link);
    EXPECT_EQ(linked.length, 272);
    EXPECT_EQ(std::memcmp(linked.head, facts.head, 4), 0);
    // A folder of the same kind named after a process that cannot run goes
    // when the next one is made; the first stays.
    const std::size_t cut = linkFolder.find_last_of("/\\") + 1;
    const std::string name = linkFolder.substr(cut), stem = "troskav-syzygy-";
    ASSERT_EQ(name.rfind(stem, 0), 0u) << name;
    const std::string stale = linkFolder.substr(0, cut) + stem + "999999999" + name.substr(name.find('-', stem.size()));
    ASSERT_TRUE(std::filesystem::create_directory(stale)) << stale;
    const std::string second = platform::makePrivateFolder(error);
    EXPECT_FALSE(second.empty() || second == linkFolder) << "a second folder of its own: " << second;
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_EQ(platform::readFolder(linkFolder, absolute, names, error), platform::FolderResult::Read);
    platform::removeFolder(second);
    platform::removeFolder(linkFolder);
    EXPECT_EQ(platform::readFolder(linkFolder, absolute, names, error), platform::FolderResult::Missing);
    EXPECT_TRUE(platform::examineFile(file).opened) << "the linked file stays";
}
