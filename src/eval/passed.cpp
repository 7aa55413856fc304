// SPDX-License-Identifier: GPL-3.0-or-later
#include "eval/passed.h"

#include "eval/kingsafety.h"
#include "eval/material.h"

namespace eval {

namespace {

using namespace tables;

constexpr PackedScore P(int o, int e) { return pack(o, e); }
// By the pawn's rank from its own side.
constexpr PackedScore passedFree[8] = {0, 0, 0, P(1, 2), P(2, 3), P(3, 5), P(5, 10), 0};
// Indexed by relative rank from 0, so index 5 is the sixth rank; index 7 stays 0 because no pawn
// stands there.
constexpr PackedScore passedClearOwn[8] = {0, 0, 0, 0, 0, P(3, 5), P(5, 10), 0};
constexpr PackedScore passedClearEnemy[8] = {0, 0, 0, 0, P(5, 10), P(15, 30), P(25, 50), 0};
constexpr PackedScore passedSafe[8] = {0, 0, 0, 0, P(5, 10), P(10, 20), P(20, 40), 0};
constexpr PackedScore passedQueenEnding[8] = {0, 0, 0, P(5, 5), P(10, 10), P(20, 20), P(40, 40), 0};

// Side Us's passers from the fourth rank on, each scored by its most
// advanced pawn on the file.
template <Colour Us, class Sink> PackedScore passedTerms(const Position& pos, u8 files, int ending, Sink& sink) {
    constexpr Colour Them = opposite(Us);
    constexpr int own = occupancyIndex(Us), enemy = occupancyIndex(Them);
    const PlyState& p = *pos.curPly;
    const Bitboard ownPieces = pos.occupancyOf<Us>(), enemyPieces = pos.occupancyOf<Them>();
    // Squares the enemy attacks and Us does not. Both attack maps must be complete by now,
    // including the king attacks added by evaluateKingSafety.
    const Bitboard unsafe = board::attacksOf<Them>(p) & ~board::attacksOf<Us>(p);
    const int ownKing = pos.kingSquare<Us>();
    PackedScore s = 0;  // Us's point of view

    for (unsigned f = files; f; f &= f - 1) {
        const int file = __builtin_ctz(f);
        const Bitboard pawns = pos.pieceBB[own + Pawn] & fileMask[file];
        if (!pawns) continue;
        const int sq = foremostSquare<Us>(pawns);
        const int r = relativeRank(Us, rankOf(sq));
        // Also keeps r - 1 at 2 or more for the shift below.
        if (r < 3) continue;
        const Bitboard front = frontSpan<Us>(sq);
        if (ending == EndingRooks) {
            if (front & pos.pieceBB[own + Rook]) {
                if (r == 6) s -= pack(20, 50);
                if (r == 5) s -= 15;
            }
            // Own king in front of its rook pawn, shut in by a rook on the next file. The edge
            // table is empty for other files. The penalty doubles per rank: 4 at r = 3, 32 at r =
            // 6.
            if ((front & bit(ownKing)) && (edgeNeighbourFile[fileOf(ownKing)] & pos.pieceBB[enemy + Rook]))
                s -= 1 << (r - 1);
        }
        // The four bonuses are independent and add up: on the seventh rank with everything clear
        // they give pack(55, 110).
        if (!(pos.occupied & bit(sq + forward(Us)))) s += passedFree[r];
        if (!(front & ownPieces)) s += passedClearOwn[r];
        if (!(front & enemyPieces)) s += passedClearEnemy[r];
        if (!(front & unsafe)) s += passedSafe[r];
        if (ending == EndingQueens) {
            // The own queen blocks the promotion square, so part of the bonus added next is taken
            // back.
            if (r == 6 && (front & pos.pieceBB[own + Queen])) s -= 10;
            s += passedQueenEnding[r];
        }
    }
    return forSide<Us>(sink.add(Us, TermPassed, s));
}

}  // namespace

template <class Sink> void evaluatePassedPawns(const Position& pos, EvalState& st, Sink& sink) {
    // Needs the flags of the current ply and st.pawns filled beforehand.
    const int ending = endingCode(pos.curPly->flags);
    st.acc += passedTerms<White>(pos, st.pawns->whitePassedFiles, ending, sink) +
              passedTerms<Black>(pos, st.pawns->blackPassedFiles, ending, sink);
}
// The template body lives in this file, so a new sink type needs its own instantiation here to
// link.
template void evaluatePassedPawns<NoTrace>(const Position&, EvalState&, NoTrace&);
template void evaluatePassedPawns<Breakdown>(const Position&, EvalState&, Breakdown&);

}  // namespace eval
