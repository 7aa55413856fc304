// SPDX-License-Identifier: GPL-3.0-or-later
#include "eval/material.h"

#include <gtest/gtest.h>

#include "board/board.h"
#include "support/engine.h"
#include "support/own_game.h"

namespace {

using eval::materialEntry;

struct Counts {
    int Q = 0, R = 0, Bl = 0, Bd = 0, N = 0, P = 0;
};

int indexOf(const Counts& w, const Counts& b) {
    return w.Q + 2 * b.Q + 4 * w.R + 12 * b.R + 36 * w.Bl + 72 * w.Bd + 144 * b.Bl + 288 * b.Bd + 576 * w.N +
           1728 * b.N + 5184 * w.P + 46656 * b.P;
}

class MaterialTable : public ::testing::Test {};

TEST_F(MaterialTable, EntriesOfSimpleMaterial) {
    struct Case {
        int index, value, scale, flags;
    };
    const Case cases[] = {
        {0, 0, 192, 0x00},        // bare kings
        {1, 1056, 128, 0x02},     // queen against bare king, blended at phase 6
        {4, 591, 128, 0x02},      // rook: the rook-and-pawn term adds 10 at phase 8
        {5184, 125, 184, 0x1c},   // one pawn: ending code 7
        {576, 0, 128, 0x22},      // lone knight: factor 0, lone-minor flag
        {47808, 156, 128, 0x02},  // White two knights against a pawn: factor 3
        {8640, 0, 128, 0x01},     // Black two knights against a pawn: factor 0
        {419903, 0, 128, 0x03},   // initial material
    };
    for (const Case& c : cases) {
        const eval::MaterialEntry& e = materialEntry(c.index);
        EXPECT_EQ(e.value, c.value) << "index " << c.index;
        EXPECT_EQ(e.scale, c.scale) << "index " << c.index;
        EXPECT_EQ(e.flags, c.flags) << "index " << c.index;
    }
}

TEST_F(MaterialTable, EndingCodesFlagsAndScales) {
    struct Case {
        Counts w, b;
        int scale, flags;
    };
    const Case cases[] = {
        {{.R = 1}, {.N = 1}, 128, 0x43},                            // Black's knight is a lone minor
        {{.Bl = 1, .N = 1}, {}, 128, 0x82},                         // bishop and knight against bare king
        {{.Bl = 1, .N = 1}, {.P = 1}, 128, 0x02},                   // ... but not with a pawn on the board
        {{.Bl = 1, .P = 3}, {.Bd = 1, .P = 2}, 48 + 4 * 3, 0x73},   // opposite bishops, code 4
        {{.Bd = 1, .P = 3}, {.Bd = 1, .P = 2}, 120 + 2 * 3, 0x6f},  // same-coloured bishops, code 3
        {{.R = 1, .P = 4}, {.R = 1, .P = 4}, 96 + 2 * 4, 0x0b},     // one rook each, code 2
        {{.Q = 1, .P = 1}, {.Q = 1}, 112 + 1, 0x07},                // one queen each, code 1
        {{.N = 1, .P = 2}, {.N = 1, .P = 2}, 128 + 2, 0x77},        // one knight each, code 5
        {{.Bd = 1}, {.N = 1}, 128, 0x7b},                           // knight against bishop, code 6
        {{.R = 1, .Bl = 1}, {.R = 1, .Bd = 1}, 112, 0x03},          // rook and opposite bishop each
        {{.R = 1, .Bl = 1}, {.R = 1, .Bl = 1}, 128, 0x03},
        {{.P = 6}, {.P = 2}, 192 - 8 * 6, 0x00},  // pawns only
        {{}, {.P = 1}, 192 - 8, 0x1c},            // a single Black pawn, code 7
    };
    for (const Case& c : cases) {
        const eval::MaterialEntry& e = materialEntry(indexOf(c.w, c.b));
        EXPECT_EQ(e.scale, c.scale) << "index " << indexOf(c.w, c.b);
        EXPECT_EQ(e.flags, c.flags) << "index " << indexOf(c.w, c.b);
    }
}

TEST_F(MaterialTable, DrawishFactors) {
    struct Case {
        Counts w, b;
        int value;
    };
    const Case cases[] = {
        // Rook against knight: phase 4, A0 = 610 - (355 - 25) = 280, A8 = 560 - 300 = 260,
        // blended 270, factor 2.
        {{.R = 1}, {.N = 1}, 54},
        {{.N = 1}, {.R = 1}, -54},
        // Rook and pawn against rook: phase 6, A0 = 125, A8 = 668 - 560 = 108, blended 112,
        // factor 8.
        {{.R = 1, .P = 1}, {.R = 1}, 89},
        // Bishop pair against knight, no pawns: phase 3, A0 = 775 - 330, A8 = 700 - 300,
        // blended 428, factor 8.
        {{.Bl = 1, .Bd = 1}, {.N = 1}, 342},
        // Two pawns: no damping at all.
        {{.P = 2}, {}, 250},
    };
    for (const Case& c : cases) EXPECT_EQ(materialEntry(indexOf(c.w, c.b)).value, c.value) << indexOf(c.w, c.b);
}

TEST_F(MaterialTable, PhaseMatchesMaterialWordOfStartPosition) {
    setup.set("startpos");
    const u32 material = pos.curPly->material;
    EXPECT_EQ(material & 0xff, 32u);
    EXPECT_EQ(eval::materialIndex(material), 419903u);
}

// Mirroring the colours negates the value except for the one rule that
// depends on which side is ahead (two knights without pawns against pawns).
TEST_F(MaterialTable, ColourMirrorNegatesValue) {
    int asymmetric = 0;
    for (int index = 0; index < eval::MaterialEntries; ++index) {
        int d[12], rest = index;
        constexpr int radix[12] = {2, 2, 3, 3, 2, 2, 2, 2, 3, 3, 9, 9};
        for (int i = 0; i < 12; ++i) d[i] = rest % radix[i], rest /= radix[i];
        Counts w{d[0], d[2], d[4], d[5], d[8], d[10]}, b{d[1], d[3], d[6], d[7], d[9], d[11]};
        const auto& e = materialEntry(index);
        const auto& m = materialEntry(indexOf(b, w));
        ASSERT_EQ(e.scale, m.scale) << index;
        if (e.value != -m.value) {
            ++asymmetric;
            EXPECT_TRUE((w.N == 2 && w.P == 0 && w.Q + w.R + w.Bl + w.Bd == 0 && b.Q + b.R + b.Bl + b.Bd + b.N == 0) ||
                        (b.N == 2 && b.P == 0 && b.Q + b.R + b.Bl + b.Bd == 0 && w.Q + w.R + w.Bl + w.Bd + w.N == 0))
                << index;
        }
    }
    EXPECT_GT(asymmetric, 0);
}

}  // namespace
