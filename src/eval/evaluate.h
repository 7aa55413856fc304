// SPDX-License-Identifier: GPL-3.0-or-later
// Static evaluation of a position's current record. The searches call it
// right after making a move, with the move and a window, and read the
// results from the record: the score, its positional part, the attack maps,
// checker and blocker sets (and the position's pinnerOf). Three mechanisms
// keep it cheap: the evaluation cache, the lazy exit driven by the parent's
// positional score, and the pawn hash. It also feeds the gain table.
#pragma once

#include "board/board.h"
#include "board/types.h"
#include "eval/pawns.h"
#include "eval/trace.h"
#include "movegen/gain.h"

namespace eval {

// Evaluation cache: always-replace, indexed by the low 15 bits of the key.
// word0: bits 0-15 the score (side to move's view), bits 16-31 key bits 16-31;
// word1: key bits 32-63.
struct CacheEntry {
    u32 word0;
    u32 word1;
};
constexpr int EvalCacheEntries = 32768;

// The memory one search thread's evaluations keep from position to
// position: the evaluation cache, the pawn hash and the gain table.
struct EvalTables {
    CacheEntry cache[EvalCacheEntries];
    PawnHash pawns;
    movegen::GainTable gains;

    EvalTables() {
        clearCache();
        gains.clear();
    }
    CacheEntry& cacheSlot(u64 key) { return cache[key & (EvalCacheEntries - 1)]; }
    // Called at every new game.
    void clearCache();
};

// The window to pass when no lazy exit may happen.
constexpr int WidestLow = -0x7fff0000;
constexpr int WidestHigh = 0x7fff0000;

// Us is the side to move in the current record. lo and hi bound the window from the point
// of view of the side that made `move` (the side not to move); move is the
// move just made, or 0 (then no lazy exit and no gain update). Writes eval,
// evalPositional, lazyDepth, flags and the attack facts of the record.
template <Colour Us> void evaluate(Position& pos, EvalTables& tables, int lo, int hi, Move move);
// Dispatches on the side to move.
void evaluate(Position& pos, EvalTables& tables, int lo, int hi, Move move);

// The evaluation of the current position term by term (trace.h), by the
// same code as evaluate with the widest window and no move, but without the
// evaluation cache and the pawn hash, so that every term is computed. Writes
// the record as evaluate does; its total is the record's score, White's view.
// Its facts are the pawns and pieces the terms scored as passed, weak, on an
// outpost or shut in, each recorded where its term is added (trace.h).
Breakdown explain(Position& pos, EvalTables& tables);

// Material balance in centipawns from White's view, counted on the piece
// bitboards (used when the material index is out of range).
int countMaterial(const Position& pos);

}  // namespace eval
