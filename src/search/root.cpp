#include "search/root.h"

#include "board/board.h"
#include "board/makemove.h"
#include "eval/evaluate.h"
#include "movegen/movegen.h"
#include "movegen/validity.h"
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

bool allowedAtRoot(const Worker& w, Move m) {
    const SearchControl& c = w.control;
    if (c.searchMoveCount == 0) return true;
    for (int i = 0; i < c.searchMoveCount; ++i)
        if ((c.searchMoves[i] & 0x7fff) == (m & 0x7fff)) return true;
    return false;
}

// A new best line at the root, reported by the main worker.
void reportBest(Worker& w, int score) {
    Move line[MaxVariation];
    const int length = principalVariation(w, line, MaxVariation);
    const PvReport report{nowMicros() - w.control.startTime, w.totalNodes(), score, w.completedDepth / 2,
                          selectiveDepth(w.pos), line, length, w.totalTbHits()};
    w.control.reporter->principalVariation(report);
}

}  // namespace

int selectiveDepth(const Position& pos) {
    int depth = 1;
    for (const PlyState* p = &pos.plyStack[1]; p + 1 < pos.plyStack + PlyStackSize && (p + 1)->key != 0; ++p) ++depth;
    return depth;
}

template <Colour Us> int rootMoveLoop(Worker& w, int alpha, int beta, int depth) {
    constexpr Colour Them = opposite(Us);
    if (beta > 30000) beta = 30000;
    if (alpha < -30000) alpha = -30000;
    if (w.isMain()) w.control.reporter->depthStarted(depth / 2);
    for (u32* m = w.rootMoves; *m; ++m) *m &= 0x7fff;
    const int alpha0 = alpha;
    int best = NoScore;
    for (int i = 0; w.rootMoves[i]; ++i) {
        const Move m = w.rootMoves[i];
        makeInSearch<Us>(w, m);
        eval::evaluate<Them>(w.pos, w.evalTables, eval::WidestLow, eval::WidestHigh, m);
        const bool gives = checkersOf<Them>(*w.pos.curPly) != 0;
        const int newDepth = depth - 2 + (gives ? 1 : 0);
        if (depth >= 6 && w.isMain()) w.control.reporter->currentMove(m, i + 1);
        int v;
        if (depth <= 2 || best == NoScore) {
            v = -searchPV<Them>(w, -beta, -alpha, newDepth, gives);
        } else {
            int test;
            if (gives) test = newDepth <= 7 ? searchShallowInCheck<Them>(w, -alpha, newDepth) : searchCutInCheck<Them>(w, -alpha, newDepth);
            else test = newDepth <= 7 ? searchShallow<Them>(w, -alpha, newDepth) : searchCut<Them>(w, -alpha, newDepth);
            if (-test <= alpha) {
                v = alpha;
            } else {
                w.bestChallenged = 1;
                w.easyMove = 0;
                int verified = -searchPV<Them>(w, -alpha - 1, -alpha, newDepth, gives);
                if (verified <= alpha) {
                    v = alpha;
                } else {
                    verified = -searchPV<Them>(w, -beta, -alpha, newDepth, gives);
                    v = verified > alpha ? verified : alpha;
                }
            }
        }
        w.pos.unmake<Us>(m);
        w.rootMoves[i] = m | (u32((v > alpha ? v : alpha0) + 0x8000) & 0xffff) << 16;
        if (v > best) {
            best = v;
            if (v > alpha) {
                w.bestMove = m;
                w.rootScore = v;
                w.completedDepth = depth;
                if (w.isMain()) reportBest(w, v < beta ? v : beta);
                if (v < w.lastIterScore - 25) {
                    w.scoreDropping = 1;
                    w.easyMove = 0;
                } else {
                    w.scoreDropping = 0;
                }
            }
        }
        if (v > alpha) {
            alpha = v;
        } else if (i == 0) {
            w.scoreDropping = 1;
            w.easyMove = 0;
        }
        if (v >= beta) break;
    }
    sortFromEnd(w.rootMoves, [](u32 word) { return word >> 16; });
    w.completedDepth = depth;
    return best;
}

template <Colour Us> void rootSearch(Worker& w) {
    constexpr Colour Them = opposite(Us);
    eval::evaluate<Us>(w.pos, w.evalTables, eval::WidestLow, eval::WidestHigh, 0);
    const bool inCheck = checkersOf<Us>(*w.pos.curPly) != 0;
    Move generated[movegen::MaxMoves];
    Move* end = inCheck ? movegen::generateEvasions<Us>(w.pos, generated, ~Bitboard{0})
                        : movegen::generateQuiets<Us>(w.pos, w.history, movegen::generateCaptures<Us>(w.pos, generated, w.pos.occupancyOf<Them>()));

    // What the table knows about the root.
    int exactDepth = 0, exactValue = 0, hashLowerDepth = 0;
    Move exactMove = 0, hashMove = 0;
    const u32 lock = u32(w.pos.curPly->key >> 32);
    const HashEntry* bucket = w.tt.bucketOf(w.pos.curPly->key);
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

    if (w.isMain() && exactDepth >= w.prevDepth - 6 && exactMove == hashMove && hashMove && w.easyAllowed && w.prevDepth >= 18 &&
        movegen::isValid<Us>(w.pos, exactMove) && exactValue >= -24999 && exactValue <= 24999 && !w.control.limits.untimed &&
        allowedAtRoot(w, exactMove)) {
        w.rootScore = exactValue;
        w.bestMove = exactMove;
        w.completedDepth = exactDepth;
        w.easyAllowed = 0;
        const int v = inCheck ? searchExcludeInCheck<Us>(w, exactValue - 50, w.prevDepth - 6, exactMove)
                              : searchExclude<Us>(w, exactValue - 50, w.prevDepth - 6, exactMove);
        if (v < exactValue - 50) return;
    }
    w.easyAllowed = 1;

    // Keep the legal moves (and, for "go searchmoves", only the ones asked for).
    int kept = 0;
    for (Move* g = generated; g != end; ++g) {
        const Move m = *g & 0x7fff;
        makeInSearch<Us>(w, m);
        eval::evaluate<Them>(w.pos, w.evalTables, eval::WidestLow, eval::WidestHigh, 0);
        const bool legal = checkersOf<Us>(*w.pos.curPly) == 0;
        w.pos.unmake<Us>(m);
        if (legal && allowedAtRoot(w, m)) w.rootMoves[kept++] = m;
    }
    w.rootMoves[kept] = 0;

    for (int i = 0; i < kept; ++i) {
        const Move m = w.rootMoves[i];
        const int victim = w.pos.pieceAt[moveTo(m)];
        if (victim) w.rootMoves[i] |= u32(0xff00 + 16 * orderValue[victim] - orderValue[w.pos.pieceAt[moveFrom(m)]]) << 16;
        else if (w.rootMoves[i] == hashMove) w.rootMoves[i] |= 0xffffu << 16;
    }
    sortFromEnd(w.rootMoves, [](u32 word) { return word; });

    if (kept == 0) {
        w.rootScore = inCheck ? -30000 : 0;
        w.bestMove = 0;
        w.completedDepth = 0;
        return;
    }

    // Helper workers start every other one a ply deeper, so that the
    // threads spread over two depths and share what each finds.
    const int firstDepth = w.isMain() ? 2 : 2 + 2 * (w.index & 1);
    for (int depth = firstDepth; depth <= 250; depth += 2) {
        w.scoreDropping = 0;
        w.bestChallenged = 0;
        if (depth < 14 || w.rootScore < -25000 || w.rootScore > 25000) {
            rootMoveLoop<Us>(w, -30000, 30000, depth);
        } else {
            int alpha = w.rootScore - 8, beta = w.rootScore + 8, delta = 8;
            if (alpha < -25000) alpha = -30000;
            if (beta > 25000) beta = 30000;
            for (;;) {
                const int v = rootMoveLoop<Us>(w, alpha, beta, depth);
                if (v <= alpha) {
                    alpha -= delta;
                    w.rootScore = alpha;
                } else if (v >= beta) {
                    beta += delta;
                    w.rootScore = beta;
                } else {
                    break;
                }
                delta += delta / 2;
            }
        }
        if (depth == 2 && (w.rootMoves[1] == 0 || w.rootMoves[0] - w.rootMoves[1] >= 0xc80000u)) w.easyMove = 1;
        w.lastIterScore = w.rootScore;
        w.timeCheck(depth / 2);
    }
}

template void rootSearch<White>(Worker&);
template void rootSearch<Black>(Worker&);
template int rootMoveLoop<White>(Worker& w, int, int, int);
template int rootMoveLoop<Black>(Worker& w, int, int, int);

}  // namespace search
