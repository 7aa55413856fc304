// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of the games, through the engine's own board and move generator,
// on boards of the tool's own (one for the openings, one per game thread):
// set-up, what a position means for the game, coordinate moves and SAN.
#pragma once

#include "board/board.h"
#include "board/types.h"
#include "match/match.h"

namespace match {

// Chess960 rules for every board the tool sets up (--chess960).
extern bool chess960Rules;

// Sets up `pos` from a FEN (the start position when empty) and the
// coordinate moves after it; the rejection when the board refuses them.
board::Rejection setUp(Position& pos, const string& fen, const vector<string>& moves = {});

// What the game needs to know about the position on the board.
struct Facts {
    int legalCount = 0;
    bool inCheck = false;
    bool whiteToMove = true;
    bool deadMaterial = false;
    int rule50 = 0;
    u64 key = 0;  // repetition key
};

// Fills `list` with the legal moves (and the board's attack facts) and
// describes the position.
Facts currentFacts(Position& pos, Move* list);
// A move in coordinate notation.
string coordinate(Move m);
// The legal move named by `text` (coordinate notation; SAN too when
// `allowSan`), or 0; `list` holds the n legal moves of the position.
Move findMove(const Position& pos, const string& text, const Move* list, int n, bool allowSan);
// Plays the legal move `m` of `pos` (`list` are its legal moves); returns
// its full SAN and the facts of the new position.
string playOnBoard(Position& pos, Move m, const Move* list, int n, Facts& after);

}  // namespace match
