// SPDX-License-Identifier: GPL-3.0-or-later
// The gain table: per piece code and move, the largest recent change of the
// positional score that such a move caused. The evaluation updates it; the
// searches and the gain-move generator read it to prune quiet moves. Every
// search thread keeps its own.
#pragma once

#include <cstring>

#include "board/types.h"

namespace movegen {

struct GainTable {
    // Entry for piece p and move m: p * Row + (m & 0xfff).
    static constexpr int Row = 4095;
    i16 entries[16 * Row];

    i16& at(int piece, Move m) { return entries[piece * Row + int(m & 0xfff)]; }
    int at(int piece, Move m) const { return entries[piece * Row + int(m & 0xfff)]; }
    void clear() { std::memset(entries, 0, sizeof entries); }
};

}  // namespace movegen
