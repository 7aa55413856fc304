// Pawn structure and the pawn hash. Everything the evaluation needs that
// depends only on the pawns, the two king squares and the castling rights is
// computed by evaluatePawns and kept in a PawnEntry, so it is computed once
// per pawn configuration.
#pragma once

#include "board/types.h"

namespace eval {

struct PawnEntry {
    u64 key;             // the pawnKey this entry was computed for
    u8 whiteLightPawns;  // pawnSquareWeight sum of White pawns on light squares (blocked ones twice)
    u8 whiteDarkPawns;
    u8 blackLightPawns;
    u8 blackDarkPawns;
    u8 whitePassedFiles;  // bit f: a White pawn on file f was scored as passed
    u8 blackPassedFiles;
    u8 whiteDrawFactor;   // 0..36: share of a White advantage taken away, out of 64
    u8 blackDrawFactor;
    PackedScore whiteShelter;  // shelter penalty of the White king, opening part only
    PackedScore blackShelter;
    PackedScore score;         // pawn-structure score, White minus Black
};
static_assert(sizeof(PawnEntry) == 32);

constexpr int PawnHashEntries = 65536;  // 2 MiB
inline PawnEntry* pawnHash = nullptr;

// Allocates and zeroes the pawn hash; call once at start-up (later calls keep
// the table). Ends the program with a "NYET" message if memory is short.
void allocatePawnHash();

// Fills `entry` for the current position. Reads board::pieceBB[WhitePawn],
// board::pieceBB[BlackPawn], board::whiteKingSq, board::blackKingSq and
// curPly->pawnKey and curPly->castle; nothing else.
void evaluatePawns(PawnEntry& entry);

// The pawn-hash entry of the current position (slot curPly->pawnKey & 0xffff),
// recomputed in place by evaluatePawns when it holds another key.
PawnEntry& probePawns();

// Shelter-and-storm penalty (plain, non-negative) of a king of colour C on
// square `king`, for the current pawns.
template <Colour C> int shelterAt(int king);
inline int whiteShelterAt(int king) { return shelterAt<White>(king); }
inline int blackShelterAt(int king) { return shelterAt<Black>(king); }

}  // namespace eval
