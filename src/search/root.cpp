#include "search/root.h"

#include "board/board.h"
#include "board/makemove.h"
#include "eval/evaluate.h"
#include "movegen/checks.h"
#include "movegen/movegen.h"
#include "movegen/validity.h"
#include "search/nodes.h"
#include "search/tt.h"

namespace search {

using namespace board;

namespace {

// Ordering value of a piece for the first sort of the root moves.
constexpr int orderValue[16] = {0, 1, 3, 0, 3, 3, 5, 9, 0, 1, 3, 0, 3, 3, 5, 9};

// Sorts the 0-terminated root list descending by key(word), keeping the
// order of equal keys.
// A root move's word after an iteration: the move in bits 0-14, its score
// biased by 0x8000 in bits 16-31, so that the words sort by score.
constexpr u32 withRootScore(Move m, int score) { return m | (u32(score + 0x8000) & 0xffff) << 16; }
constexpr u32 rootScoreOf(u32 word) { return word >> 16; }

template <typename Key> void sortFromEnd(u32* list, Key key) {
    int n = 0;
    while (list[n]) ++n;
    movegen::sortDescendingBy(list, list + n, key);
}

bool allowedAtRoot(const Worker& w, Move m) {
    const SearchControl& c = w.control;
    if (c.searchMoveCount == 0) return true;
    for (int i = 0; i < c.searchMoveCount; ++i)
        if (storedMove(c.searchMoves[i]) == storedMove(m)) return true;
    return false;
}

// A new best line at the root, reported by the main worker.
void reportBest(Worker& w, int score) {
    Move line[MaxVariation];
    const int length = principalVariation(w, line, MaxVariation);
    const PvReport report{nowMicros() - w.control.startTime, w.totalNodes(), score, w.completedDepth / 2,
                          selectiveDepth(w.pos), line, length, 0, w.totalTbHits()};
    w.control.reporter->principalVariation(report);
}

RootLine* lineOf(Worker& w, Move m) {
    for (int i = 0; i < w.lineCount; ++i)
        if (w.lines[i].move == m) return &w.lines[i];
    return &w.lines[0];
}

// The lines of a MultiPV iteration, reported by the main worker.
void reportLines(Worker& w) {
    const RootLine* ranked[movegen::MaxMoves];
    const int count = rankedLines(w, ranked, w.control.multiPV);
    const i64 elapsed = nowMicros() - w.control.startTime;
    const u64 nodes = w.totalNodes(), tbHits = w.totalTbHits();
    const int seldepth = selectiveDepth(w.pos);
    for (int k = 0; k < count; ++k) {
        const RootLine& l = *ranked[k];
        w.control.reporter->principalVariation(
            PvReport{elapsed, nodes, l.score, l.depth / 2, seldepth, l.moves, l.length, k + 1, tbHits});
    }
}

}  // namespace

int rankedLines(const Worker& w, const RootLine** out, int max) {
    int count = 0;
    for (int i = 0; i < w.lineCount; ++i) {
        const RootLine* l = &w.lines[i];
        if (l->depth == 0 || l->length == 0) continue;
        int j = count < max ? count++ : max;
        // Deeper first, then higher; of two equal lines the best move's first,
        // so that line 1 is always the move "bestmove" names.
        auto worse = [&](const RootLine* o) {
            return o->depth < l->depth ||
                   (o->depth == l->depth && (o->score < l->score || (o->score == l->score && l->move == w.bestMove)));
        };
        while (j > 0 && worse(out[j - 1])) {
            if (j < max) out[j] = out[j - 1];
            --j;
        }
        if (j < max) out[j] = l;
    }
    return count;
}

// Makes root move number `index` and evaluates the child (reporting the
// move from depth 3 on); returns the child's depth, one ply less unless the
// move gives check (`gives`).
template <Colour Us> int enterRootMove(Worker& w, Move m, int index, int depth, bool& gives) {
    constexpr Colour Them = opposite(Us);
    makeInSearch<Us>(w, m);
    eval::evaluate<Them>(w.pos, w.evalTables, eval::WidestLow, eval::WidestHigh, m);
    if (depth >= 6 && w.isMain()) w.control.reporter->currentMove(m, index + 1);
    gives = checkersOf<Them>(*w.pos.curPly) != 0;
    return depth - 2 + (gives ? 1 : 0);
}

// The zero-window test of a root move after the first: side Us (the root's
// opponent) to move, answering "score >= beta?".
template <Colour Us> int zeroWindowTest(Worker& w, int beta, int depth, bool inCheck) {
    if (inCheck) return depth <= 7 ? searchShallowInCheck<Us>(w, beta, depth) : searchCutInCheck<Us>(w, beta, depth);
    return depth <= 7 ? searchShallow<Us>(w, beta, depth) : searchCut<Us>(w, beta, depth);
}

int selectiveDepth(const Position& pos) {
    int depth = 1;
    for (const PlyState* p = &pos.plyStack[1]; p + 1 < pos.plyStack + PlyStackSize && (p + 1)->key != 0; ++p) ++depth;
    return depth;
}

template <Colour Us> int rootMoveLoop(Worker& w, int alpha, int beta, int depth) {
    constexpr Colour Them = opposite(Us);
    if (beta > MateScore) beta = MateScore;
    if (alpha < -MateScore) alpha = -MateScore;
    if (w.isMain()) w.control.reporter->depthStarted(depth / 2);
    for (u32* m = w.rootMoves; *m; ++m) *m = storedMove(*m);
    const int alpha0 = alpha;
    int best = NoScore;
    for (int i = 0; w.rootMoves[i]; ++i) {
        const Move m = w.rootMoves[i];
        bool gives;
        const int newDepth = enterRootMove<Us>(w, m, i, depth, gives);
        int v;
        if (depth <= 2 || best == NoScore) {
            v = -searchPV<Them>(w, -beta, -alpha, newDepth, gives);
        } else {
            const int test = zeroWindowTest<Them>(w, -alpha, newDepth, gives);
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
        w.rootMoves[i] = withRootScore(m, v > alpha ? v : alpha0);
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
    sortFromEnd(w.rootMoves, rootScoreOf);
    w.completedDepth = depth;
    return best;
}

// One iteration of a MultiPV search: the first `wanted` root moves get the
// full window, every later one a zero-window test against the wanted-th best
// exact score so far and, when it passes, an open window above it. Exact
// scores and the main worker's variations go into the moves' lines.
template <Colour Us> int rootMoveLoopMulti(Worker& w, int depth) {
    constexpr Colour Them = opposite(Us);
    if (w.isMain()) w.control.reporter->depthStarted(depth / 2);
    int moveCount = 0;
    for (u32* m = w.rootMoves; *m; ++m, ++moveCount) *m = storedMove(*m);
    const int wanted = w.control.multiPV < moveCount ? w.control.multiPV : moveCount;
    // Exact scores of this iteration, best first: top[wanted - 1] is the bar.
    int top[movegen::MaxMoves];
    int exactCount = 0;
    const Move previousBest = w.bestMove;
    int best = NoScore;
    for (int i = 0; w.rootMoves[i]; ++i) {
        const Move m = w.rootMoves[i];
        bool gives;
        const int newDepth = enterRootMove<Us>(w, m, i, depth, gives);
        int v;
        bool exact = false;
        if (exactCount < wanted) {
            v = -searchPV<Them>(w, -MateScore, MateScore, newDepth, gives);
            exact = true;
        } else {
            const int bar = top[wanted - 1];
            const int test = zeroWindowTest<Them>(w, -bar, newDepth, gives);
            v = bar;
            if (-test > bar) {
                const int verified = -searchPV<Them>(w, -bar - 1, -bar, newDepth, gives);
                if (verified > bar) {
                    const int full = -searchPV<Them>(w, -MateScore, -bar, newDepth, gives);
                    if (full > bar) {
                        v = full;
                        exact = true;
                    }
                }
            }
        }
        w.pos.unmake<Us>(m);
        w.rootMoves[i] = withRootScore(m, v);
        if (!exact) continue;
        int j = exactCount < movegen::MaxMoves ? exactCount++ : exactCount - 1;
        while (j > 0 && top[j - 1] < v) {
            top[j] = top[j - 1];
            --j;
        }
        top[j] = v;
        RootLine& line = *lineOf(w, m);
        line.score = v;
        line.depth = depth;
        if (w.isMain()) line.length = variationFrom(w, m, line.moves, MaxLineMoves);
        else line.length = 1;
        if (v > best) {
            best = v;
            w.bestMove = m;
            w.rootScore = v;
            w.completedDepth = depth;
            if (m != previousBest) {
                w.bestChallenged = 1;
                w.easyMove = 0;
            }
            w.scoreDropping = v < w.lastIterScore - 25;
        }
    }
    sortFromEnd(w.rootMoves, rootScoreOf);
    w.completedDepth = depth;
    if (w.isMain()) reportLines(w);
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

    const bool multi = w.control.multiPV > 1;
    if (!multi && w.isMain() && exactDepth >= w.prevDepth - 6 && exactMove == hashMove && hashMove && w.easyAllowed && w.prevDepth >= 18 &&
        movegen::isValid<Us>(w.pos, exactMove) && exactValue > -MateBound && exactValue < MateBound && !w.control.limits.untimed &&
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
        const Move m = storedMove(*g);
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
    if (multi) {
        w.lineCount = kept;
        for (int i = 0; i < kept; ++i) {
            w.lines[i].move = Move(storedMove(w.rootMoves[i]));
            w.lines[i].depth = 0;
            w.lines[i].length = 0;
        }
    }

    if (kept == 0) {
        w.rootScore = inCheck ? -MateScore : 0;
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
        if (multi) {
            rootMoveLoopMulti<Us>(w, depth);
        } else if (depth < 14 || w.rootScore < -MateBound || w.rootScore > MateBound) {
            rootMoveLoop<Us>(w, -MateScore, MateScore, depth);
        } else {
            int alpha = w.rootScore - 8, beta = w.rootScore + 8, delta = 8;
            if (alpha < -MateBound) alpha = -MateScore;
            if (beta > MateBound) beta = MateScore;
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
        if (!multi && depth == 2 && (w.rootMoves[1] == 0 || w.rootMoves[0] - w.rootMoves[1] >= 0xc80000u)) w.easyMove = 1;
        w.lastIterScore = w.rootScore;
        w.timeCheck(depth / 2);
    }
}

template void rootSearch<White>(Worker&);
template void rootSearch<Black>(Worker&);
template int rootMoveLoop<White>(Worker&, int, int, int);
template int rootMoveLoop<Black>(Worker&, int, int, int);

}  // namespace search
