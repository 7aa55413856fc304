// SPDX-License-Identifier: GPL-3.0-or-later
// Shallow zero-window nodes (depth up to 7): static exits, a null move
// answered by quiescence, short picker sequences far below beta, and
// pruning by count, gain and exchange.
#include "search/noderules.h"

namespace search {

using namespace node;

// Cheap exits come first, then a null move, then a picker loop that fails high on the first score
// reaching beta. Children get the window 1 - beta and their score is negated. Moves that give
// check go to searchShallowInCheck, others back here or, near the leaves, to qsearch. A node that
// fails low returns best, which also carries credit for moves it did not generate.
template <Colour Us> int searchShallow(Worker& w, int beta, int depth) {
    constexpr Colour Them = opposite(Us);
    int answer;
    if (atStackLimit(w)) return w.pos.curPly->eval;
    if (clampZeroWindow(beta, answer)) return answer;
    PlyState* const p = w.pos.curPly;
    nextPlyMove(w) = 0;
    if (p->eval + ShallowGiveUpMargin < beta) return beta - 1;
    if (isRuleDraw(w)) return 0;
    const u64 key = p->key;
    // Only a node at or above beta can try the null move, so only then is its child's table entry
    // worth fetching.
    if (p->eval >= beta) prefetchNullChild(w, *p);
    Move hashMove;
    if (probe<ShallowProbe, Us>(w, key, beta, depth, answer, hashMove)) return answer;
    if (probeTablebase(w, key, depth, answer)) return answer;
    if (p->eval - shallowStaticMargin(depth) >= beta) return p->eval;

    // Standing pat counts as a score but is capped below beta, so it cannot fail high by itself.
    int best = std::min(p->eval, beta - 1);
    if (p->eval >= beta && ownPieceFlag<Us>(*p)) {
        w.pos.makeNull();
        const int v = -qsearch<Them>(w, 1 - beta, 0);
        w.pos.unmakeNull();
        if (v >= beta) {
            // The null move is no move to store, so the entry keeps the hash move already known.
            w.tt.storeLower(key, hashMove, depth, v, w.ply());
            return v;
        }
    }

    // Below beta by a margin: captures and checks only, or with gain moves
    // instead of all quiet moves; the classes not generated count in best.
    PickerState ps;
    startPicker(ps, PickFullSequence, hashMove);
    Bitboard targets = enemyPieces<Us>(w);
    if (p->eval + shallowTacticalMargin(depth) < beta) {
        ps.stage = PickTacticalSequence;
        // The most the remaining depth is expected to add. The further beta lies above it, the
        // more victim classes are dropped, and each one dropped adds its credit to best.
        const int v = p->eval + ShallowReachPerDepth * depth;
        if (beta >= v + ShallowPawnGap) {
            targets &= ~enemyPawns<Us>(w);
            if (attacksOf<Us>(*p) & enemyPawns<Us>(w)) best += ShallowPawnCredit;
            if (depth <= ShallowMinorDepth && beta >= v + ShallowMinorGap) {
                targets &= ~enemyMinors<Us>(w);
                best += ShallowMinorCredit;
                if (beta >= v + ShallowRookGap) {
                    targets &= ~enemyRooks<Us>(w);
                    best += ShallowRookCredit;
                }
            }
        }
    } else if (depth <= ShallowGainDepth && p->eval + GainPerDepth * depth < beta) {
        ps.stage = PickGainSequence;
        ps.gainThreshold = beta - p->eval + GainPerDepth * depth + GainSlack;
    }
    ps.targetMask = targets;

    const Bitboard discovered = discoveredCandidates<Us>(*p);
    int count = 0;
    while (const Move m = nextMove<Us>(w, ps)) {
        if (isReturnMove(w, m, beta)) {
            // Skipped moves count too, so they bring the late-move tests below closer.
            ++count;
            best = std::max(best, 0);
            continue;
        }
        const int from = moveFrom(m), to = moveTo(m), piece = w.pos.pieceAt[from];
        const bool uncovers = discovered & bit(from);
        // Late quiet moves whose best recorded gain does not reach beta.
        if (count >= depth && ps.stage == PickQuiets && ownPieceFlag<Us>(*p) && !(m & SpecialOrFlagged) && !uncovers &&
            maxGainOf(w, piece, m) + 2 * depth + p->eval < beta + ShallowLateBase + 2 * count) {
            ++count;
            continue;
        }
        // Moves that hang material (good and deep captures excepted).
        const bool trustedCapture = w.pos.pieceAt[to] && (depth > 5 || (m & movegen::ExchangeClass));
        if (!trustedCapture && !uncovers && piece != pieceOf(Us, King) && storedMove(m) != hashMove &&
            moveKind(m) != EnPassant && !movegen::see<Us>(w.pos, m)) {
            ++count;
            continue;
        }
        // An illegal move is not counted and needs no unmake.
        if (!makeLegal<Us>(w, m, beta - QuietWindow, beta + QuietWindow)) continue;
        int v;
        if (givesCheck<Us>(w)) {
            // The gain moves come after the checks: a check among them was
            // tried already.
            if (ps.stage == PickGainMoves) {
                w.pos.unmake<Us>(m);
                continue;
            }
            v = -searchShallowInCheck<Them>(w, 1 - beta, depth - 1);
        } else {
            // The move is made, so curPly is the child and its eval is negated. At depth 2, count
            // 4 and a child eval of 30, 4 - 30 < beta + 4 prunes whenever beta is above -30.
            if (count >= depth && 2 * depth - w.pos.curPly->eval < beta + count) {
                w.pos.unmake<Us>(m);
                ++count;
                continue;
            }
            // Depth 4 searches the child at depth 2, while depth 3 drops straight into quiescence.
            v = depth > 3 ? -searchShallow<Them>(w, 1 - beta, depth - 2) : -qsearch<Them>(w, 1 - beta, 0);
        }
        ++count;
        w.pos.unmake<Us>(m);
        const bool quiet = isQuiet(w, m);
        if (v >= beta) {
            if (quiet) rewardQuiet(w, m, depth);
            w.tt.storeLower(key, m, depth, v, w.ply());
            return v;
        }
        best = std::max(best, v);
        if (quiet && p->eval > beta - PenaltyMargin) penalizeQuiet(w, m, depth);
    }
    // This return comes before the store, so the zero does not enter the table.
    if (count == 0 && ps.stage <= PickTacticalSequence) return 0;
    w.tt.storeUpper(key, depth, best, w.ply());
    return best;
}

// The counterpart for a side in check: no null move and no exits on the static evaluation. best
// starts at the mated score, which stands if no evasion raises it and none was pruned. Depth may
// arrive as zero or less.
template <Colour Us> int searchShallowInCheck(Worker& w, int beta, int depth) {
    constexpr Colour Them = opposite(Us);
    int answer;
    if (atStackLimit(w)) return w.pos.curPly->eval;
    if (isRuleDraw(w)) return 0;
    if (clampZeroWindow(beta, answer)) return answer;
    const u64 key = w.pos.curPly->key;
    Move hashMove;
    if (probe<ShallowCheckProbe, Us>(w, key, beta, depth, answer, hashMove)) return answer;
    if (probeTablebase(w, key, depth, answer)) return answer;
    // An invalid move must be dropped here, before it heads the list and reaches makeLegal.
    if (hashMove && !movegen::isValid<Us>(w.pos, hashMove)) hashMove = 0;

    int best = matedScore(w), pruned = 0;
    // A check searched from depth 1 arrives with depth 0; results are still stored at depth 1 or
    // more.
    const int sd = std::max(depth, 1);
    // The extra slot holds the zero that ends the loop.
    Move list[movegen::MaxMoves + 1];
    for (const Move* q = hashThenEvasions<Us>(w, list, hashMove, 0xfffe); *q; ++q) {
        const Move m = *q;
        if (isReturnMove(w, m, beta)) {
            best = std::max(best, 0);
            continue;
        }
        if (failsEvasionExchange<Us>(w, m, beta, hashMove)) {
            // With evasions skipped, the mated score is no longer proved, so the count goes to
            // mateBoundAfterPruning.
            ++pruned;
            continue;
        }
        if (!makeLegal<Us>(w, m, beta - QuietWindow, beta + QuietWindow)) continue;
        // Much material left: evasions lose less depth.
        const int x = phaseOf(*w.pos.curPly) >= RichPhase;
        int v;
        if (givesCheck<Us>(w)) {
            // With x = 1 a checking evasion costs no depth, so the stack limit and rule draws must
            // bound a long run of checks.
            v = -searchShallowInCheck<Them>(w, 1 - beta, depth - 1 + x);
        } else {
            // Depth 3 gives 2 with x = 1 and searches on, but 1 with x = 0 and goes to quiescence.
            const int nd = depth - 2 + x;
            v = nd > 1 ? -searchShallow<Them>(w, 1 - beta, nd) : -qsearch<Them>(w, 1 - beta, 0);
        }
        w.pos.unmake<Us>(m);
        if (raiseOrFailHigh(w, key, m, sd, v, beta, best)) return v;
    }
    best = mateBoundAfterPruning(best, pruned, beta);
    w.tt.storeUpper(key, sd, best, w.ply());
    return best;
}

// The bodies are in this source file, so both colours must be instantiated here for other files to
// link.
template int searchShallow<White>(Worker&, int, int);
template int searchShallow<Black>(Worker&, int, int);
template int searchShallowInCheck<White>(Worker&, int, int);
template int searchShallowInCheck<Black>(Worker&, int, int);

}  // namespace search
