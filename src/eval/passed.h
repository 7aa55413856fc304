// SPDX-License-Identifier: GPL-3.0-or-later
// Passed pawns in the full evaluation: what depends on the pieces, i.e.
// whether the path of each advanced passer is free, clear and safe, with
// extra rules for pure rook and pure queen endings. Runs last, after the
// attack maps are complete.
#pragma once

#include "eval/pieces.h"

namespace eval {

// Adds the passed-pawn terms of both sides into st.acc and the sink.
template <class Sink> void evaluatePassedPawns(const Position& pos, EvalState& st, Sink& sink);

}  // namespace eval
