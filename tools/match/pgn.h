// SPDX-License-Identifier: GPL-3.0-or-later
// The PGN text of a finished game: the tags, the moves in SAN with the
// engines' score, depth and time after each of their moves.
#pragma once

#include "match/game.h"
#include "match/match.h"
#include "match/options.h"

namespace match {

string pgnText(const Game& g, const Options& opt);

}  // namespace match
