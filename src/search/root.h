// SPDX-License-Identifier: GPL-3.0-or-later
// The root of the search: the legal root moves, the easy move, iterative
// deepening with aspiration windows, and the principal variation that the
// reports print.
#pragma once

#include "board/board.h"
#include "board/types.h"
#include "movegen/movegen.h"
#include "search/reporter.h"
#include "search/worker.h"

namespace search {

// Copies the game position into the worker for a new search: the
// repetition list from the game's records (without a clock, a game position
// counts only once it has occurred twice), the current record moved to
// record 1 as the root, every record above it cleared, node counters at 0.
void prepareRoot(Worker& w, const Position& game, bool untimed);

// Searches the worker's root (record 1) for side Us; leaves bestMove,
// rootScore, completedDepth and the root moves. Returns after the last
// depth, the previous search's move confirmed or no legal move; otherwise it
// is left by SearchStopped.
template <Colour Us> void rootSearch(Worker& w);
// Dispatches on the side to move.
void rootSearch(Worker& w);
// One iteration over the root moves at `depth` half plies.
template <Colour Us> int rootMoveLoop(Worker& w, int alpha, int beta, int depth);

// The order of one iteration's root moves with several threads (`busy` is
// the shared table of moves being searched, null with one thread). The main
// worker takes them in the list's order; a helper takes the first at once,
// then every later one that no other thread is searching, and the ones it
// put off last, so that the helpers spread over the root moves instead of
// following the main worker through them. Every thread marks the root move
// it searches (after the first) until it takes the next one or the order
// ends.
class RootOrder {
public:
    RootOrder(BusyMoves* busyMoves, bool isHelper, u64 rootKey, const RootMove* rootMoves, int moveCount)
        : busy(busyMoves), helper(isHelper), key(rootKey), moves(rootMoves), count(moveCount) {}
    ~RootOrder() { unmark(); }
    RootOrder(const RootOrder&) = delete;
    RootOrder& operator=(const RootOrder&) = delete;

    // The index of the next root move to search; -1 once each was handed out.
    int next();

private:
    void unmark();
    BusyMoves* const busy;
    const bool helper;
    const u64 key;
    const RootMove* const moves;
    const int count;
    int taken = 0;  // moves handed out
    int fresh = 0;  // the next index not yet looked at
    int putOffCount = 0, putOffTaken = 0;
    u64 marked = 0;
    int putOff[movegen::MaxMoves];
};

// Distance from the root to the first record above it whose key is 0: the
// deepest line the last search reached.
int selectiveDepth(const Position& pos);

// The variation of a root move: `first`, then the moves the PV table holds
// for the positions that follow. Every move is checked for legality before
// it is taken, and the line ends at a draw by the fifty-move rule or by a
// threefold repetition (the game's positions count), or after MaxVariation
// moves. The worker's position is left at the root. Returns its length (0
// when `first` is no legal move).
int variationFrom(Worker& w, Move first, Move* out, int max);
// The variation of the best move.
int principalVariation(Worker& w, Move* out, int max);
// The reply to expect after a variation's first move: its second move, or
// else the table's move for the position after the first when it is legal
// there; 0 when none is known.
Move ponderMove(Worker& w, const Move* line, int length);

// The root moves' lines of a MultiPV search, best first: the most deeply
// searched first, by exact score within a depth. Returns how many it wrote
// (at most max).
int rankedLines(const Worker& w, const RootMove** out, int max);

}  // namespace search
