// SPDX-License-Identifier: GPL-3.0-or-later
// Play at a chosen strength (UCI_LimitStrength with UCI_Elo). A weaker
// player looks less far ahead and misjudges the moves it does see: a level
// caps the search's depth and nodes and, below about 2000, has it search
// several best lines with exact scores and then pick among them with an
// error that grows, in frequency and in size, as the level falls. The clock
// rules stay as they are, so a level never uses more time than full strength.
#pragma once

#include "board/types.h"
#include "search/control.h"
#include "search/settings.h"
#include "search/worker.h"

namespace search {

// What a level changes in a search.
struct StrengthLevel {
    int lines;    // best lines searched with exact scores (MultiPV)
    int depth;    // iterations at most
    i64 nodes;    // nodes at most (0: no cap)
    int spread;   // centipawns: the scale of the misjudgement of a line
    int maxLoss;  // centipawns: a line this much worse than the best is never played
};

// The level of a rating (clamped to MinElo..MaxElo); every entry moves
// monotonically towards full strength as the rating rises.
StrengthLevel strengthLevel(int elo);

// Sets up the control of a search at `elo` (0: full strength, nothing
// changes): at least the level's lines, its depth and node caps on top of the
// request's limits. A search without limits ("go infinite", analysis) stays
// at full strength. Records the rating in control.limitedElo.
void limitStrength(SearchControl& control, int elo);

// After a limited search (control.limitedElo != 0): picks the line to play
// among the main worker's ranked lines, makes its move the best move and its
// score the root score, and points main.playedLine at it. `random` is the
// state of the caller's generator. Does nothing when no line has a score.
void choosePlayedLine(Worker& main, u64& random);

// The choice itself, for the tests: the index among `scores` (best first,
// root side's view) that a player of `level` picks, given one uniform draw
// in [0, 1) per line.
int pickLine(const int* scores, int count, const StrengthLevel& level, const double* draws);

}  // namespace search
