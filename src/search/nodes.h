// SPDX-License-Identifier: GPL-3.0-or-later
// The node searches below the root. Each node type is one routine per side to
// move (a template on the side, instantiated for White and Black); a White
// node only ever calls Black nodes and the reverse. Zero-window types take a
// single bound beta and answer "score >= beta?"; the PV family takes
// (alpha, beta). Depths are in half plies, scores from the side to move's
// view; a side mated d plies from the root scores d - 30000.
//
// Every type searches the worker's position. It expects the current record
// to be already evaluated by the caller (eval, attack facts, checkers,
// flags), and the caller to know whether the side to move is in check: in
// check it calls the ...InCheck type. All of them leave the position as they
// found it; a stop of the time check leaves them by the SearchStopped
// exception, which they let through.
#pragma once

#include "board/types.h"
#include "search/score.h"
#include "search/worker.h"

namespace search {

// Quiescence, side to move not in check / in check. Entered with depth 0.
template <Colour Us> int qsearch(Worker& w, int beta, int depth);
template <Colour Us> int qsearchInCheck(Worker& w, int beta, int depth);

// Zero-window nodes of depth 2..7 (not in check) and <= 7 (in check).
template <Colour Us> int searchShallow(Worker& w, int beta, int depth);
template <Colour Us> int searchShallowInCheck(Worker& w, int beta, int depth);

// Zero-window nodes of depth >= 8 expected to fail high (cut) or low (all).
template <Colour Us> int searchCut(Worker& w, int beta, int depth);
template <Colour Us> int searchAll(Worker& w, int beta, int depth);
// The same with the side to move in check (any depth).
template <Colour Us> int searchCutInCheck(Worker& w, int beta, int depth);
template <Colour Us> int searchAllInCheck(Worker& w, int beta, int depth);

// Zero-window search of every move except `excluded` (bits 0-14), under a
// key of its own; used by the singular tests and the root's easy move.
template <Colour Us> int searchExclude(Worker& w, int beta, int depth, Move excluded);
template <Colour Us> int searchExcludeInCheck(Worker& w, int beta, int depth, Move excluded);

// Principal-variation node with the full window; on return the record above
// w.pos.curPly holds the best move in its `move` field (0 if none raised alpha).
template <Colour Us> int searchPV(Worker& w, int alpha, int beta, int depth, bool inCheck);
// Quiescence on the principal variation (entered with depth 1).
template <Colour Us> int qsearchPV(Worker& w, int alpha, int beta, int depth);
template <Colour Us> int qsearchPVInCheck(Worker& w, int alpha, int beta, int depth);

// Besides the worker's own state they read its control's limits.untimed (an
// exact table entry does not end a PV node in a search without a clock time)
// and what prepareRoot sets up: the root in record 1, the repetition list,
// the table's age.

}  // namespace search
