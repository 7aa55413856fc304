// SPDX-License-Identifier: GPL-3.0-or-later
// The position object: the board, the stack of per-ply records, the
// repetition list and the node counters.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "board/tables.h"
#include "board/types.h"

// Everything about a position that is cheaper to copy than to undo.
struct PlyState {
    // Position prefix: carried from parent to child by make.
    u64 key;
    u64 pawnKey;
    u32 material;  // phase bits 0-7, material index 8-26, bit 31 = counts outside the index
    PackedScore pst;
    u8 castle;  // 1 White O-O, 2 White O-O-O, 4 Black O-O, 8 Black O-O-O (each right belongs to a rook)
    u8 rule50;
    u8 ep;        // en-passant target square, 0 = none
    u8 captured;  // piece taken by the move that led here (0 also for en passant)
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

// What a position set-up answers: empty when the position was accepted,
// else the line that says why not (it begins with "NYET" and ends with a
// newline). The set-up stops at the first fault it finds.
struct Rejection {
    std::string text;
    explicit operator bool() const { return !text.empty(); }
};

// One position and the line of play that led to it: the board, the stack
// of per-ply records (the game, then the search line above it), the
// repetition list and the node counters. Every search thread owns one; the
// protocol keeps one for the game. Copying it copies the whole game.
struct Position {
    u8 pieceAt[64];
    Bitboard pieceBB[16];  // [0] White pieces, [8] Black pieces
    // The occupancy and its three rotated copies (see tables.h).
    Bitboard occupied;
    Bitboard occupiedL90;
    Bitboard occupiedA8H1;
    Bitboard occupiedA1H8;
    u8 whiteToMove;
    u8 whiteKingSq, blackKingSq;
    PlyState plyStack[PlyStackSize];
    PlyState* curPly = plyStack;
    // Plies of the game that compactGame has dropped from the front of the
    // stack since the position was set up (for the move number of the FEN).
    int droppedPlies = 0;
    u64 repKeys[RepKeysSize];
    i32 repTop = -1;
    // Moves made by each side through make, and null moves.
    u64 whiteNodes = 0, blackNodes = 0, nullNodes = 0;
    // For every square in a king-blocker set, the square of the slider behind it.
    u8 pinnerOf[64];

    // Castling, fixed when the position is set up: a right only ever
    // disappears, so what holds for the set-up position holds for the whole
    // line of play. Index i belongs to the right bit 1 << i.
    // castle AND castleMask[from] AND castleMask[to] gives the rights after a move.
    u8 castleMask[64];
    // The rook each right belongs to.
    u8 castleRookSquare[4];
    // The castling move words (no score): the king's two-square step
    // (kind Castling) in standard chess, the king taking its own rook (kind
    // Castling960) in Chess960.
    Move castleMove[4];
    // Squares that must be empty (the king and that rook apart) and squares
    // the king stands on or crosses that must not be attacked.
    Bitboard castleEmpty[4];
    Bitboard castleSafe[4];
    // Chess960 rules: castling rights on any rook, castling as king takes rook.
    bool chess960 = false;

    Position() = default;
    // The record pointer is rebased, so a copy is a position of its own.
    Position(const Position& other) { *this = other; }
    Position& operator=(const Position& other) {
        if (this != &other) {
            std::memcpy(static_cast<void*>(this), &other, sizeof *this);
            curPly = plyStack + other.plyIndex();
        }
        return *this;
    }

    int plyIndex() const { return int(curPly - plyStack); }
    Bitboard whiteOccupied() const { return pieceBB[0]; }
    Bitboard blackOccupied() const { return pieceBB[8]; }
    template <Colour C> int kingSquare() const { return C == White ? whiteKingSq : blackKingSq; }
    template <Colour C> Bitboard occupancyOf() const { return pieceBB[occupancyIndex(C)]; }
    // Both bishops of side C (light- and dark-squared ones have codes of their own).
    template <Colour C> Bitboard bishopsOf() const {
        return pieceBB[pieceOf(C, LightBishop)] | pieceBB[pieceOf(C, DarkBishop)];
    }
    u64 nodeCount() const { return whiteNodes + blackNodes + nullNodes; }

    // Slider attacks from s with the current occupancy.
    Bitboard rookAttacks(int s) const {
        using namespace tables;
        return rankAttacks[s][(occupied >> shiftRank[s]) & 63] | fileAttacks[s][(occupiedL90 >> shiftL90[s]) & 63];
    }
    Bitboard bishopAttacks(int s) const {
        using namespace tables;
        return a1h8Attacks[s][(occupiedA1H8 >> shiftA1H8[s]) & 63] |
               a8h1Attacks[s][(occupiedA8H1 >> shiftA8H1[s]) & 63];
    }
    Bitboard queenAttacks(int s) const { return rookAttacks(s) | bishopAttacks(s); }

    // Adds (or removes) square s in all four occupancies.
    void setOccupied(int s) {
        using namespace tables;
        occupied |= setMask[s];
        occupiedL90 |= setMaskL90[s];
        occupiedA8H1 |= setMaskA8H1[s];
        occupiedA1H8 |= setMaskA1H8[s];
    }
    void clearOccupied(int s) {
        using namespace tables;
        occupied &= clearMask[s];
        occupiedL90 &= clearMaskL90[s];
        occupiedA8H1 &= clearMaskA8H1[s];
        occupiedA1H8 &= clearMaskA1H8[s];
    }
    void toggleOccupied(int s) {
        using namespace tables;
        occupied ^= setMask[s];
        occupiedL90 ^= setMaskL90[s];
        occupiedA8H1 ^= setMaskA8H1[s];
        occupiedA1H8 ^= setMaskA1H8[s];
    }

    // Pieces of side By that attack square s with the current occupancy.
    template <Colour By> Bitboard attackersOf(int s) const;
    // True when side C's king is attacked (used to reject a move after making it).
    template <Colour C> bool kingAttacked() const { return attackersOf<opposite(C)>(kingSquare<C>()) != 0; }
    // Fills whiteAttacks, blackAttacks, both checker and blocker sets of
    // curPly and pinnerOf for the blocker squares (attacks.cpp).
    void computeAttackFacts();
    // Only what side Us (to move) needs to tell its legal moves: the enemy's
    // attack set, the checkers of its king and the blockers before it (with
    // pinnerOf). Its own attack set is set to every square (the generators
    // use it only to skip work) and the enemy king's checkers and blockers
    // are left empty: a record filled so serves the move generators and the
    // legality test, not the evaluation or the search.
    template <Colour Us> void computeDefenceFacts();

    // Make and unmake (makemove.h). make counts the move as a node of side Us.
    template <Colour Us> void make(Move move);
    template <Colour Us> void unmake(Move move);
    void makeNull();
    void unmakeNull();
    // The key the position will have after `move`, exact for a normal move
    // (an en-passant right it opens aside) and close for the special ones:
    // what a search needs to start loading the child's table entries before
    // the move is made.
    u64 keyAfter(Move move) const;
    // For the side to move, without counting a node.
    void makeMove(Move m);
    void unmakeMove(Move m);

    // Castling data (castling.cpp). The standard squares; or, for Chess960,
    // the rights of `castle` on the rooks rookSquare[i], with the White and
    // Black king on kingSquare[0] and [1] (each on its back rank, between its
    // rooks).
    void setStandardCastling();
    void setChess960Castling(u8 castle, const int kingSquare[2], const int rookSquare[4]);

    // Set-up from text and back (fen.cpp), under the rules `chess960` selects.
    // Reads the six FEN fields (the two clocks may be missing) and derives
    // the rest with checkPosition; `rest`, when given, gets the text after
    // the fields. After a rejection the position is unusable until set up
    // again.
    Rejection setFen(const char* text, const char** rest = nullptr);
    // The initial position of a game.
    void setStartPosition();
    // Derives bitboards, occupancies, king squares, keys, material word,
    // piece-square sum and attack facts of the current record from pieceAt,
    // castling, en passant and the side to move; rejects impossible
    // positions. Leaves the record's evaluation fields alone.
    Rejection checkPosition();
    // FEN of the position; `out` needs 100 bytes. The position keeps no move
    // number: the last field counts the moves since the FEN it was set up from.
    void writeFen(char* out) const;
    // Move word (with castling or en-passant kind, no promotion) for the
    // first four characters of a coordinate move text; 0 when they name no
    // squares. readMove (movetext.h) reads a whole word.
    Move moveFromText(const char* text) const;
    // Keeps the game inside its share of the ply stack: once it holds
    // GameRecordsMax - 1 records, only those since the last irreversible move
    // (the only ones a repetition can reach) are kept.
    void compactGame();

private:
    void liftPiece(int s, int code, int own);
    template <Colour Us> void castleRook(int kingTo, bool updateRecord);
    // The rare Chess960 castling, taken out of the special-move forms of make
    // and unmake.
    template <Colour Us> [[gnu::noinline, gnu::cold]] void makeCastling960(Move move);
    template <Colour Us> void unmakeCastling960(Move move);
    // Make and unmake in two forms each: the common move, and out of line
    // the castlings, en passant and promotions (makemove.h).
    template <Colour Us, bool Special> void makeBody(Move move);
    template <Colour Us> [[gnu::noinline, gnu::cold]] void makeSpecial(Move move);
    template <Colour Us, bool Special> void unmakeBody(Move move);
    template <Colour Us> [[gnu::noinline, gnu::cold]] void unmakeSpecial(Move move);
    template <Colour Us> void placeKingAndRook(int kingFrom, int rookFrom, int kingTo, int rookTo);
};

// Squares attacked by side C, pieces of C checking the enemy king, and so on.
template <Colour C> inline Bitboard attacksOf(const PlyState& p) {
    return C == White ? p.whiteAttacks : p.blackAttacks;
}
// Enemy pieces giving check to side C's king.
template <Colour C> inline Bitboard checkersOf(const PlyState& p) {
    return C == White ? p.whiteKingCheckers : p.blackKingCheckers;
}
// Pieces standing alone between an enemy slider and side C's king.
template <Colour C> inline Bitboard kingBlockersOf(const PlyState& p) {
    return C == White ? p.whiteKingBlockers : p.blackKingBlockers;
}

// Material word deltas by piece code.
inline constexpr u32 materialDelta[16] = {0, 0x144000, 0x24001, 0, 0x2401, 0x4801,  0x403, 0x106,
                                          0, 0xb64000, 0x6c001, 0, 0x9001, 0x12001, 0xc03, 0x206};

// The castling masks of standard chess (see Position::castleMask).
// clang-format off
inline constexpr u8 standardCastleMask[64] = {
    13, 15, 15, 15, 12, 15, 15, 14,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    15, 15, 15, 15, 15, 15, 15, 15,
    7, 15, 15, 15, 3, 15, 15, 11};
// clang-format on

}  // namespace board

using board::Position;
