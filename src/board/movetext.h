// SPDX-License-Identifier: GPL-3.0-or-later
// Coordinate move text, the one form in which moves come in and go out: the
// position command's move list, a go line's searchmoves, the reports, bench,
// perft and the match tool all read and write moves through here.
//
// Reading gives a candidate move word: the squares of the text with the kind
// that the position and a promotion letter give it. Whether that move is
// legal takes the move generator, so the layers above look the candidate up
// among the legal moves themselves.
#pragma once

#include <cstddef>

#include "board/board.h"
#include "board/types.h"

namespace board {

// A move text and its end fit in this many characters ("e7e8q", "NULL").
inline constexpr std::size_t MoveTextSize = 6;

// What a word of move text names in a position.
struct MoveWord {
    // The candidate: origin, destination and kind (castling, en passant or a
    // promotion). 0 when the word does not start with two squares, and for
    // the one pair of squares whose word is 0, a1a1.
    Move move = 0;
    // The word starts with two squares: file letter and rank digit, twice.
    bool squares = false;
    // The word is nothing but move text: the two squares alone, or with one
    // of the promotion letters n, b, r, q after them.
    bool exact = false;
};

// Reads the move that `word` (a zero-ended word) names in `pos`. Castling is
// the king's two steps in standard chess and the king taking its own rook in
// Chess960 (pos.chess960). A promotion letter counts in a word of exactly
// five characters; any other fifth letter, and whatever follows a sixth, adds
// nothing to the move but makes the word inexact.
MoveWord readMove(const Position& pos, const char* word);

// Writes the text of `move` into `out` (MoveTextSize characters) and returns
// `out`: origin, destination and the promotion letter, "NULL" for no move.
// The squares are those of the move word, so castling reads as the board
// stores it: the king's two steps, or in Chess960 the king taking its rook.
const char* moveText(Move move, char* out);

// Writes the name of every square of `squares` ("a1" .. "h8", a1 first), each
// after `separator`, into `out` (`size` characters with the end) and returns
// the number of characters written; a list that does not fit is cut short.
int squareList(Bitboard squares, const char* separator, char* out, std::size_t size);

}  // namespace board
