// SPDX-License-Identifier: GPL-3.0-or-later
// One game of a match: the two engines play it from its opening on the
// tool's clocks until the rules, an adjudication or a fault end it.
#pragma once

#include "board/board.h"
#include "board/types.h"
#include "match/engine.h"
#include "match/match.h"
#include "match/openings.h"
#include "match/options.h"
#include "match/rules.h"

namespace match {

enum Fault { NoFault, IllegalMove, TimeLoss, Hang, Crash };

struct Game {
    int number = 0;  // 1-based
    const Opening* opening = nullptr;
    bool firstIsWhite = true;  // engine 1 has White
    vector<string> moves;      // coordinate, opening moves included
    vector<string> sans;
    vector<string> comments;  // per engine move: score, depth, time
    vector<u64> keys;
    Facts facts;
    string whiteName, blackName;
    string date;
    string result = "*";
    string termination = "unterminated";
    string reason;
    int faultEngine = -1;  // 0 or 1
    Fault fault = NoFault;
};

// Plays one game to its end with the two engines (engine[0] is engine 1),
// on the board `board`; an engine that is not running is started first, one
// that crashes or hangs is stopped (and started again for the next game).
void playGame(Position& board, Game& g, Engine* engine, const Options& opt);

}  // namespace match
