// Setting up positions: the "position" command, FEN reading, the position
// check that derives the whole board state from the piece placement, and the
// new-game reset.
#pragma once

#include "board/types.h"

namespace protocol {

inline constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Set when the current position passed every check; "go" needs it.
inline u8 positionValid = 0;
// Set by a new game; every "position" command then clears the gain table
// until the next "go" clears the flag.
inline u8 newGamePending = 0;

// `text` is the line after "position ".
void positionCommand(const char* text);
// Reads the six FEN fields; returns the text after them.
const char* readFen(const char* text);
void readPlacement(const char* field);
// Derives bitboards, keys, material word, piece-square sum and attack facts
// of curPly from pieceAt, castle, ep and whiteToMove; rejects impossible
// positions.
void checkPosition();
void applyMoves(const char* text);
// Move word (with castling or en-passant kind) for a coordinate move text;
// 0 when the text names no squares.
Move moveFromText(const char* text);

// Start-up and "ucinewgame" reset.
void newGame();

// Prints a rejection (it begins with "NYET") and ends the program with
// status 1, or throws Rejected when the engine runs embedded in a harness.
[[noreturn]] void nyet(const char* format, ...) __attribute__((format(printf, 1, 2)));

// When false, rejections throw Rejected and "quit" throws QuitRequested
// instead of ending the process (for in-process harnesses such as the fuzzer).
inline bool exitOnRejection = true;
struct Rejected {};
struct QuitRequested {};

}  // namespace protocol
