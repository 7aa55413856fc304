// SPDX-License-Identifier: GPL-3.0-or-later
#include "movegen/perft.h"

#include "board/attacks.h"
#include "board/makemove.h"
#include "movegen/legality.h"
#include "movegen/movegen.h"

namespace movegen {

namespace {

// At the last ply the leaves are counted, not made: every legal move is one.
// A set `stop` ends the count (looked at in the nodes three plies from the
// leaves and above, where it costs nothing measurable).
template <Colour Us> u64 perftNode(Position& pos, int depth, const std::atomic<bool>* stop) {
    if (stop && depth >= 3 && stop->load(std::memory_order_relaxed)) return 0;
    if (depth <= 1) pos.computeDefenceFacts<Us>();
    else pos.computeAttackFacts();
    Move list[MaxMoves];
    const bool inCheck = board::checkersOf<Us>(*pos.curPly) != 0;
    Move* end = inCheck ? generateEvasions<Us>(pos, list, ~Bitboard{0})
                        : generateQuiets<Us>(pos, NeutralHistory,
                                             generateCaptures<Us>(pos, list, pos.occupancyOf<opposite(Us)>()));
    if (depth <= 1) return u64(countLegal<Us>(pos, list, end));
    u64 nodes = 0;
    for (Move* m = list; m != end; ++m) {
        pos.make<Us>(*m);
        if (!pos.kingAttacked<Us>()) nodes += perftNode<opposite(Us)>(pos, depth - 1, stop);
        pos.unmake<Us>(*m);
    }
    return nodes;
}

template <Colour Us> int legalMovesOf(Position& pos, Move* out) {
    Move all[MaxMoves];
    Move* end = generateAll(pos, all);
    int n = 0;
    for (Move* m = all; m != end; ++m)
        if (keepsKingSafe<Us>(pos, *m)) out[n++] = *m;
    out[n] = 0;
    return n;
}

}  // namespace

u64 perft(Position& pos, int depth, const std::atomic<bool>* stop) {
    return pos.whiteToMove ? perftNode<White>(pos, depth, stop) : perftNode<Black>(pos, depth, stop);
}

int legalMoves(Position& pos, Move* out) {
    pos.computeAttackFacts();
    return pos.whiteToMove ? legalMovesOf<White>(pos, out) : legalMovesOf<Black>(pos, out);
}

int perftDivide(Position& pos, int depth, Move* moves, u64* counts, const std::atomic<bool>* stop) {
    int n = legalMoves(pos, moves);
    for (int i = 0; i < n; ++i) {
        pos.makeMove(moves[i]);
        counts[i] = depth <= 1 ? 1 : perft(pos, depth - 1, stop);
        pos.unmakeMove(moves[i]);
    }
    return n;
}

}  // namespace movegen
