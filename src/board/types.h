// SPDX-License-Identifier: GPL-3.0-or-later
// Basic vocabulary of the engine: squares, bitboards, piece codes, move words,
// packed scores, and the constexpr colour geometry that lets every per-side
// routine be written once as a template on the side to move.
#pragma once

#include <cstdint>

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i8 = std::int8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = std::int64_t;

using Bitboard = u64;
using Move = u32;
using PackedScore = i32;

enum Colour : int { White = 0, Black = 1 };

constexpr Colour opposite(Colour c) { return c == White ? Black : White; }

// Squares 0 (a1) .. 63 (h8).
// clang-format off
enum Square : int {
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8
};
// clang-format on

constexpr int fileOf(int sq) { return sq & 7; }
constexpr int rankOf(int sq) { return sq >> 3; }
constexpr Bitboard bit(int sq) { return Bitboard{1} << sq; }

constexpr Bitboard DarkSquares = 0xaa55aa55aa55aa55ULL;
constexpr Bitboard FileA = 0x0101010101010101ULL;
constexpr Bitboard FileH = FileA << 7;
constexpr Bitboard Rank1 = 0xffULL;

// Piece codes. Black = White + 8; codes 0 and 8 index the colour occupancies
// in pieceBB and never stand on a square.
enum Piece : int {
    Empty = 0,
    WhitePawn = 1,
    WhiteKnight = 2,
    WhiteKing = 3,
    WhiteLightBishop = 4,
    WhiteDarkBishop = 5,
    WhiteRook = 6,
    WhiteQueen = 7,
    BlackPawn = 9,
    BlackKnight = 10,
    BlackKing = 11,
    BlackLightBishop = 12,
    BlackDarkBishop = 13,
    BlackRook = 14,
    BlackQueen = 15
};
// Colour-free piece kinds (the White codes).
enum PieceKind : int { Pawn = 1, Knight = 2, King = 3, LightBishop = 4, DarkBishop = 5, Rook = 6, Queen = 7 };

// Move word: destination bits 0-5, origin 6-11, kind 12-14, generator flag 15,
// ordering score 16-31.
// Castling960 is a Chess960 castling, written as the king taking its own rook
// (destination = the rook's square).
enum MoveKind : int {
    Normal = 0,
    Castling = 1,
    Castling960 = 2,
    EnPassant = 3,
    PromoKnight = 4,
    PromoBishop = 5,
    PromoRook = 6,
    PromoQueen = 7
};

constexpr int moveTo(Move m) { return int(m & 63); }
constexpr int moveFrom(Move m) { return int((m >> 6) & 63); }
constexpr int moveKind(Move m) { return int((m >> 12) & 7); }
constexpr bool isPromotion(Move m) { return (m & 0x4000) != 0; }
constexpr bool isSpecial(Move m) { return (m & 0x6000) != 0; }
constexpr Move makeMoveWord(int from, int to, int kind = Normal) {
    return Move(to) | (Move(from) << 6) | (Move(kind) << 12);
}
constexpr Move MoveFlag = 0x8000;
// The move without its generator flag and ordering score: the 15 bits that
// the table and the killer slots keep, and that two words of one move share.
constexpr Move StoredMoveMask = 0x7fff;
constexpr Move storedMove(Move m) { return m & StoredMoveMask; }

// Packed (opening, endgame) score.
constexpr PackedScore pack(int opening, int endgame) { return opening * 65536 + endgame; }
constexpr int endgameOf(PackedScore s) { return int(i16(u16(u32(s) & 0xffff))); }
constexpr int openingOf(PackedScore s) { return (s & 0x8000) ? (s >> 16) + 1 : (s >> 16); }
// Blend by game phase 0..32; the division rounds towards zero.
constexpr int blend(PackedScore s, int phase) { return (phase * openingOf(s) + (32 - phase) * endgameOf(s)) / 32; }

// ---- Colour geometry -------------------------------------------------------
// Everything that differs between the two sides' routines comes from here.

// Code of a colour-free piece kind for side c; also the pieceBB index of the
// colour occupancy when kind is 0.
constexpr int pieceOf(Colour c, int kind) { return kind + (c == White ? 0 : 8); }
constexpr int occupancyIndex(Colour c) { return c == White ? 0 : 8; }
// One step towards the enemy's back rank.
constexpr int forward(Colour c) { return c == White ? 8 : -8; }
// Rank as seen from side c (0 = own back rank).
constexpr int relativeRank(Colour c, int rank) { return c == White ? rank : 7 - rank; }
constexpr int relativeSquare(Colour c, int sq) { return c == White ? sq : sq ^ 56; }
constexpr Bitboard relativeRankMask(Colour c, int rank) { return Rank1 << (8 * relativeRank(c, rank)); }
// Pawn capture steps: towards file a and towards file h.
constexpr int captureLeft(Colour c) { return c == White ? 7 : -9; }
constexpr int captureRight(Colour c) { return c == White ? 9 : -7; }
// Shift a set by a signed square offset.
constexpr Bitboard shiftBy(Bitboard b, int offset) { return offset >= 0 ? b << offset : b >> -offset; }
// Move a set one rank forward for side c.
constexpr Bitboard pushUp(Colour c, Bitboard b) { return c == White ? b << 8 : b >> 8; }
// Squares attacked by a set of side C's pawns.
template <Colour C> constexpr Bitboard pawnSetAttacks(Bitboard pawns) {
    return shiftBy(pawns & ~FileA, captureLeft(C)) | shiftBy(pawns & ~FileH, captureRight(C));
}
