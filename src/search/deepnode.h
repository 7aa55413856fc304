// SPDX-License-Identifier: GPL-3.0-or-later
// The two bodies behind the deep zero-window node types. The cut node, the
// all node and the exclusion search run one skeleton that differs only in
// the parameters of DeepTraits; their in-check variants run a second one.
// The node types themselves (searchCut, searchAll, searchExclude and the
// ...InCheck ones) are instances of these, defined in deepnode.cpp.
#pragma once

#include "search/noderules.h"

namespace search::node {

enum class DeepKind { Cut, All, Exclude };

template <DeepKind K> struct DeepTraits {
    static constexpr bool cut = K == DeepKind::Cut;
    static constexpr bool exclude = K == DeepKind::Exclude;
    static constexpr ProbeForm probe = cut ? CutProbe : exclude ? ExcludeProbe : AllProbe;
    static constexpr ProbeForm checkProbe = cut ? CutCheckProbe : exclude ? ExcludeCheckProbe : AllCheckProbe;
    // The node starts at the captures-and-checks sequence when beta lies at
    // least CaptureOnlyPerDepth * depth - captureOnlyMargin above the static score.
    static constexpr int captureOnlyMargin = cut ? 240 : 192;
    // Late-move pruning: a quiet move is dropped when its recorded gain
    // plus (lateGain << (depth - 6)) and the static score stay below
    // beta + lateBase + 2 * (moves tried so far).
    static constexpr int lateGain = cut ? 1 : exclude ? 6 : 5;
    static constexpr int lateBase = exclude ? 30 : 35;
    // The reduction of a late quiet move grows with log2(moves tried + reductionBase).
    static constexpr int reductionBase = cut ? 4 : 1;
    // Futility pruning applies from this many moves tried on.
    static constexpr int futilityCount = cut ? 2 : 5;
};

// Lower-bound store of a fail-high: all nodes mark it, so that a cut node
// takes no cut-off from it; the exclusion search uses its own key.
template <DeepKind K> inline void storeFailHigh(Worker& w, u64 key, Move m, int depth, int v) {
    if constexpr (K == DeepKind::All) w.tt.storeLowerAll(w.pos.curPly->key, m, depth, v, w.ply());
    else w.tt.storeLower(key, m, depth, v, w.ply());
}
// Upper-bound store of a fail-low: cut nodes mark it for the all nodes.
template <DeepKind K> inline void storeFailLow(Worker& w, u64 key, int depth, int v) {
    if constexpr (K == DeepKind::Cut) w.tt.storeUpperCut(w.pos.curPly->key, depth, v, w.ply());
    else w.tt.storeUpper(key, depth, v, w.ply());
}

// Entry of every deep zero-window node: the stack bound, the clamp, the
// cleared move slot, fifty moves, repetition, the probe of form F under the
// node's key and the tablebases.
struct DeepEntry {
    bool done;  // the node ends with `answer`
    int answer;
    u64 key;
    Move hashMove;
};
template <Colour Us, DeepKind K, ProbeForm F>
inline DeepEntry deepPrologue(Worker& w, int beta, int depth, Move excluded) {
    DeepEntry e{true, 0, 0, 0};
    if (atStackLimit(w)) return e.answer = w.pos.curPly->eval, e;
    if (clampZeroWindow(beta, e.answer)) return e;
    nextPlyMove(w) = 0;
    if (isRuleDraw(w)) return e;
    e.key = K == DeepKind::Exclude ? exclusionKey<Us>(w, excluded) : w.pos.curPly->key;
    e.done = probe<F, Us>(w, e.key, beta, depth, e.answer, e.hashMove);
    // An exclusion search leaves a move out, so the table's result is not its answer.
    if (K != DeepKind::Exclude && !e.done) e.done = probeTablebase(w, e.key, depth, e.answer);
    return e;
}

// Singular extension of a hash move: how much better than every other move
// is it? X is the own exclusion search (plain or in check).
template <Colour Us, int (*X)(Worker&, int, int, Move)>
inline int singularExtension(Worker& w, int beta, int depth, Move hashMove) {
    const int rd = singularTestDepth(depth), d = w.pos.plyIndex() - 1;
    if (X(w, beta - depth, rd, hashMove) >= beta - depth) return 0;
    int s = 4 * d <= depth ? 2 : 1;
    if (X(w, beta - 2 * depth, rd, hashMove) < beta - 2 * depth) s += 8 * d <= depth ? 2 : 1;
    return s;
}

// Cut node (expected to fail high), all node (expected to fail low) and
// exclusion search, depth >= 8, side to move not in check. A fail-low
// returns exactly beta - 1.
template <Colour Us, DeepKind K> int deepNode(Worker& w, int beta, int depth, Move excluded) {
    using T = DeepTraits<K>;
    constexpr Colour Them = opposite(Us);
    auto [done, answer, key, hashMove] = deepPrologue<Us, K, T::probe>(w, beta, depth, excluded);
    if (done) return answer;
    PlyState* const p = w.pos.curPly;

    // Null move, the child's depth reduced further the more eval exceeds beta.
    if (p->eval >= beta && ownPieceFlag<Us>(*p)) {
        w.pos.makeNull();
        const int nd = depth - NullMoveReduction - std::min(p->eval - beta, NullExtraCap) / NullExtraStep;
        const int v = -zeroWindowChild<Them, T::cut>(w, 1 - beta, nd);
        w.pos.unmakeNull();
        if (v >= beta) {
            if (!hashMove) storeFailHigh<K>(w, key, 0, depth, v);
            return v;
        }
    }

    int singular = 0;
    if constexpr (T::cut) {
        // Internal iterative deepening: a shallower search of this node
        // finds the move to try first.
        if (!hashMove) {
            const int d = depth - IidReduction;
            const int r = d > ShallowMaxDepth ? searchCut<Us>(w, beta, d) : searchShallow<Us>(w, beta, d);
            if (r >= beta) hashMove = storedMove(nextPlyMove(w));
        }
        if (depth >= SingularMinDepth && hashMove && movegen::isValid<Us>(w.pos, hashMove))
            singular = singularExtension<Us, searchExclude<Us>>(w, beta, depth, hashMove);
    }

    // Far below beta only captures and checks are tried.
    PickerState ps;
    startPicker(ps, PickFullSequence, hashMove);
    Bitboard targets = enemyPieces<Us>(w);
    int count = 0;
    if (depth < PruningMaxDepth && beta - p->eval >= CaptureOnlyPerDepth * depth - T::captureOnlyMargin) {
        ps.stage = PickTacticalSequence;
        count = 1;
        if (beta - p->eval >= CaptureOnlyPerDepth * depth - PawnCaptureMargin) targets &= ~enemyPawns<Us>(w);
    }
    ps.targetMask = targets;

    const Bitboard discovered = discoveredCandidates<Us>(*p);
    Deferral deferral{K != DeepKind::Exclude && depth >= DeferMinDepth ? w.busy : nullptr, key};
    while (const Move m = deferral.table ? nextDeferring<Us>(w, ps, deferral) : nextMove<Us>(w, ps)) {
        const Move low = storedMove(m);
        if (T::exclude && low == excluded) continue;
        const bool isHash = hashMove && low == hashMove;
        if (!isHash) singular = 0;
        if (isReturnMove(w, m, beta)) {
            ++count;
            continue;
        }
        const int from = moveFrom(m), to = moveTo(m), piece = w.pos.pieceAt[from];
        const bool quietStage = ps.stage == PickQuiets;
        if (depth < PruningMaxDepth) {
            // Late-move pruning by the recorded gain of the move.
            if (count > 5 && quietStage && !(m & SpecialOrFlagged) && !(discovered & bit(from)) &&
                maxGainOf(w, piece, m) + (T::lateGain << (depth - 6)) + p->eval < beta + T::lateBase + 2 * count) {
                ++count;
                continue;
            }
            // Quiet moves that hang material, when even a gain will not do.
            if (!T::cut && quietStage && (2 << (depth - 6)) + p->eval < beta + HangingMoveMargin &&
                from != w.pos.kingSquare<Us>() && !(discovered & bit(from)) && !(m & MoveFlag) &&
                !movegen::see<Us>(w.pos, m)) {
                ++count;
                continue;
            }
        }
        if (!makeLegal<Us>(w, m, beta - DeepWindow, beta + DeepWindow)) continue;

        int e = 0;
        if (piece == pieceOf(Us, Pawn) && passedAfterMove<Us>(w, to) &&
            (farAdvance<Us>(to) || (T::cut && isHash && halfAdvance<Us>(to))))
            e = 1;
        if (T::cut && isHash) {
            if (to == moveTo(p->move) && p->captured) ++e;  // recapture
            e = std::max(e, singular);
        }

        int v = 0;
        if (givesCheck<Us>(w)) {
            v = T::cut ? -searchAllInCheck<Them>(w, 1 - beta, depth - 2 + std::max(e, 1))
                       : -searchCutInCheck<Them>(w, 1 - beta, depth - 1);
        } else {
            // Futility: the position after the move stays far below beta.
            if (count > T::futilityCount && depth < PruningMaxDepth && !w.pos.curPly->captured &&
                (2 << (depth - 6)) - w.pos.curPly->eval < beta - FutilityMargin + count) {
                w.pos.unmake<Us>(m);
                ++count;
                continue;
            }
            const int k = count + T::reductionBase;
            bool done = false;
            if (quietStage && (T::cut ? e == 0 : count >= 3)) {
                const int nd = T::cut ? depth - 6 - log2Floor(k) : depth + e - 2 - log2Floor(k);
                v = -zeroWindowChild<Them, T::cut>(w, 1 - beta, nd);
                done = v < beta;
            }
            if (!done) v = -zeroWindowChild<Them, T::cut, false>(w, 1 - beta, depth + e - 2);
        }
        w.pos.unmake<Us>(m);
        const bool quiet = isQuiet(w, m);
        if (v >= beta) {
            if (quiet) rewardQuiet(w, m, depth);
            storeFailHigh<K>(w, key, m, depth, v);
            return v;
        }
        ++count;
        if (quiet && p->eval > beta - PenaltyMargin) penalizeQuiet(w, m, depth);
    }
    // Stalemate shows only when the full sequence ran; with one move
    // excluded an empty list means nothing.
    if (!T::exclude && count == 0 && ps.stage <= PickTacticalSequence) return 0;
    storeFailLow<K>(w, key, depth, beta - 1);
    return beta - 1;
}

// Cut, all and exclusion nodes with the side to move in check: every evasion
// at once, ordered by killers and history, later ones searched reduced
// first. Fail-soft; with no legal evasion the result is the mated score.
template <Colour Us, DeepKind K> int inCheckNode(Worker& w, int beta, int depth, Move excluded) {
    using T = DeepTraits<K>;
    constexpr Colour Them = opposite(Us);
    auto [done, answer, key, hashMove] = deepPrologue<Us, K, T::checkProbe>(w, beta, depth, excluded);
    if (done) return answer;
    if (hashMove && !movegen::isValid<Us>(w.pos, hashMove)) hashMove = 0;

    int best = matedScore(w), singular = 0;
    const int sd = std::max(depth, 1);
    if constexpr (T::cut) {
        if (depth >= SingularMinDepth && hashMove)
            singular = singularExtension<Us, searchExcludeInCheck<Us>>(w, beta, depth, hashMove);
    }
    Move list[movegen::MaxMoves + 1];
    int count = 0;
    for (Move* q = hashThenEvasions<Us>(w, list, hashMove, 0xffff); *q; ++q) {
        const Move m = *q, low = storedMove(m);
        if (T::exclude && low == excluded) continue;
        if (low != hashMove) singular = 0;
        if (isReturnMove(w, m, beta)) {
            ++count;
            best = std::max(best, 0);
            continue;
        }
        if (!makeLegal<Us>(w, m, beta - DeepWindow, beta + DeepWindow)) continue;
        int v = 0;
        if (givesCheck<Us>(w)) {
            const int nd = T::cut ? depth - 2 + (singular ? singular : 1) : depth - 1;
            if (nd <= ShallowMaxDepth) v = -searchShallowInCheck<Them>(w, 1 - beta, nd);
            else v = T::cut ? -searchAllInCheck<Them>(w, 1 - beta, nd) : -searchCutInCheck<Them>(w, 1 - beta, nd);
        } else {
            const int x = phaseOf(*w.pos.curPly) >= RichPhase;
            bool done = false;
            if (count >= 1) {
                const int t = T::cut && depth > 8 ? log2Floor(depth - 7) : 0;
                const int nd = depth - 2 - (T::cut ? 1 + t : 0) - std::min(count, 2) + x;
                v = -zeroWindowChild<Them, T::cut>(w, 1 - beta, nd);
                done = v < beta;
            }
            if (!done)
                v = -zeroWindowChild<Them, T::cut, false>(w, 1 - beta, depth - 2 + singular + (singular ? 0 : x));
        }
        w.pos.unmake<Us>(m);
        best = std::max(best, v);
        if (v >= beta) {
            storeFailHigh<K>(w, key, m, sd, v);
            return v;
        }
        ++count;
    }
    storeFailLow<K>(w, key, sd, best);
    return best;
}

}  // namespace search::node
