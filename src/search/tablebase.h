// SPDX-License-Identifier: GPL-3.0-or-later
// The search's use of the Syzygy tables (syzygy.h): the root's ranking of
// its moves before a search, and the win-draw-loss probe of the node
// searches, which ends a node with a score of the tablebase band.
#pragma once

#include "board/board.h"
#include "search/syzygy.h"
#include "search/worker.h"

namespace search {

// The position in the terms of the tablebase probes.
syzygy::TbPosition tablebasePosition(const Position& pos);

// Main search thread, before the helpers start (the workers are prepared
// with prepareRoot): sets every worker's probe settings from the options in
// the control, and when the root has no castling rights and at most as many
// pieces as the largest table and SyzygyProbeLimit allow, restricts the root moves through
// control.searchMoves to those that keep the best result the root probe
// finds (among the "go searchmoves" moves when there are any). Returns the
// number of moves kept, 0 when the root was left as it was.
int prepareTablebases(Worker* const* workers, int count);

// The node searches' probe after the cheap tests (see probeTablebase in
// noderules.h): probes the node's position, and on a result stores its score
// under `key` at `depth` and counts the hit. True with the score in `score`.
bool probeTablebaseNode(Worker& w, u64 key, int depth, int& score);

}  // namespace search
