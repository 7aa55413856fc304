// SPDX-License-Identifier: GPL-3.0-or-later
// Zero-window quiescence: captures, and near the horizon checks, below the
// main search; in check, the evasions.
#include "movegen/checks.h"
#include "search/noderules.h"

namespace search {

using namespace node;

namespace {

// Quiescence child of a move just made and found legal.
template <Colour Us> inline int quiescenceChild(Worker& w, int beta, int depth) {
    constexpr Colour Them = opposite(Us);
    return givesCheck<Us>(w) ? -qsearchInCheck<Them>(w, 1 - beta, depth) : -qsearch<Them>(w, 1 - beta, depth);
}

// The running result of a quiescence node.
template <Colour Us> struct Quiescence {
    Worker& w;
    int beta;
    int best;
    u64 key = w.pos.curPly->key;
    // Tries move m (captures, checks, evasions alike); true on a fail-high,
    // with the child's score then in best.
    bool tryMove(Move m, int childDepth) {
        if (!makeLegal<Us>(w, m, beta - QuietWindow, beta + QuietWindow)) return false;
        const int v = quiescenceChild<Us>(w, beta, childDepth);
        w.pos.unmake<Us>(m);
        const bool high = raiseOrFailHigh(w, key, m, 1, v, beta, best);
        if (high) best = v;
        return high;
    }
    int finish() const {
        w.tt.storeUpper(key, 1, best, w.ply());
        return best;
    }
};

// Prologue of both quiescence types: true with the answer when the node
// ends before looking at moves.
template <Colour Us> inline bool quiescencePrologue(Worker& w, int beta, int depth, int& answer, Move& hashMove) {
    if (atStackLimit(w)) return answer = w.pos.curPly->eval, true;
    if (isRuleDraw(w)) return answer = 0, true;
    if (clampZeroWindow(beta, answer)) return true;
    return probe<QuiescenceProbe, Us>(w, w.pos.curPly->key, beta, depth, answer, hashMove);
}

}  // namespace

template <Colour Us> int qsearch(Worker& w, int beta, int depth) {
    int answer;
    Move hashMove;
    if (quiescencePrologue<Us>(w, beta, depth, answer, hashMove)) return answer;
    const PlyState* const p = w.pos.curPly;
    Quiescence<Us> q{w, beta, p->eval + StandPatBonus};
    int& best = q.best;
    if (best >= beta) return best;
    // Far below beta, captures of the small pieces cannot help.
    const Bitboard targets = ladderTargets<Us>(w, enemyPieces<Us>(w), beta - best);
    if (best < beta - PawnTargetGap && (attacksOf<Us>(*p) & enemyPawns<Us>(w))) best += PawnTargetGap;

    Move list[movegen::MaxMoves];
    movegen::generateCaptures<Us>(w.pos, list, targets);
    raiseHashMove(list, hashMove, HashMoveMark);
    prefetchChildBuckets(w, list);
    const Bitboard discovered = discoveredCandidates<Us>(*p);
    for (Move* cur = list; *cur; ++cur) {
        const Move m = movegen::swapLargestToFront(cur);
        if (!(m & movegen::ExchangeClass) && storedMove(m) != hashMove && !(discovered & bit(moveFrom(m))) &&
            !movegen::see<Us>(w.pos, m))
            continue;
        if (q.tryMove(m, depth - 1)) return best;
    }

    if (depth >= -1 && p->eval >= beta - checkMargin(depth + 4)) {
        movegen::generateChecks<Us>(w.pos, list, targets);
        for (const Move* cur = list; *cur; ++cur) {
            // The list also holds moves of a line blocker along its line,
            // which uncover nothing: tryMove asks the child whether it is
            // in check.
            if (q.tryMove(*cur, depth - 1)) return best;
        }
    }
    return q.finish();
}

template <Colour Us> int qsearchInCheck(Worker& w, int beta, int depth) {
    int answer;
    Move hashMove;
    if (quiescencePrologue<Us>(w, beta, depth, answer, hashMove)) return answer;
    const PlyState* const p = w.pos.curPly;
    Quiescence<Us> q{w, beta, 0};
    int& best = q.best;

    // Far below beta only captures are generated, of the pieces that can
    // help; best then stands for the evasions not searched.
    Bitboard mask;
    const int e = p->eval + InCheckStandBonus;
    if (e >= beta) {
        best = matedScore(w);
        mask = AllSquares;
    } else if (e < beta - InCheckFarGap) {
        best = p->eval + InCheckFarScore;
        mask = ladderTargets<Us, false>(w, enemyPieces<Us>(w) & ~enemyPawns<Us>(w), beta - best);
    } else {
        best = e;
        mask = enemyPieces<Us>(w);
    }
    Move list[movegen::MaxMoves];
    const Move* end = movegen::generateEvasions<Us>(w.pos, list, mask);
    const int childDepth = end - list > 1 ? depth - 1 : depth;
    raiseHashMove(list, hashMove, HashEvasionMark);

    int pruned = 0;
    for (Move* cur = list; *cur; ++cur) {
        const Move m = movegen::swapLargestToFront(cur);
        const bool isHash = hashMove && storedMove(m) == hashMove;
        if (failsEvasionExchange<Us>(w, m, beta, hashMove)) {
            ++pruned;
            continue;
        }
        // A quiet evasion whose best recorded gain cannot reach beta.
        if (!w.pos.pieceAt[moveTo(m)] && !isSpecial(m) && !isHash && ownPieceFlag<Us>(*p) &&
            maxGainOf(w, w.pos.pieceAt[moveFrom(m)], m) + p->eval < beta + QuietEvasionMargin && beta > -MateBound) {
            ++pruned;
            continue;
        }
        if (q.tryMove(m, childDepth)) return best;
    }
    best = mateBoundAfterPruning(best, pruned, beta);
    return q.finish();
}

template int qsearch<White>(Worker&, int, int);
template int qsearch<Black>(Worker&, int, int);
template int qsearchInCheck<White>(Worker&, int, int);
template int qsearchInCheck<Black>(Worker&, int, int);

}  // namespace search
