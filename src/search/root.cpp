#include "search/root.h"

#include "board/board.h"
#include "board/makemove.h"
#include "eval/evaluate.h"
#include "movegen/movegen.h"
#include "movegen/validity.h"
#include "protocol/go.h"
#include "protocol/report.h"
#include "search/nodes.h"
#include "search/tt.h"

namespace search {

using namespace board;

namespace {

// Ordering value of a piece for the first sort of the root moves.
constexpr int orderValue[16] = {0, 1, 3, 0, 3, 3, 5, 9, 0, 1, 3, 0, 3, 3, 5, 9};

// Sorts 0-terminated words descending by key(word), keeping the order of
// equal keys: an insertion sort that works from the end towards the start.
template <typename Key> void sortFromEnd(u32* list, Key key) {
    int n = 0;
    while (list[n]) ++n;
    for (int i = n - 2; i >= 0; --i) {
        u32 w = list[i];
        int j = i;
        while (j + 1 < n && key(list[j + 1]) > key(w)) {
            list[j] = list[j + 1];
            ++j;
        }
        list[j] = w;
    }
}

bool allowedAtRoot(Move m) {
    if (restrictCount == 0) return true;
    for (int i = 0; i < restrictCount; ++i)
        if ((restrictTo[i] & 0x7fff) == (m & 0x7fff)) return true;
    return false;
}

}  // namespace

template <Colour Us> int rootMoveLoop(int alpha, int beta, int depth) {
    constexpr Colour Them = opposite(Us);
    if (beta > 30000) beta = 30000;
    if (alpha < -30000) alpha = -30000;
    protocol::reportDepth(depth);
    for (u32* m = rootMoves; *m; ++m) *m &= 0x7fff;
    const int alpha0 = alpha;
    int best = NoScore;
    for (int i = 0; rootMoves[i]; ++i) {
        const Move m = rootMoves[i];
        make<Us>(m);
        eval::evaluate<Them>(eval::WidestLow, eval::WidestHigh, m);
        const bool gives = checkersOf<Them>(*curPly) != 0;
        const int newDepth = depth - 2 + (gives ? 1 : 0);
        if (depth >= 6) protocol::reportCurrentMove(m, i + 1);
        int v;
        if (depth <= 2 || best == NoScore) {
            v = -searchPV<Them>(-beta, -alpha, newDepth, gives);
        } else {
            int test;
            if (gives) test = newDepth <= 7 ? searchShallowInCheck<Them>(-alpha, newDepth) : searchCutInCheck<Them>(-alpha, newDepth);
            else test = newDepth <= 7 ? searchShallow<Them>(-alpha, newDepth) : searchCut<Them>(-alpha, newDepth);
            if (-test <= alpha) {
                v = alpha;
            } else {
                bestChallenged = 1;
                easyMove = 0;
                int w = -searchPV<Them>(-alpha - 1, -alpha, newDepth, gives);
                if (w <= alpha) {
                    v = alpha;
                } else {
                    w = -searchPV<Them>(-beta, -alpha, newDepth, gives);
                    v = w > alpha ? w : alpha;
                }
            }
        }
        unmake<Us>(m);
        rootMoves[i] = m | (u32((v > alpha ? v : alpha0) + 0x8000) & 0xffff) << 16;
        if (v > best) {
            best = v;
            if (v > alpha) {
                bestMove = m;
                rootScore = v;
                completedDepth = depth;
                protocol::reportPV(protocol::nowMicros() - protocol::startTime, v < beta ? v : beta);
                if (v < lastIterScore - 25) {
                    scoreDropping = 1;
                    easyMove = 0;
                } else {
                    scoreDropping = 0;
                }
            }
        }
        if (v > alpha) {
            alpha = v;
        } else if (i == 0) {
            scoreDropping = 1;
            easyMove = 0;
        }
        if (v >= beta) break;
    }
    sortFromEnd(rootMoves, [](u32 w) { return w >> 16; });
    completedDepth = depth;
    return best;
}

template <Colour Us> void rootSearch() {
    constexpr Colour Them = opposite(Us);
    eval::evaluate<Us>(eval::WidestLow, eval::WidestHigh, 0);
    const bool inCheck = checkersOf<Us>(*curPly) != 0;
    Move generated[movegen::MaxMoves];
    Move* end = inCheck ? movegen::generateEvasions<Us>(generated, ~Bitboard{0})
                        : movegen::generateQuiets<Us>(movegen::generateCaptures<Us>(generated, occupancyOf<Them>()));

    // What the table knows about the root.
    int exactDepth = 0, exactValue = 0, hashLowerDepth = 0;
    Move exactMove = 0, hashMove = 0;
    const u32 lock = u32(curPly->key >> 32);
    const HashEntry* bucket = bucketOf(curPly->key);
    for (int i = 0; i < 4; ++i) {
        const HashEntry& e = bucket[i];
        if (e.lock != lock) continue;
        if (e.flags & ExactEntry) {
            exactDepth = e.lowerDepth;
            exactMove = e.move;
            exactValue = e.upperValue;
        }
        if (e.move && e.lowerDepth > hashLowerDepth) {
            hashLowerDepth = e.lowerDepth;
            hashMove = e.move;
        }
    }

    if (exactDepth >= prevDepth - 6 && exactMove == hashMove && hashMove && easyAllowed && prevDepth >= 18 &&
        movegen::isValid<Us>(exactMove) && exactValue >= -24999 && exactValue <= 24999 && !protocol::untimed &&
        allowedAtRoot(exactMove)) {
        rootScore = exactValue;
        bestMove = exactMove;
        completedDepth = exactDepth;
        easyAllowed = 0;
        const int v = inCheck ? searchExcludeInCheck<Us>(exactValue - 50, prevDepth - 6, exactMove)
                              : searchExclude<Us>(exactValue - 50, prevDepth - 6, exactMove);
        if (v < exactValue - 50) return;
    }
    easyAllowed = 1;

    // Keep the legal moves (and, for "go searchmoves", only the ones asked for).
    int kept = 0;
    for (Move* g = generated; g != end; ++g) {
        const Move m = *g & 0x7fff;
        make<Us>(m);
        eval::evaluate<Them>(eval::WidestLow, eval::WidestHigh, 0);
        const bool legal = checkersOf<Us>(*curPly) == 0;
        unmake<Us>(m);
        if (legal && allowedAtRoot(m)) rootMoves[kept++] = m;
    }
    rootMoves[kept] = 0;

    for (int i = 0; i < kept; ++i) {
        const Move m = rootMoves[i];
        const int victim = pieceAt[moveTo(m)];
        if (victim) rootMoves[i] |= u32(0xff00 + 16 * orderValue[victim] - orderValue[pieceAt[moveFrom(m)]]) << 16;
        else if (rootMoves[i] == hashMove) rootMoves[i] |= 0xffffu << 16;
    }
    sortFromEnd(rootMoves, [](u32 w) { return w; });

    if (kept == 0) {
        rootScore = inCheck ? -30000 : 0;
        bestMove = 0;
        completedDepth = 0;
        return;
    }

    for (int depth = 2; depth <= 250; depth += 2) {
        scoreDropping = 0;
        bestChallenged = 0;
        if (depth < 14 || rootScore < -25000 || rootScore > 25000) {
            rootMoveLoop<Us>(-30000, 30000, depth);
        } else {
            int alpha = rootScore - 8, beta = rootScore + 8, delta = 8;
            if (alpha < -25000) alpha = -30000;
            if (beta > 25000) beta = 30000;
            for (;;) {
                const int v = rootMoveLoop<Us>(alpha, beta, depth);
                if (v <= alpha) {
                    alpha -= delta;
                    rootScore = alpha;
                } else if (v >= beta) {
                    beta += delta;
                    rootScore = beta;
                } else {
                    break;
                }
                delta += delta / 2;
            }
        }
        if (depth == 2 && (rootMoves[1] == 0 || rootMoves[0] - rootMoves[1] >= 0xc80000u)) easyMove = 1;
        lastIterScore = rootScore;
        protocol::timeCheck(depth / 2);
    }
}

template void rootSearch<White>();
template void rootSearch<Black>();
template int rootMoveLoop<White>(int, int, int);
template int rootMoveLoop<Black>(int, int, int);

}  // namespace search
