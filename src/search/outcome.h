// SPDX-License-Identifier: GPL-3.0-or-later
// What a report says about the result of the game besides the searched
// score: the tables' verdict on the root, which every reported score of a
// root in the tables carries, and the win-draw-loss figures that UCI_ShowWDL
// adds to the score (a logistic model of the engine's own games).
#pragma once

#include "board/board.h"
#include "search/reporter.h"
#include "search/worker.h"

namespace search {

// Win, draw and loss in per mille, side to move's view; they sum to 1000.
struct WdlFigures {
    int win = 0, draw = 0, loss = 0;
};

// The material the model reads: pawns 1, knights and bishops 3, rooks 5,
// queens 9, both sides together (78 at the start).
int modelMaterial(const Position& pos);

// The model's figures for a score at `material`. Mates and tablebase scores
// give certain results; a positive score never gives more losses than wins.
WdlFigures wdlOf(int score, int material);

// The score to report for a searched score at a root the tables know:
// a draw is 0; a win (loss) keeps a mate the search proves and a score of the
// tablebase band of the right sign, anything else becomes the band's score
// `dtz` plies from the root. Without a verdict the score stays.
int verdictScore(RootVerdict verdict, int dtz, int score);

// Settles a report of the main worker (its position at the root): the score
// with the root's verdict, and the figures when the settings ask for them (UCI_ShowWDL).
void settleReport(const Worker& main, PvReport& report);

}  // namespace search
