// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing positions as text: the start position's FEN, the word
// reader that the FEN fields and the position command share, and the piece
// letters. Position::setFen, setStartPosition, checkPosition and writeFen
// (declared with Position) live in fen.cpp; moveFromText in movetext.cpp.
#pragma once

#include <cstddef>

#include "board/board.h"

namespace board {

inline constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A word of a position text has fewer characters than this.
inline constexpr std::size_t TokenSize = 1024;

// The characters that separate the words of a position text.
bool isBlank(char c);
// Moves n characters on, but never past the end of the text.
const char* advance(const char* p, std::size_t n);
// Reads the next blank-delimited word into `token` (TokenSize bytes) and
// returns the text advanced by the word's length plus one: fields are
// separated by exactly one blank. An empty token means the text has no
// further word; nullptr means the word is too long (see tokenTooLong).
const char* nextToken(const char* p, char* token);
// The rejection of a word of TokenSize characters or more.
Rejection tokenTooLong();
// A rejection with a printf-style text.
Rejection rejection(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Letter of a piece code ('P', 'n', ...; '.' for an empty square).
char pieceLetter(int piece);

}  // namespace board
