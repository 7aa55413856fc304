// Shallow zero-window nodes (depth up to 7): static exits, a null move
// answered by quiescence, short picker sequences far below beta, and
// pruning by count, gain and exchange.
#include "search/common.h"

namespace search {

using namespace node;

template <Colour Us> int searchShallow(int beta, int depth) {
    constexpr Colour Them = opposite(Us);
    int answer;
    if (atStackLimit()) return curPly->eval;
    if (clampZeroWindow(beta, answer)) return answer;
    PlyState* const p = curPly;
    nextPlyMove() = 0;
    if (p->eval + 1125 < beta) return beta - 1;
    if (isRuleDraw()) return 0;
    const u64 key = p->key;
    if (p->eval >= beta) prefetchNullChild(*p);
    Move hashMove;
    if (probe<ShallowProbe, Us>(key, beta, depth, answer, hashMove)) return answer;
    if (p->eval - (10 * depth + 70) >= beta) return p->eval;

    int best = std::min(p->eval, beta - 1);
    if (p->eval >= beta && ownPieceFlag<Us>(*p)) {
        makeNull();
        const int v = -qsearch<Them>(1 - beta, 0);
        unmakeNull();
        if (v >= beta) {
            storeLower(key, hashMove, depth, v);
            return v;
        }
    }

    // Below beta by a margin: captures and checks only, or with gain moves
    // instead of all quiet moves; the classes not generated count in best.
    PickerState ps;
    startPicker(ps, 0, hashMove);
    Bitboard targets = enemyPieces<Us>();
    if (p->eval + 8 * depth + 50 < beta) {
        ps.stage = 7;
        const int v = p->eval + 32 * depth;
        if (beta >= v + 75) {
            targets &= ~enemyPawns<Us>();
            if (attacksOf<Us>(*p) & enemyPawns<Us>()) best += 125;
            if (depth <= 3 && beta >= v + 400) {
                targets &= ~enemyMinors<Us>();
                best += 300;
                if (beta >= v + 600) {
                    targets &= ~enemyRooks<Us>();
                    best += 200;
                }
            }
        }
    } else if (depth <= 3 && p->eval + 4 * depth < beta) {
        ps.stage = 12;
        ps.gainThreshold = beta - p->eval + 4 * depth + 5;
    }
    ps.targetMask = targets;

    const Bitboard discovered = discoveredCandidates<Us>(*p);
    int count = 0;
    while (const Move m = nextMove<Us>(ps)) {
        if (isReturnMove(m, beta)) {
            ++count;
            best = std::max(best, 0);
            continue;
        }
        const int from = moveFrom(m), to = moveTo(m), piece = pieceAt[from];
        const bool uncovers = discovered & bit(from);
        // Late quiet moves whose best recorded gain does not reach beta.
        if (count >= depth && ps.stage == 5 && ownPieceFlag<Us>(*p) && !(m & SpecialOrFlagged) && !uncovers &&
            maxGainOf(piece, m) + 2 * depth + p->eval < beta + 40 + 2 * count) {
            ++count;
            continue;
        }
        // Moves that hang material (good and deep captures excepted).
        const bool trustedCapture = pieceAt[to] && (depth > 5 || (m & ExchangeClass));
        if (!trustedCapture && !uncovers && piece != pieceOf(Us, King) && (m & Low15) != hashMove &&
            moveKind(m) != EnPassant && !movegen::see<Us>(m)) {
            ++count;
            continue;
        }
        if (!makeLegal<Us>(m, beta - QuietWindow, beta + QuietWindow)) continue;
        int v;
        if (givesCheck<Us>()) {
            // The gain moves come after the checks: a check among them was
            // tried already.
            if (ps.stage == 16) {
                unmake<Us>(m);
                continue;
            }
            v = -searchShallowInCheck<Them>(1 - beta, depth - 1);
        } else {
            if (count >= depth && 2 * depth - curPly->eval < beta + count) {
                unmake<Us>(m);
                ++count;
                continue;
            }
            v = depth > 3 ? -searchShallow<Them>(1 - beta, depth - 2) : -qsearch<Them>(1 - beta, 0);
        }
        ++count;
        unmake<Us>(m);
        const bool quiet = isQuiet(m);
        if (v >= beta) {
            if (quiet) rewardQuiet(m, depth);
            storeLower(key, m, depth, v);
            return v;
        }
        best = std::max(best, v);
        if (quiet && p->eval > beta - 50) penalizeQuiet(m, depth);
    }
    if (count == 0 && ps.stage <= 7) return 0;
    storeUpper(key, depth, best);
    return best;
}

template <Colour Us> int searchShallowInCheck(int beta, int depth) {
    constexpr Colour Them = opposite(Us);
    int answer;
    if (atStackLimit()) return curPly->eval;
    if (isRuleDraw()) return 0;
    if (clampZeroWindow(beta, answer)) return answer;
    const u64 key = curPly->key;
    Move hashMove;
    if (probe<ShallowCheckProbe, Us>(key, beta, depth, answer, hashMove)) return answer;
    if (hashMove && !movegen::isValid<Us>(hashMove)) hashMove = 0;

    int best = matedScore(), pruned = 0;
    const int sd = std::max(depth, 1);
    Move list[movegen::MaxMoves + 1];
    for (const Move* q = hashThenEvasions<Us>(list, hashMove, 0xfffe); *q; ++q) {
        const Move m = *q;
        if (isReturnMove(m, beta)) {
            best = std::max(best, 0);
            continue;
        }
        if (failsEvasionExchange<Us>(m, beta, hashMove)) {
            ++pruned;
            continue;
        }
        if (!makeLegal<Us>(m, beta - QuietWindow, beta + QuietWindow)) continue;
        // Much material left: evasions lose less depth.
        const int x = phaseOf(*curPly) >= 18;
        int v;
        if (givesCheck<Us>()) {
            v = -searchShallowInCheck<Them>(1 - beta, depth - 1 + x);
        } else {
            const int nd = depth - 2 + x;
            v = nd > 1 ? -searchShallow<Them>(1 - beta, nd) : -qsearch<Them>(1 - beta, 0);
        }
        unmake<Us>(m);
        if (raiseOrFailHigh(key, m, sd, v, beta, best)) return v;
    }
    best = mateBoundAfterPruning(best, pruned, beta);
    storeUpper(key, sd, best);
    return best;
}

template int searchShallow<White>(int, int);
template int searchShallow<Black>(int, int);
template int searchShallowInCheck<White>(int, int);
template int searchShallowInCheck<Black>(int, int);

}  // namespace search
