// SPDX-License-Identifier: GPL-3.0-or-later
// Move generators. Each writes Move words (with an ordering score in bits
// 16-31) from `out` on and returns a pointer to the 0 word that ends the
// list, so lists can be appended. All of them are pseudo-legal: a move that
// leaves the mover's king attacked is rejected by the caller after making it.
#pragma once

#include "board/board.h"
#include "board/types.h"

namespace movegen {

// Room for the longest list any accepted position can produce, terminator
// included. A side has at most 15 pieces besides its king (the position check
// allows 16 in all); none has more than 27 moves (a queen in the open; a pawn
// has at most 12 with its promotions), and the king adds 8 steps and 2
// castlings: 15 x 27 + 10 = 415 moves.
constexpr int MaxMoves = 512;

// Ordering words by [mover code][victim code]; the empty-victim column is
// used for evasions to empty squares.
struct CaptureScoreTable {
    u32 words[16][16];
};
extern const CaptureScoreTable captureScoreTable;
inline constexpr auto& captureScore = captureScoreTable.words;
// Bits 20-21 of a capture's word: the victim is worth as much as the mover
// or more, so the capture cannot lose material.
constexpr Move ExchangeClass = 0x300000;

// History score by piece code and destination (2048 = neutral): the quiet
// moves' ordering values. Each search thread keeps its own.
struct HistoryTable {
    static constexpr u16 Neutral = 2048;
    u16 rows[16][64];

    u16* operator[](int piece) { return rows[piece]; }
    const u16* operator[](int piece) const { return rows[piece]; }
    constexpr void reset() {
        for (auto& row : rows)
            for (u16& h : row) h = Neutral;
    }
};
constexpr HistoryTable neutralHistory() {
    HistoryTable t{};
    t.reset();
    return t;
}
// The table of a new search thread, and of callers that need no ordering.
inline constexpr HistoryTable NeutralHistory = neutralHistory();

// Captures of pieces on `target`, en-passant captures and the tactical
// promotions (queen, and knight when it checks). Side Us to move, not in check.
template <Colour Us> Move* generateCaptures(const Position& pos, Move* out, Bitboard target);
// Every other move: castling, pushes, quiet piece moves, under-promotions.
// Bits 16-31 hold the move's history score; bit 15 marks a move that gives
// direct check.
template <Colour Us> Move* generateQuiets(const Position& pos, const HistoryTable& history, Move* out);
// Answers to a check, every destination restricted to `target`.
template <Colour Us> Move* generateEvasions(const Position& pos, Move* out, Bitboard target);

// Side-to-move entry points used by position setup (quiet moves ordered by
// the neutral history).
Move* capturesForSideToMove(const Position& pos, Move* out, Bitboard mask);
Move* quietsForSideToMove(const Position& pos, Move* out);
Move* evasionsForSideToMove(const Position& pos, Move* out);

// All pseudo-legal moves of the side to move: evasions in check, otherwise
// captures of every enemy piece followed by the quiet moves. The attack facts
// of the current record must be current.
Move* generateAll(const Position& pos, Move* out);

}  // namespace movegen
