// SPDX-License-Identifier: GPL-3.0-or-later
// The principal-variation search with its full window (alpha, beta), and
// the quiescence that ends it. Children are evaluated with the widest
// window and results stored exact.
#include "movegen/checks.h"
#include "movegen/legality.h"
#include "search/noderules.h"

namespace search {

using namespace node;

namespace {

// Deferred captures of one capture list (see PickerDeferred).
constexpr int DeferredMoves = PickerDeferred;

// Probe of the PV quiescence: an exact entry of any depth ends the node,
// otherwise bounds of any depth that settle the window. True with the answer.
inline bool probePVQuiescence(Worker& w, int alpha, int beta, int& answer, Move& hashMove) {
    const Probe found = w.tt.probe(w.pos.curPly->key, w.ply(), [&](const TableEntry& e) {
        if (e.exact()) return answer = e.upperValue, ProbeStep::Stop;
        if (e.lowerDepth && e.lowerValue >= beta) return answer = e.lowerValue, ProbeStep::Stop;
        if (e.upperDepth && e.upperValue <= alpha) return answer = e.upperValue, ProbeStep::Stop;
        return ProbeStep::Next;
    });
    hashMove = found.move;
    return found.stopped;
}

// Prologue of both PV quiescence types: true with the answer when the node
// ends before looking at moves. The in-check type clamps before the draw
// tests, the other after them.
template <bool ClampFirst>
inline bool pvQuiescencePrologue(Worker& w, int alpha, int beta, int& answer, Move& hashMove) {
    if (atStackLimit(w)) return answer = w.pos.curPly->eval, true;
    if (ClampFirst && clampPV(alpha, beta, answer)) return true;
    if (isRuleDraw(w)) return answer = 0, true;
    if (!ClampFirst && clampPV(alpha, beta, answer)) return true;
    return probePVQuiescence(w, alpha, beta, answer, hashMove);
}

// The running result of a PV quiescence node.
struct PVResult {
    Worker& w;
    int alpha, beta;
    int best;
    Move bestMove = 0;
    // Takes child score v of move m; true on a fail-high (the lower bound is
    // stored). storeEarly stores every score above alpha, not only a cut-off.
    bool improve(Move m, int v, bool storeEarly) {
        if (storeEarly && v > alpha) w.tt.storeLower(w.pos.curPly->key, m, 1, v, w.ply());
        if (v <= best) return false;
        best = v;
        if (v <= alpha) return false;
        if (v >= beta) {
            if (!storeEarly) w.tt.storeLower(w.pos.curPly->key, m, 1, v, w.ply());
            return true;
        }
        alpha = v;
        bestMove = m;
        return false;
    }
    // The store on the way out.
    int finish() const {
        if (bestMove) w.tt.storeExact(w.pos.curPly->key, bestMove, 1, best, w.ply());
        else w.tt.storeUpper(w.pos.curPly->key, 1, best, w.ply());
        return best;
    }
};

// Searches the legal move m at the PV quiescence; true on a fail-high.
template <Colour Us> inline bool tryPVQuiescence(Worker& w, PVResult& r, Move m, int childDepth, bool storeEarly) {
    constexpr Colour Them = opposite(Us);
    if (!makeLegalWide<Us>(w, m)) return false;
    const int v = givesCheck<Us>(w) ? -qsearchPVInCheck<Them>(w, -r.beta, -r.alpha, childDepth)
                                    : -qsearchPV<Them>(w, -r.beta, -r.alpha, childDepth);
    w.pos.unmake<Us>(m);
    return r.improve(m, v, storeEarly);
}

// The side to move has a legal move. Moves are made without counting nodes,
// and the next record's move slot is kept as it was.
template <Colour Us> bool hasLegalMove(Worker& w, bool inCheck) {
    Move list[movegen::MaxMoves];
    Move* end = inCheck ? movegen::generateEvasions<Us>(w.pos, list, AllSquares)
                        : movegen::generateQuiets<Us>(w.pos, w.history,
                                                      movegen::generateCaptures<Us>(w.pos, list, enemyPieces<Us>(w)));
    const u16 slot = nextPlyMove(w);
    bool found = false;
    for (Move* m = list; m != end && !found; ++m) found = movegen::keepsKingSafe<Us>(w.pos, storedMove(*m));
    nextPlyMove(w) = slot;
    return found;
}

}  // namespace

template <Colour Us> int qsearchPV(Worker& w, int alpha, int beta, int depth) {
    constexpr Colour Them = opposite(Us);
    int answer;
    Move hashMove;
    if (pvQuiescencePrologue<false>(w, alpha, beta, answer, hashMove)) return answer;
    const PlyState* const p = w.pos.curPly;

    PVResult r{w, alpha, beta, p->eval + StandPatBonus};
    if (r.best >= beta) return r.best;
    if (r.best > r.alpha) r.alpha = r.best;
    const Bitboard targets = ladderTargets<Us>(w, enemyPieces<Us>(w), r.alpha - r.best);
    if (r.best < r.alpha - PawnTargetGap) r.best += PawnTargetGap;

    // Captures that pass the exchange test now; the others only at the
    // first level, after them.
    Move list[movegen::MaxMoves];
    Move deferred[DeferredMoves];
    int deferredCount = 0;
    movegen::generateCaptures<Us>(w.pos, list, targets);
    raiseHashMove(list, hashMove, HashMoveMark);
    for (Move* cur = list; *cur; ++cur) {
        const Move m = movegen::swapLargestToFront(cur);
        if ((m & movegen::ExchangeClass) || storedMove(m) == hashMove || movegen::see<Us>(w.pos, m)) {
            if (tryPVQuiescence<Us>(w, r, m, depth - 1, false)) return r.best;
        } else {
            deferred[deferredCount++] = m;
        }
    }
    if (depth >= 1)
        for (int i = 0; i < deferredCount; ++i)
            if (tryPVQuiescence<Us>(w, r, deferred[i], depth - 1, false)) return r.best;

    if (depth >= -2 && p->eval >= r.alpha - checkMargin(depth + 5)) {
        // A line blocker's moves along its line are listed among the checks
        // but uncover nothing: the child is in check only if it is.
        movegen::generateChecks<Us>(w.pos, list, targets);
        for (const Move* cur = list; *cur; ++cur)
            if (tryPVQuiescence<Us>(w, r, *cur, depth - 1, false)) return r.best;
        // Quiet moves whose recorded gain can lift the score to alpha.
        if (depth >= 0 && p->eval + GainMoveReach >= r.alpha) {
            movegen::generateGainMoves<Us>(w.pos, w.evalTables.gains, list, r.alpha - p->eval);
            for (const Move* cur = list; *cur; ++cur) {
                const Move m = *cur;
                if (!makeLegalWide<Us>(w, m)) continue;
                if (givesCheck<Us>(w) || -w.pos.curPly->eval < r.alpha) {
                    w.pos.unmake<Us>(m);
                    continue;
                }
                const int v = -qsearchPV<Them>(w, -r.beta, -r.alpha, 0);
                w.pos.unmake<Us>(m);
                if (r.improve(m, v, true)) return r.best;
            }
        }
    }
    return r.finish();
}

template <Colour Us> int qsearchPVInCheck(Worker& w, int alpha, int beta, int depth) {
    int answer;
    Move hashMove;
    if (pvQuiescencePrologue<true>(w, alpha, beta, answer, hashMove)) return answer;
    const PlyState* const p = w.pos.curPly;

    PVResult r{w, alpha, beta, 0};
    Bitboard mask;
    const int e = p->eval + InCheckStandBonus;
    if (e >= alpha) {
        r.best = matedScore(w);
        mask = AllSquares;
    } else if (e < alpha - InCheckFarGap) {
        r.best = p->eval + InCheckFarScore;
        mask = ladderTargets<Us, false>(w, enemyPieces<Us>(w) & ~enemyPawns<Us>(w), alpha - r.best);
    } else {
        r.best = e;
        mask = enemyPieces<Us>(w);
    }
    Move list[movegen::MaxMoves];
    const Move* end = movegen::generateEvasions<Us>(w.pos, list, mask);
    const int childDepth = end - list == 1 ? depth : depth - 1;
    raiseHashMove(list, hashMove, HashEvasionMark);
    for (Move* cur = list; *cur; ++cur)
        if (tryPVQuiescence<Us>(w, r, movegen::swapLargestToFront(cur), childDepth, true)) return r.best;
    return r.finish();
}

template <Colour Us> int searchPV(Worker& w, int alpha, int beta, int depth, bool inCheck) {
    constexpr Colour Them = opposite(Us);
    int answer;
    if (atStackLimit(w)) return w.pos.curPly->eval;
    if (clampPV(alpha, beta, answer)) return answer;
    if (depth <= 1) return inCheck ? qsearchPVInCheck<Us>(w, alpha, beta, 1) : qsearchPV<Us>(w, alpha, beta, 1);
    if (isRuleDraw(w)) return 0;
    PlyState* const p = w.pos.curPly;
    const u64 key = p->key;

    // Probe: hash move, the deepest bound seen, and an exact entry deep
    // enough ends the node (not in a search without a clock time).
    nextPlyMove(w) = 0;
    int deepestBound = 0;
    const Probe found = w.tt.probe(key, w.ply(), [&](const TableEntry& e) {
        const bool lowerDeeper = e.lowerDepth > e.upperDepth;
        const int d = lowerDeeper ? e.lowerDepth : e.upperDepth;
        deepestBound = std::max(deepestBound, d);
        if (!e.exact() || d < depth) return ProbeStep::Next;
        if (w.control.limits.untimed) return ProbeStep::RenewNext;
        answer = lowerDeeper ? e.lowerValue : e.upperValue;
        return ProbeStep::RenewStop;
    });
    Move hashMove = found.move;
    if (hashMove) nextPlyMove(w) = u16(hashMove);
    if (found.stopped) return answer;
    if (probeTablebase(w, key, depth, answer)) return answer;

    // Internal iterative deepening with a widened window: a result above
    // alpha - depth leaves a move worth trying first.
    auto iterate = [&](int d) {
        const bool passed = searchPV<Us>(w, alpha - depth, beta + depth, d, inCheck) > alpha - depth;
        if (passed) hashMove = storedMove(nextPlyMove(w));
        return passed;
    };
    // A node without a legal move stores nothing, so each of its shallower
    // searches would iterate again below it, in a tree that grows with the
    // depth without making a move (and so without a time check): it ends here.
    const bool deepens =
        !hashMove ? depth >= PvIidMinDepth : depth >= PvIidTwoStepDepth && depth > deepestBound + PvIidStaleDepth;
    if (deepens && !hasLegalMove<Us>(w, inCheck)) return inCheck ? matedScore(w) : 0;
    if (deepens) {
        if ((!hashMove && depth < PvIidTwoStepDepth) || iterate(depth - 2 * IidReduction))
            iterate(depth - IidReduction);
    }

    // In check every evasion is generated and ordered here; few replies
    // extend the hash move.
    PickerState ps;
    startPicker(ps, PickFullSequence, hashMove);
    int replyExtension = 0;
    if (inCheck) {
        Move* end = movegen::generateEvasions<Us>(w.pos, ps.moves, AllSquares);
        const long n = end - ps.moves;
        orderEvasions(w, ps.moves, end, hashMove, HashMoveMark, 0xffff);
        ps.stage = PickGivenList;
        replyExtension = n <= 1 ? 2 : n == 2 ? 1 : 0;
    }

    // Singular test: is the hash move clearly better than every other move?
    if (depth >= SingularMinDepth && hashMove && replyExtension < 2 && movegen::isValid<Us>(w.pos, hashMove) &&
        makeLegalWide<Us>(w, hashMove)) {
        const int s0 = -searchPV<Them>(w, -beta, -alpha, depth - 10, givesCheck<Us>(w));
        w.pos.unmake<Us>(hashMove);
        const int h = depth / 2, rd = singularTestDepth(depth);
        auto exclude = inCheck ? searchExcludeInCheck<Us> : searchExclude<Us>;
        if (exclude(w, s0 - h, rd, hashMove) < s0 - h) {
            replyExtension = 1;
            if (exclude(w, s0 - depth, rd, hashMove) < s0 - depth) replyExtension = 2;
        }
    }

    int best = NoScore;
    Move bestMove = 0;
    Deferral deferral{depth >= DeferMinDepth ? w.busy : nullptr, key};
    while (const Move m = deferral.table ? nextDeferring<Us>(w, ps, deferral) : nextMove<Us>(w, ps)) {
        if (isReturnMove(w, m, alpha)) {
            best = std::max(best, 0);
            continue;
        }
        const int to = moveTo(m);
        const bool pawn = w.pos.pieceAt[moveFrom(m)] == pieceOf(Us, Pawn);
        if (!makeLegalWide<Us>(w, m)) continue;
        const bool check = givesCheck<Us>(w);
        int x = 0;
        if (pawn && farAdvance<Us>(to) && passedAfterMove<Us>(w, to)) x = 2;
        else if (w.pos.curPly->captured || check || (inCheck && phaseOf(*w.pos.curPly) >= RichPhase)) x = 1;
        else if (pawn && halfAdvance<Us>(to) && passedAfterMove<Us>(w, to)) x = 1;
        const bool isHash = hashMove && storedMove(m) == hashMove;
        if (!isHash) replyExtension = 0;
        const int nd = std::max(x, replyExtension) + depth - 2;

        int v;
        if (nd <= 1 || isHash) {
            v = -searchPV<Them>(w, -beta, -alpha, nd, check);
        } else {
            // Zero-window probe at alpha first; the full window only for a
            // move that beats it.
            if (check)
                v = nd > ShallowMaxDepth ? -searchCutInCheck<Them>(w, -alpha, nd)
                                         : -searchShallowInCheck<Them>(w, -alpha, nd);
            else v = nd > ShallowMaxDepth ? -searchCut<Them>(w, -alpha, nd) : -searchShallow<Them>(w, -alpha, nd);
            if (v > alpha) v = -searchPV<Them>(w, -beta, -alpha, nd, check);
        }
        w.pos.unmake<Us>(m);
        const bool quiet = isQuiet(w, m);
        if (v <= alpha && quiet && p->eval > alpha - PenaltyMargin) penalizeQuiet(w, m, depth);
        if (v > best) {
            best = v;
            if (v > alpha) {
                w.tt.storeLower(key, m, depth, v, w.ply());
                if (v >= beta) {
                    if (quiet) rewardQuiet(w, m, depth);
                    return v;
                }
                alpha = v;
                bestMove = m;
            }
        }
    }
    nextPlyMove(w) = u16(storedMove(bestMove));
    if (best == NoScore) return inCheck ? matedScore(w) : 0;
    if (!bestMove) {
        w.tt.storeUpper(key, depth, best, w.ply());
        return best;
    }
    if (isQuiet(w, bestMove)) rewardQuiet(w, bestMove, depth);
    w.tt.storeExact(w.pos.curPly->key, bestMove, depth, best, w.ply());
    return best;
}

template int qsearchPV<White>(Worker&, int, int, int);
template int qsearchPV<Black>(Worker&, int, int, int);
template int qsearchPVInCheck<White>(Worker&, int, int, int);
template int qsearchPVInCheck<Black>(Worker&, int, int, int);
template int searchPV<White>(Worker&, int, int, int, bool);
template int searchPV<Black>(Worker&, int, int, int, bool);

}  // namespace search
