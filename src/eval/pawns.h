// SPDX-License-Identifier: GPL-3.0-or-later
// Pawn structure and the pawn hash. Everything the evaluation needs that
// depends only on the pawns, the two king squares and the castling rights is
// computed by evaluatePawns and kept in a PawnEntry, so it is computed once
// per pawn configuration. The part that depends on the pawns alone is kept
// apart as well, so that a king move costs only the king terms.
#pragma once

#include "board/board.h"
#include "eval/trace.h"

namespace eval {

// What an entry keeps that depends on the pawns alone.
struct PawnCounts {
    u8 whiteLightPawns;  // pawnSquareWeight sum of White pawns on light squares (blocked ones twice)
    u8 whiteDarkPawns;
    u8 blackLightPawns;
    u8 blackDarkPawns;
    u8 whitePassedFiles;  // bit f: a White pawn on file f was scored as passed
    u8 blackPassedFiles;
    u8 whiteDrawFactor;  // 0..36: share of a White advantage taken away, out of 64
    u8 blackDrawFactor;
    bool operator==(const PawnCounts&) const = default;
};

struct PawnEntry : PawnCounts {
    u64 key;                   // the pawnKey this entry was computed for
    PackedScore whiteShelter;  // shelter penalty of the White king, opening part only
    PackedScore blackShelter;
    PackedScore score;  // pawn-structure score, White minus Black
    bool operator==(const PawnEntry&) const = default;
};
static_assert(sizeof(PawnEntry) == 32);

// The part of an entry that depends on the pawns alone. It has a table of
// its own, keyed by structureKey: a king move or a lost castling right
// changes an entry's key but not its structure.
struct PawnStructure : PawnCounts {
    u64 key;            // the structureKey this was computed for
    Bitboard passers;   // pawns of both sides scored as passed
    PackedScore score;  // structure score, White minus Black
};
static_assert(sizeof(PawnStructure) == 32);

constexpr int PawnHashEntries = 65536;
constexpr int PawnStructureEntries = 16384;
// 2.5 MiB: the entries, then the structures.
constexpr std::size_t PawnHashBytes =
    PawnHashEntries * sizeof(PawnEntry) + PawnStructureEntries * sizeof(PawnStructure);

// Shelter and storm weights for a king on each file: the three files of its
// shelter, the weight of the nearest own pawn (shelter) and enemy pawn
// (storm) by rank on each, and the weights of pawns on the king's diagonal.
struct ShelterEntry {
    Bitboard files[3];
    u8 shelter[3][8];
    u8 storm[3][8];
    u8 kingFileWeights[8];
};
extern const ShelterEntry shelterTable[8];

// The pawn hash of one search thread, zeroed at construction (which throws
// std::bad_alloc when the memory cannot be had).
class PawnHash {
public:
    PawnHash();
    ~PawnHash();
    PawnHash(const PawnHash&) = delete;
    PawnHash& operator=(const PawnHash&) = delete;

    PawnEntry& slot(u64 pawnKey) { return entries[pawnKey & (PawnHashEntries - 1)]; }
    // Zeroes every entry, as at construction (a new game).
    void clear();
    const PawnEntry* slotAddress(u64 pawnKey) const { return entries + (pawnKey & (PawnHashEntries - 1)); }
    PawnStructure& structureSlot(u64 key) { return structures[key & (PawnStructureEntries - 1)]; }

private:
    PawnEntry* entries;
    PawnStructure* structures;
};

// Fills `entry` for the current position. Reads the pawn sets, the king
// squares and the current record's pawnKey and castle; nothing else. The
// second form also hands every term to the sink (trace.h).
void evaluatePawns(const Position& pos, PawnEntry& entry);
template <class Sink> void evaluatePawns(const Position& pos, PawnEntry& entry, Sink& sink);

// The pawn-only part of the pawn key: the pawnKey without the kings and the
// castling rights.
u64 structureKey(const Position& pos);

// The pawn-hash entry of the current position (slot pos.curPly->pawnKey & 0xffff),
// recomputed in place when it holds another key: from the kept structure of
// the pawns when the structure table holds it, afresh otherwise. Either way
// the same entry as evaluatePawns.
PawnEntry& probePawns(const Position& pos, PawnHash& hash);

// Shelter-and-storm penalty (plain, non-negative) of a king of colour C on
// square `king`, for the current pawns.
template <Colour C> int shelterAt(const Position& pos, int king);

}  // namespace eval
