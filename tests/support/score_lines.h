// SPDX-License-Identifier: GPL-3.0-or-later
// The scored lines of a search as a front end reads them, and the replay of
// a variation on a position of a test's own.
#pragma once

#include <string>
#include <vector>

#include "support/engine.h"

namespace test {

// One "info ... score ..." line.
struct ScoreLine {
    bool mate = false;
    int value = 0;
    std::string bound;  // "", "lowerbound" or "upperbound"
    int depth = 0;
    std::string pv;
};

// Reads the score, its bound, the depth and the variation of an info line;
// false when the line has no score in the form a report gives it.
bool parseScore(const std::string& line, ScoreLine& out);

// The scored lines among a search's output lines, in order; a scored line
// that cannot be read fails the test.
std::vector<ScoreLine> scoredLines(const std::vector<std::string>& output);

// Whether the variation `pv` played from `position` ("startpos ..." or
// "fen ...") ends in checkmate; sets `plies` to its length.
bool endsInMate(Game& game, const std::string& position, const std::string& pv, int& plies);

// The first move of a variation, or of a "bestmove" line's move.
std::string firstMove(const std::string& pv);

}  // namespace test
