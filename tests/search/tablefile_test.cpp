// SPDX-License-Identifier: GPL-3.0-or-later
// The structure check of table files on a file made here: a KQvK
// win-draw-loss table with more blocks than an index entry can walk over
// (as the tables of six and seven pieces have, where the check reads only
// the index and the ends of the block tables), each field then broken in
// turn. The real tables' checks are in syzygy_test.cpp and
// syzygy_uci_test.cpp.
#include "search/tablefile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace search::syzygy {
namespace {

// KQvK for both sides to move: 31332 positions each, one value per 1-byte
// block in 140000 blocks, an index entry per two positions (index bits 1)
// naming the block of its second position.
struct MadeTable {
    static constexpr std::uint32_t Blocks = 140000, Positions = 31332, Entries = Positions / 2;
    std::vector<unsigned char> bytes;
    std::size_t pairs[2] = {}, index[2] = {}, sizes[2] = {}, data[2] = {};

    MadeTable() {
        put32(0x5d23e871);
        bytes.push_back(0x01);                                            // both sides
        for (const int b : {0x00, 0x66, 0x55, 0xee}) bytes.push_back(b);  // order, K Q k
        bytes.push_back(0);                                               // to an even offset
        for (std::size_t& at : pairs) {
            at = bytes.size();
            for (const int b : {0x00, 0, 1, 0}) bytes.push_back(b);  // flags, block size 1, index bits 1
            put32(Blocks);
            bytes.push_back(1);  // longest and shortest code: 1 bit
            bytes.push_back(1);
            put16(0);  // the first symbol of 1-bit codes
            put16(2);  // two symbols, both draws
            for (int s = 0; s < 2; ++s)
                for (const int b : {0x02, 0xf0, 0xff}) bytes.push_back(b);
        }
        for (std::size_t& at : index) {
            at = bytes.size();
            for (std::uint32_t e = 0; e < Entries; ++e) {
                put32(2 * e + 1);
                put16(0);
            }
        }
        for (std::size_t& at : sizes) {
            at = bytes.size();
            for (std::uint32_t b = 0; b < Blocks; ++b) put16(0);
        }
        for (std::size_t& at : data) {
            bytes.resize((bytes.size() + 63) / 64 * 64);
            at = bytes.size();
            bytes.resize(bytes.size() + Blocks);
        }
        bytes.resize(bytes.size() + 16);
    }
    void put16(unsigned v) {
        bytes.push_back(v & 0xff);
        bytes.push_back((v >> 8) & 0xff);
    }
    void put32(std::uint32_t v) {
        put16(v & 0xffff);
        put16(v >> 16);
    }
    void set32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = (v >> (8 * i)) & 0xff;
    }
    std::string problem() const { return tableFileProblem("KQvK", true, bytes.data(), bytes.size()); }
};

TEST(TableFile, AMadeTableWithManyBlocksPassesAndEachBrokenFieldIsNamed) {
    const MadeTable good;
    ASSERT_EQ(good.problem(), "");
    const struct {
        const char* what;
        std::function<void(MadeTable&)> change;
        const char* problem;  // "" = still safe to read
    } cases[] = {
        {"an entry of the middle naming a wrong but near block",
         [](MadeTable& t) { t.set32(t.index[0] + 6 * 7000, 5); }, ""},
        {"block sizes of the middle out of all proportion",
         [](MadeTable& t) {
             for (int i = 0; i < 40000; ++i) t.bytes[t.sizes[1] + 2 * 50000 + i] = 0xff;
         },
         ""},
        {"the first entry walking back before the first block", [](MadeTable& t) { t.set32(t.index[0], 0); },
         "an index entry before the first block"},
        {"the last entry naming the block after the last",
         [](MadeTable& t) { t.set32(t.index[1] + 6 * (MadeTable::Entries - 1), MadeTable::Blocks); },
         "an index entry past the last block"},
        {"an entry past every block", [](MadeTable& t) { t.set32(t.index[0] + 6 * 7000, 0xffffffff); },
         "an index entry past the last block"},
        {"a block size table too short for the last entries",
         [](MadeTable& t) {
             t.set32(t.index[1] + 6 * (MadeTable::Entries - 1), MadeTable::Blocks - 1);
             t.bytes[t.sizes[1] + 2 * (MadeTable::Blocks - 1)] = 0;
             t.bytes[t.index[1] + 6 * (MadeTable::Entries - 1) + 4] = 1;
         },
         "an index entry past the last block"},
        {"one side to move only", [](MadeTable& t) { t.bytes[4] = 0; }, "it holds one side to move only"},
        {"a pawn for the queen", [](MadeTable& t) { t.bytes[7] = 0x51; }, "its pieces are not those of its name"},
        {"a piece of no kind", [](MadeTable& t) { t.bytes[6] = 0x67; }, "a piece of unknown kind in the header"},
        {"a piece order past the groups", [](MadeTable& t) { t.bytes[5] = 0x10; }, "a wrong piece order in the header"},
        {"a symbol made of itself",
         [](MadeTable& t) {
             const std::size_t w = t.pairs[0] + 14 + 3;
             t.bytes[w] = 1, t.bytes[w + 1] = 0x00, t.bytes[w + 2] = 0x00;
         },
         "a symbol made of itself"},
        {"a symbol made of a symbol it does not have",
         [](MadeTable& t) {
             const std::size_t w = t.pairs[1] + 14;
             t.bytes[w] = 7, t.bytes[w + 1] = 0x10, t.bytes[w + 2] = 0x00;
         },
         "a symbol made of symbols it does not have"},
        {"a result out of range", [](MadeTable& t) { t.bytes[t.pairs[0] + 14] = 5; }, "a result out of range"},
        {"codes for a third symbol", [](MadeTable& t) { t.bytes[t.pairs[0] + 10] = 1; },
         "codes for symbols it does not have"},
        {"a code length of 0", [](MadeTable& t) { t.bytes[t.pairs[1] + 9] = 0; }, "code lengths out of range"},
        {"index bits 0", [](MadeTable& t) { t.bytes[t.pairs[0] + 2] = 0; }, "block sizes out of range"},
        {"more blocks than the file holds", [](MadeTable& t) { t.set32(t.pairs[1] + 4, 0x7fffffff); }, "truncated ("},
        {"cut by 64 bytes", [](MadeTable& t) { t.bytes.resize(t.bytes.size() - 64); }, "truncated ("},
        {"cut to its magic and flags", [](MadeTable& t) { t.bytes.resize(8); }, "truncated (8 bytes)"},
        {"another magic", [](MadeTable& t) { t.bytes[0] ^= 1; }, "not a tablebase file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MadeTable t;
        c.change(t);
        const std::string problem = t.problem();
        if (*c.problem == 0) EXPECT_EQ(problem, "");
        else EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
}

}  // namespace
}  // namespace search::syzygy
