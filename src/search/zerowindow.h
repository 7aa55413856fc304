// The two bodies behind the deep zero-window node types. The cut node, the
// all node and the exclusion search run one skeleton that differs only in
// the parameters of DeepTraits; their in-check variants run a second one.
// The node types themselves (searchCut, searchAll, searchExclude and the
// ...InCheck ones) are instances of these, defined in cutall.cpp,
// incheck.cpp and exclude.cpp.
#pragma once

#include "search/common.h"

namespace search::node {

enum class DeepKind { Cut, All, Exclude };

template <DeepKind K> struct DeepTraits {
    static constexpr bool cut = K == DeepKind::Cut;
    static constexpr bool exclude = K == DeepKind::Exclude;
    static constexpr ProbeForm probe = cut ? CutProbe : exclude ? ExcludeProbe : AllProbe;
    static constexpr ProbeForm checkProbe = cut ? CutCheckProbe : exclude ? ExcludeCheckProbe : AllCheckProbe;
    static constexpr int stage7Offset = cut ? 240 : 192;  // M7
    static constexpr int lateGain = cut ? 1 : exclude ? 6 : 5;  // G
    static constexpr int lateBase = exclude ? 30 : 35;           // L = beta + base + 2 count
    static constexpr int reductionBase = cut ? 4 : 1;            // k = count + base
    static constexpr int futilityCount = cut ? 2 : 5;            // F
};

// Lower-bound store of a fail-high: all nodes mark it, so that a cut node
// takes no cut-off from it; the exclusion search uses its own key.
template <DeepKind K> inline void storeFailHigh(u64 key, Move m, int depth, int v) {
    if constexpr (K == DeepKind::All) storeLowerAll(m, depth, v);
    else storeLower(key, m, depth, v);
}
// Upper-bound store of a fail-low: cut nodes mark it for the all nodes.
template <DeepKind K> inline void storeFailLow(u64 key, int depth, int v) {
    if constexpr (K == DeepKind::Cut) storeUpperCut(depth, v);
    else storeUpper(key, depth, v);
}

// Entry of every deep zero-window node: the stack bound, the clamp, the
// cleared move slot, fifty moves, repetition and the probe of form F under
// the node's key.
struct DeepEntry {
    bool done;  // the node ends with `answer`
    int answer;
    u64 key;
    Move hashMove;
};
template <Colour Us, DeepKind K, ProbeForm F> inline DeepEntry deepPrologue(int beta, int depth, Move excluded) {
    DeepEntry e{true, 0, 0, 0};
    if (atStackLimit()) return e.answer = curPly->eval, e;
    if (clampZeroWindow(beta, e.answer)) return e;
    nextPlyMove() = 0;
    if (isRuleDraw()) return e;
    e.key = K == DeepKind::Exclude ? exclusionKey<Us>(excluded) : curPly->key;
    e.done = probe<F, Us>(e.key, beta, depth, e.answer, e.hashMove);
    return e;
}

// Singular extension of a hash move: how much better than every other move
// is it? X is the own exclusion search (plain or in check).
template <Colour Us, int (*X)(int, int, Move)> inline int singularExtension(int beta, int depth, Move hashMove) {
    const int rd = depth - std::min(depth / 2, 12), d = plyIndex() - 1;
    if (X(beta - depth, rd, hashMove) >= beta - depth) return 0;
    int s = 4 * d <= depth ? 2 : 1;
    if (X(beta - 2 * depth, rd, hashMove) < beta - 2 * depth) s += 8 * d <= depth ? 2 : 1;
    return s;
}

// Cut node (expected to fail high), all node (expected to fail low) and
// exclusion search, depth >= 8, side to move not in check. A fail-low
// returns exactly beta - 1.
template <Colour Us, DeepKind K> int deepNode(int beta, int depth, Move excluded) {
    using T = DeepTraits<K>;
    constexpr Colour Them = opposite(Us);
    auto [done, answer, key, hashMove] = deepPrologue<Us, K, T::probe>(beta, depth, excluded);
    if (done) return answer;
    PlyState* const p = curPly;

    // Null move, the child's depth reduced further the more eval exceeds beta.
    if (p->eval >= beta && ownPieceFlag<Us>(*p)) {
        makeNull();
        const int nd = depth - 8 - std::min(p->eval - beta, 96) / 32;
        const int v = -zeroWindowChild<Them, T::cut>(1 - beta, nd);
        unmakeNull();
        if (v >= beta) {
            if (!hashMove) storeFailHigh<K>(key, 0, depth, v);
            return v;
        }
    }

    int singular = 0;
    if constexpr (T::cut) {
        // Internal iterative deepening: a shallower search of this node
        // finds the move to try first.
        if (!hashMove) {
            const int r = depth >= 12 ? searchCut<Us>(beta, depth - 4) : searchShallow<Us>(beta, depth - 4);
            if (r >= beta) hashMove = nextPlyMove() & Low15;
        }
        if (depth >= 16 && hashMove && movegen::isValid<Us>(hashMove))
            singular = singularExtension<Us, searchExclude<Us>>(beta, depth, hashMove);
    }

    // Far below beta only captures and checks are tried.
    PickerState ps;
    startPicker(ps, 0, hashMove);
    Bitboard targets = enemyPieces<Us>();
    int count = 0;
    if (depth < 20 && beta - p->eval >= 48 * depth - T::stage7Offset) {
        ps.stage = 7;
        count = 1;
        if (beta - p->eval >= 48 * depth - 96) targets &= ~enemyPawns<Us>();
    }
    ps.targetMask = targets;

    const Bitboard discovered = discoveredCandidates<Us>(*p);
    while (const Move m = nextMove<Us>(ps)) {
        const Move low = m & Low15;
        if (T::exclude && low == excluded) continue;
        const bool isHash = hashMove && low == hashMove;
        if (!isHash) singular = 0;
        if (isReturnMove(m, beta)) {
            ++count;
            continue;
        }
        const int from = moveFrom(m), to = moveTo(m), piece = pieceAt[from];
        const bool quietStage = ps.stage == 5;
        if (depth < 20) {
            // Late-move pruning by the recorded gain of the move.
            if (count > 5 && quietStage && !(m & SpecialOrFlagged) && !(discovered & bit(from)) &&
                maxGainOf(piece, m) + (T::lateGain << (depth - 6)) + p->eval < beta + T::lateBase + 2 * count) {
                ++count;
                continue;
            }
            // Quiet moves that hang material, when even a gain will not do.
            if (!T::cut && quietStage && (2 << (depth - 6)) + p->eval < beta + 125 && from != kingSquare<Us>() &&
                !(discovered & bit(from)) && !(m & MoveFlag) && !movegen::see<Us>(m)) {
                ++count;
                continue;
            }
        }
        if (!makeLegal<Us>(m, beta - DeepWindow, beta + DeepWindow)) continue;

        int e = 0;
        if (piece == pieceOf(Us, Pawn) && passedAfterMove<Us>(to) &&
            (farAdvance<Us>(to) || (T::cut && isHash && halfAdvance<Us>(to))))
            e = 1;
        if (T::cut && isHash) {
            if (to == moveTo(p->move) && p->captured) ++e;  // recapture
            e = std::max(e, singular);
        }

        int v = 0;
        if (givesCheck<Us>()) {
            v = T::cut ? -searchAllInCheck<Them>(1 - beta, depth - 2 + std::max(e, 1))
                       : -searchCutInCheck<Them>(1 - beta, depth - 1);
        } else {
            // Futility: the position after the move stays far below beta.
            if (count > T::futilityCount && depth < 20 && !curPly->captured &&
                (2 << (depth - 6)) - curPly->eval < beta - 15 + count) {
                unmake<Us>(m);
                ++count;
                continue;
            }
            const int k = count + T::reductionBase;
            bool done = false;
            if (quietStage && (T::cut ? e == 0 : count >= 3)) {
                const int nd = T::cut ? depth - 6 - log2Floor(k) : depth + e - 2 - log2Floor(k);
                v = -zeroWindowChild<Them, T::cut>(1 - beta, nd);
                done = v < beta;
            }
            if (!done) v = -zeroWindowChild<Them, T::cut, false>(1 - beta, depth + e - 2);
        }
        unmake<Us>(m);
        const bool quiet = isQuiet(m);
        if (v >= beta) {
            if (quiet) rewardQuiet(m, depth);
            storeFailHigh<K>(key, m, depth, v);
            return v;
        }
        ++count;
        if (quiet && p->eval > beta - 50) penalizeQuiet(m, depth);
    }
    // Stalemate shows only when the full sequence ran; with one move
    // excluded an empty list means nothing.
    if (!T::exclude && count == 0 && ps.stage <= 7) return 0;
    storeFailLow<K>(key, depth, beta - 1);
    return beta - 1;
}

// Cut, all and exclusion nodes with the side to move in check: every evasion
// at once, ordered by killers and history, later ones searched reduced
// first. Fail-soft; with no legal evasion the result is the mated score.
template <Colour Us, DeepKind K> int inCheckNode(int beta, int depth, Move excluded) {
    using T = DeepTraits<K>;
    constexpr Colour Them = opposite(Us);
    auto [done, answer, key, hashMove] = deepPrologue<Us, K, T::checkProbe>(beta, depth, excluded);
    if (done) return answer;
    if (hashMove && !movegen::isValid<Us>(hashMove)) hashMove = 0;

    int best = matedScore(), singular = 0;
    const int sd = std::max(depth, 1);
    if constexpr (T::cut) {
        if (depth >= 16 && hashMove) singular = singularExtension<Us, searchExcludeInCheck<Us>>(beta, depth, hashMove);
    }
    Move list[movegen::MaxMoves + 1];
    int count = 0;
    for (Move* q = hashThenEvasions<Us>(list, hashMove, 0xffff); *q; ++q) {
        const Move m = *q, low = m & Low15;
        if (T::exclude && low == excluded) continue;
        if (low != hashMove) singular = 0;
        if (isReturnMove(m, beta)) {
            ++count;
            best = std::max(best, 0);
            continue;
        }
        if (!makeLegal<Us>(m, beta - DeepWindow, beta + DeepWindow)) continue;
        int v = 0;
        if (givesCheck<Us>()) {
            const int nd = T::cut ? depth - 2 + (singular ? singular : 1) : depth - 1;
            if (nd <= 7) v = -searchShallowInCheck<Them>(1 - beta, nd);
            else v = T::cut ? -searchAllInCheck<Them>(1 - beta, nd) : -searchCutInCheck<Them>(1 - beta, nd);
        } else {
            const int x = phaseOf(*curPly) >= 18;
            bool done = false;
            if (count >= 1) {
                const int t = T::cut && depth > 8 ? log2Floor(depth - 7) : 0;
                const int nd = depth - 2 - (T::cut ? 1 + t : 0) - std::min(count, 2) + x;
                v = -zeroWindowChild<Them, T::cut>(1 - beta, nd);
                done = v < beta;
            }
            if (!done) v = -zeroWindowChild<Them, T::cut, false>(1 - beta, depth - 2 + singular + (singular ? 0 : x));
        }
        unmake<Us>(m);
        best = std::max(best, v);
        if (v >= beta) {
            storeFailHigh<K>(key, m, sd, v);
            return v;
        }
        ++count;
    }
    storeFailLow<K>(key, sd, best);
    return best;
}

}  // namespace search::node
