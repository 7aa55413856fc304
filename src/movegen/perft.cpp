#include "movegen/perft.h"

#include "board/attacks.h"
#include "board/makemove.h"
#include "movegen/legality.h"
#include "movegen/movegen.h"

namespace movegen {

namespace {

// At the last ply the leaves are counted, not made: every legal move is one.
template <Colour Us> u64 perftNode(int depth) {
    if (depth <= 1) board::computeDefenceFacts<Us>();
    else board::computeAttackFacts();
    Move list[MaxMoves];
    const bool inCheck = board::checkersOf<Us>(*board::curPly) != 0;
    Move* end = inCheck ? generateEvasions<Us>(list, ~Bitboard{0})
                        : generateQuiets<Us>(generateCaptures<Us>(list, board::occupancyOf<opposite(Us)>()));
    if (depth <= 1) return u64(countLegal<Us>(list, end));
    u64 nodes = 0;
    for (Move* m = list; m != end; ++m) {
        board::make<Us>(*m);
        if (!board::kingAttacked<Us>()) nodes += perftNode<opposite(Us)>(depth - 1);
        board::unmake<Us>(*m);
    }
    return nodes;
}

}  // namespace

u64 perft(int depth) { return board::whiteToMove ? perftNode<White>(depth) : perftNode<Black>(depth); }

int legalMoves(Move* out) {
    board::computeAttackFacts();
    Move all[MaxMoves];
    Move* end = generateAll(all);
    int n = 0;
    for (Move* m = all; m != end; ++m) {
        board::makeMove(*m);
        const bool illegal = board::whiteToMove ? board::kingAttacked<Black>() : board::kingAttacked<White>();
        board::unmakeMove(*m);
        if (!illegal) out[n++] = *m;
    }
    out[n] = 0;
    return n;
}

int perftDivide(int depth, Move* moves, u64* counts) {
    int n = legalMoves(moves);
    for (int i = 0; i < n; ++i) {
        board::makeMove(moves[i]);
        counts[i] = depth <= 1 ? 1 : perft(depth - 1);
        board::unmakeMove(moves[i]);
    }
    return n;
}

}  // namespace movegen
