// The principal-variation search with its full window (alpha, beta), and
// the quiescence that ends it. Children are evaluated with the widest
// window and results stored exact.
#include "movegen/checks.h"
#include "protocol/go.h"
#include "search/common.h"

namespace search {

using namespace node;

namespace {

// Deferred captures of one capture list (see PickerDeferred).
constexpr int DeferredMoves = PickerDeferred;

// Probe of the PV quiescence: an exact entry of any depth ends the node,
// otherwise bounds of any depth that settle the window. True with the answer.
inline bool probePVQuiescence(int alpha, int beta, int& answer, Move& hashMove) {
    const u64 key = curPly->key;
    const u32 lock = u32(key >> 32);
    const HashEntry* e = bucketOf(key);
    int deepest = 0;
    hashMove = 0;
    for (int i = 0; i < 4; ++i, ++e) {
        if (e->lock != lock) continue;
        takeHashMove(*e, deepest, hashMove);
        if (e->flags & ExactEntry) return answer = e->upperValue, true;
        if (e->lowerDepth && e->lowerValue >= beta) return answer = e->lowerValue, true;
        if (e->upperDepth && e->upperValue <= alpha) return answer = e->upperValue, true;
    }
    return false;
}

// Prologue of both PV quiescence types: true with the answer when the node
// ends before looking at moves. The in-check type clamps before the draw
// tests, the other after them.
template <bool ClampFirst> inline bool pvQuiescencePrologue(int alpha, int beta, int& answer, Move& hashMove) {
    if (atStackLimit()) return answer = curPly->eval, true;
    if (ClampFirst && clampPV(alpha, beta, answer)) return true;
    if (isRuleDraw()) return answer = 0, true;
    if (!ClampFirst && clampPV(alpha, beta, answer)) return true;
    return probePVQuiescence(alpha, beta, answer, hashMove);
}

// The running result of a PV quiescence node.
struct PVResult {
    int alpha, beta;
    int best;
    Move bestMove = 0;
    // Takes child score v of move m; true on a fail-high (the lower bound is
    // stored). storeEarly stores every score above alpha, not only a cut-off.
    bool improve(Move m, int v, bool storeEarly) {
        if (storeEarly && v > alpha) storeLower(curPly->key, m, 1, v);
        if (v <= best) return false;
        best = v;
        if (v <= alpha) return false;
        if (v >= beta) {
            if (!storeEarly) storeLower(curPly->key, m, 1, v);
            return true;
        }
        alpha = v;
        bestMove = m;
        return false;
    }
    // The store on the way out.
    int finish() const {
        if (bestMove) storeExact(bestMove, 1, best);
        else storeUpper(curPly->key, 1, best);
        return best;
    }
};

// Searches the legal move m at the PV quiescence; true on a fail-high.
template <Colour Us> inline bool tryPVQuiescence(PVResult& r, Move m, int childDepth, bool storeEarly) {
    constexpr Colour Them = opposite(Us);
    if (!makeLegalWide<Us>(m)) return false;
    const int v = givesCheck<Us>() ? -qsearchPVInCheck<Them>(-r.beta, -r.alpha, childDepth)
                                   : -qsearchPV<Them>(-r.beta, -r.alpha, childDepth);
    unmake<Us>(m);
    return r.improve(m, v, storeEarly);
}

}  // namespace

template <Colour Us> int qsearchPV(int alpha, int beta, int depth) {
    constexpr Colour Them = opposite(Us);
    int answer;
    Move hashMove;
    if (pvQuiescencePrologue<false>(alpha, beta, answer, hashMove)) return answer;
    const PlyState* const p = curPly;

    PVResult r{alpha, beta, p->eval + 5};
    if (r.best >= beta) return r.best;
    Bitboard targets = enemyPieces<Us>();
    if (r.best > r.alpha) {
        r.alpha = r.best;
    } else if (r.best < r.alpha - 160) {
        targets &= ~enemyPawns<Us>();
        if (r.best < r.alpha - 500) targets &= ~enemyMinors<Us>();
        if (r.best < r.alpha - 800) targets &= ~enemyRooks<Us>();
        r.best += 160;
    }

    // Captures that pass the exchange test now; the others only at the
    // first level, after them.
    Move list[movegen::MaxMoves];
    Move deferred[DeferredMoves];
    int deferredCount = 0;
    movegen::generateCaptures<Us>(list, targets);
    raiseHashMove(list, hashMove, 0xffff0000u);
    for (Move* cur = list; *cur; ++cur) {
        const Move m = selectBest(cur);
        if ((m & ExchangeClass) || (m & Low15) == hashMove || movegen::see<Us>(m)) {
            if (tryPVQuiescence<Us>(r, m, depth - 1, false)) return r.best;
        } else {
            deferred[deferredCount++] = m;
        }
    }
    if (depth >= 1)
        for (int i = 0; i < deferredCount; ++i)
            if (tryPVQuiescence<Us>(r, deferred[i], depth - 1, false)) return r.best;

    if (depth >= -2 && p->eval >= r.alpha - (12 << (depth + 5)) - 100) {
        // A line blocker's moves along its line are listed among the checks
        // but uncover nothing: the child is in check only if it is.
        movegen::generateChecks<Us>(list, targets);
        for (const Move* cur = list; *cur; ++cur)
            if (tryPVQuiescence<Us>(r, *cur, depth - 1, false)) return r.best;
        // Quiet moves whose recorded gain can lift the score to alpha.
        if (depth >= 0 && p->eval + 150 >= r.alpha) {
            movegen::generateGainMoves<Us>(list, r.alpha - p->eval);
            for (const Move* cur = list; *cur; ++cur) {
                const Move m = *cur;
                if (!makeLegalWide<Us>(m)) continue;
                if (givesCheck<Us>() || -curPly->eval < r.alpha) {
                    unmake<Us>(m);
                    continue;
                }
                const int v = -qsearchPV<Them>(-r.beta, -r.alpha, 0);
                unmake<Us>(m);
                if (r.improve(m, v, true)) return r.best;
            }
        }
    }
    return r.finish();
}

template <Colour Us> int qsearchPVInCheck(int alpha, int beta, int depth) {
    int answer;
    Move hashMove;
    if (pvQuiescencePrologue<true>(alpha, beta, answer, hashMove)) return answer;
    const PlyState* const p = curPly;

    PVResult r{alpha, beta, 0};
    Bitboard mask;
    const int e = p->eval + 10;
    if (e >= alpha) {
        r.best = matedScore();
        mask = AllSquares;
    } else if (e < alpha - 200) {
        r.best = p->eval + 210;
        mask = enemyPieces<Us>() & ~enemyPawns<Us>();
        if (r.best < alpha - 500) mask &= ~enemyMinors<Us>();
    } else {
        r.best = e;
        mask = enemyPieces<Us>();
    }
    Move list[movegen::MaxMoves];
    const Move* end = movegen::generateEvasions<Us>(list, mask);
    const int childDepth = end - list == 1 ? depth : depth - 1;
    raiseHashMove(list, hashMove, 0xfff00000u);
    for (Move* cur = list; *cur; ++cur)
        if (tryPVQuiescence<Us>(r, selectBest(cur), childDepth, true)) return r.best;
    return r.finish();
}

template <Colour Us> int searchPV(int alpha, int beta, int depth, bool inCheck) {
    constexpr Colour Them = opposite(Us);
    int answer;
    if (atStackLimit()) return curPly->eval;
    if (clampPV(alpha, beta, answer)) return answer;
    if (depth <= 1) return inCheck ? qsearchPVInCheck<Us>(alpha, beta, 1) : qsearchPV<Us>(alpha, beta, 1);
    if (isRuleDraw()) return 0;
    PlyState* const p = curPly;
    const u64 key = p->key;

    // Probe: hash move, the deepest bound seen, and an exact entry deep
    // enough ends the node (not in a search without a clock time).
    nextPlyMove() = 0;
    Move hashMove = 0;
    int deepest = 0, deepestBound = 0;
    HashEntry* entry = bucketOf(key);
    for (int i = 0; i < 4; ++i, ++entry) {
        if (entry->lock != u32(key >> 32)) continue;
        if (takeHashMove(*entry, deepest, hashMove)) nextPlyMove() = u16(hashMove);
        const bool lowerDeeper = entry->lowerDepth > entry->upperDepth;
        const int d = lowerDeeper ? entry->lowerDepth : entry->upperDepth;
        deepestBound = std::max(deepestBound, d);
        if ((entry->flags & ExactEntry) && d >= depth) {
            entry->age = u8(hashAge);
            if (!protocol::untimed) return lowerDeeper ? entry->lowerValue : entry->upperValue;
        }
    }

    // Internal iterative deepening with a widened window: a result above
    // alpha - depth leaves a move worth trying first.
    auto iterate = [&](int d) {
        const bool passed = searchPV<Us>(alpha - depth, beta + depth, d, inCheck) > alpha - depth;
        if (passed) hashMove = nextPlyMove() & Low15;
        return passed;
    };
    if (!hashMove && depth >= 6) {
        if (depth < 10 || iterate(depth - 8)) iterate(depth - 4);
    } else if (hashMove && depth >= 10 && depth > deepestBound + 8) {
        if (iterate(depth - 8)) iterate(depth - 4);
    }

    // In check every evasion is generated and ordered here; few replies
    // extend the hash move.
    PickerState ps;
    startPicker(ps, 0, hashMove);
    int replyExtension = 0;
    if (inCheck) {
        Move* end = movegen::generateEvasions<Us>(ps.moves, AllSquares);
        const long n = end - ps.moves;
        orderEvasions(ps.moves, end, hashMove, 0xffff0000u, 0xffff);
        ps.stage = 11;
        replyExtension = n <= 1 ? 2 : n == 2 ? 1 : 0;
    }

    // Singular test: is the hash move clearly better than every other move?
    if (depth >= 16 && hashMove && replyExtension < 2 && movegen::isValid<Us>(hashMove) &&
        makeLegalWide<Us>(hashMove)) {
        const int s0 = -searchPV<Them>(-beta, -alpha, depth - 10, givesCheck<Us>());
        unmake<Us>(hashMove);
        const int h = depth / 2, rd = depth - std::min(h, 12);
        auto exclude = inCheck ? searchExcludeInCheck<Us> : searchExclude<Us>;
        if (exclude(s0 - h, rd, hashMove) < s0 - h) {
            replyExtension = 1;
            if (exclude(s0 - depth, rd, hashMove) < s0 - depth) replyExtension = 2;
        }
    }

    int best = NoScore;
    Move bestMove = 0;
    while (const Move m = nextMove<Us>(ps)) {
        if (isReturnMove(m, alpha)) {
            best = std::max(best, 0);
            continue;
        }
        const int to = moveTo(m);
        const bool pawn = pieceAt[moveFrom(m)] == pieceOf(Us, Pawn);
        if (!makeLegalWide<Us>(m)) continue;
        const bool check = givesCheck<Us>();
        int x = 0;
        if (pawn && farAdvance<Us>(to) && passedAfterMove<Us>(to)) x = 2;
        else if (curPly->captured || check || (inCheck && phaseOf(*curPly) >= 18)) x = 1;
        else if (pawn && halfAdvance<Us>(to) && passedAfterMove<Us>(to)) x = 1;
        const bool isHash = hashMove && (m & Low15) == hashMove;
        if (!isHash) replyExtension = 0;
        const int nd = std::max(x, replyExtension) + depth - 2;

        int v;
        if (nd <= 1 || isHash) {
            v = -searchPV<Them>(-beta, -alpha, nd, check);
        } else {
            // Zero-window probe at alpha first; the full window only for a
            // move that beats it.
            if (check) v = nd > 7 ? -searchCutInCheck<Them>(-alpha, nd) : -searchShallowInCheck<Them>(-alpha, nd);
            else v = nd > 7 ? -searchCut<Them>(-alpha, nd) : -searchShallow<Them>(-alpha, nd);
            if (v > alpha) v = -searchPV<Them>(-beta, -alpha, nd, check);
        }
        unmake<Us>(m);
        const bool quiet = isQuiet(m);
        if (v <= alpha && quiet && p->eval > alpha - 50) penalizeQuiet(m, depth);
        if (v > best) {
            best = v;
            if (v > alpha) {
                storeLower(key, m, depth, v);
                if (v >= beta) {
                    if (quiet) rewardQuiet(m, depth);
                    return v;
                }
                alpha = v;
                bestMove = m;
            }
        }
    }
    nextPlyMove() = u16(bestMove & Low15);
    if (best == NoScore) return inCheck ? matedScore() : 0;
    if (!bestMove) {
        storeUpper(key, depth, best);
        return best;
    }
    if (isQuiet(bestMove)) rewardQuiet(bestMove, depth);
    storeExact(bestMove, depth, best);
    return best;
}

template int qsearchPV<White>(int, int, int);
template int qsearchPV<Black>(int, int, int);
template int qsearchPVInCheck<White>(int, int, int);
template int qsearchPVInCheck<Black>(int, int, int);
template int searchPV<White>(int, int, int, bool);
template int searchPV<Black>(int, int, int, bool);

}  // namespace search
