// Setting up positions: the "position" command, FEN reading, the position
// check that derives the whole board state from the piece placement, and the
// new-game reset.
#pragma once

#include "board/board.h"
#include "board/types.h"
#include "eval/evaluate.h"

namespace protocol {

inline constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// The functions below set up `pos`. The full evaluation that completes a
// position's record uses `tables` (the main search thread's, so that the
// search finds what the set-up left there, as if it had done it itself).

// `text` is the line after "position ".
void positionCommand(Position& pos, eval::EvalTables& tables, const char* text);
// Reads the six FEN fields; returns the text after them.
const char* readFen(Position& pos, eval::EvalTables& tables, const char* text);
void readPlacement(Position& pos, const char* field);
// Derives bitboards, keys, material word, piece-square sum and attack facts
// of the current record from pieceAt, castle, ep and whiteToMove; rejects
// impossible positions.
void checkPosition(Position& pos, eval::EvalTables& tables);
void applyMoves(Position& pos, const char* text);
// Move word (with castling or en-passant kind) for a coordinate move text;
// 0 when the text names no squares.
Move moveFromText(const Position& pos, const char* text);
// Letter of a piece code ('P', 'n', ...; '.' for an empty square).
char pieceLetter(int piece);
// FEN of a position; `out` needs 100 bytes. The position keeps no move
// number: the last field counts the moves since the position command's FEN.
void writeFen(const Position& pos, char* out);
// The initial position, as a new game starts it.
void setStartPosition(Position& pos, eval::EvalTables& tables);

// Prints a rejection (it begins with "NYET") and ends the program with
// status 1, or throws Rejected when the engine runs embedded in a harness.
[[noreturn]] void nyet(const char* format, ...) __attribute__((format(printf, 1, 2)));

// When false, rejections throw Rejected and "quit" throws QuitRequested
// instead of ending the process (for in-process harnesses such as the fuzzer).
inline bool exitOnRejection = true;
struct Rejected {};
struct QuitRequested {};

}  // namespace protocol
