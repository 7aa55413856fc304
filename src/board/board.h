// The one position the engine holds, the stack of per-ply records, the
// repetition list and the node counters.
#pragma once

#include <cstddef>

#include "board/types.h"

// Everything about a position that is cheaper to copy than to undo.
struct PlyState {
    // Position prefix: carried from parent to child by make.
    u64 key;
    u64 pawnKey;
    u32 material;  // phase bits 0-7, material index 8-26, bit 31 = counts outside the index
    PackedScore pst;
    u8 castle;     // 1 White O-O, 2 White O-O-O, 4 Black O-O, 8 Black O-O-O
    u8 rule50;
    u8 ep;         // en-passant target square, 0 = none
    u8 captured;   // piece taken by the move that led here (0 also for en passant)
    // Attack facts (a null move copies these too).
    Bitboard whiteAttacks;
    Bitboard blackAttacks;
    Bitboard blackKingBlockers;
    Bitboard whiteKingBlockers;
    // Evaluation results and search bookkeeping.
    i32 eval;
    i32 evalPositional;
    u16 killer1, killer2;
    u16 move;
    u8 lazyDepth;
    u8 savedFlags;
    u8 flags;
    Bitboard whiteKingCheckers;
    Bitboard blackKingCheckers;
};

namespace board {

constexpr std::size_t PrefixBytes = offsetof(PlyState, whiteAttacks);
constexpr std::size_t NullCopyBytes = offsetof(PlyState, eval);

// The ply stack holds the game and the search line above it. The game part is
// compacted by the position command so that it never takes more than
// GameRecordsMax records, which leaves the rest for the deepest search line.
constexpr int PlyStackSize = 1024;
constexpr int GameRecordsMax = 640;
// The repetition list is as long as the ply stack, so nothing that fits on the
// stack can overrun it.
constexpr int RepKeysSize = PlyStackSize;

inline u8 pieceAt[64];
inline Bitboard pieceBB[16];  // [0] White pieces, [8] Black pieces
inline Bitboard occupied;
inline Bitboard occupiedL90;
inline Bitboard occupiedA8H1;
inline Bitboard occupiedA1H8;
inline u8 whiteToMove;
inline u8 whiteKingSq, blackKingSq;
inline PlyState plyStack[PlyStackSize];
inline PlyState* curPly = plyStack;
inline u64 repKeys[RepKeysSize];
inline i32 repTop = -1;
inline u64 whiteNodes, blackNodes, nullNodes;
// For every square in a king-blocker set, the square of the slider behind it.
inline u8 pinnerOf[64];

// History score by piece code and destination (2048 = neutral).
inline u16 history[16][64];

inline int plyIndex() { return int(curPly - plyStack); }
inline Bitboard& whiteOccupied() { return pieceBB[0]; }
inline Bitboard& blackOccupied() { return pieceBB[8]; }

template <Colour C> inline int kingSquare() { return C == White ? whiteKingSq : blackKingSq; }
template <Colour C> inline Bitboard& occupancyOf() { return pieceBB[occupancyIndex(C)]; }
// Squares attacked by side C, pieces of C checking the enemy king, and so on.
template <Colour C> inline Bitboard attacksOf(const PlyState& p) { return C == White ? p.whiteAttacks : p.blackAttacks; }
// Enemy pieces giving check to side C's king.
template <Colour C> inline Bitboard checkersOf(const PlyState& p) { return C == White ? p.whiteKingCheckers : p.blackKingCheckers; }
// Pieces standing alone between an enemy slider and side C's king.
template <Colour C> inline Bitboard kingBlockersOf(const PlyState& p) { return C == White ? p.whiteKingBlockers : p.blackKingBlockers; }

inline u64 nodeCount() { return whiteNodes + blackNodes + nullNodes; }

// Material word deltas by piece code.
inline constexpr u32 materialDelta[16] = {
    0, 0x144000, 0x24001, 0, 0x2401, 0x4801, 0x403, 0x106,
    0, 0xb64000, 0x6c001, 0, 0x9001, 0x12001, 0xc03, 0x206};

// castle AND castleMask[from] AND castleMask[to] gives the rights after a move.
inline constexpr u8 castleMask[64] = {
    13, 15, 15, 15, 12, 15, 15, 14,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    7, 15, 15, 15, 3, 15, 15, 11};

}  // namespace board
