// SPDX-License-Identifier: GPL-3.0-or-later
#include "eval/pawnending.h"

#include <algorithm>

#include "board/board.h"
#include "board/tables.h"
#include "eval/kpk.h"
#include "eval/params.h"

namespace eval {

namespace {

using namespace tables;

template <Colour C> inline Bitboard escortZone(int s) { return C == White ? escortZoneWhite[s] : escortZoneBlack[s]; }
// Squares from which the enemy king cannot catch a pawn of side C on s, when
// side C moves first (near) or the enemy king does (far).
template <Colour C> inline Bitboard outOfSquare(int s, bool pawnSideToMove) {
    if (C == White) return pawnSideToMove ? outOfSquareWhite[s] : outOfSquareWhiteFar[s];
    return pawnSideToMove ? outOfSquareBlack[s] : outOfSquareBlackFar[s];
}
// The pawn of side C nearest to promotion among a set on one file.
template <Colour C> inline int mostAdvanced(Bitboard b) {
    return C == White ? 63 - __builtin_clzll(b) : lowestSquare(b);
}
// Ranks the pawns of side C have reached at least `rank` (from C's side).
template <Colour C> inline Bitboard ranksFrom(int rank) {
    return C == White ? notRanksBelow[rank] : notRanksAbove[7 - rank];
}

template <Colour C> inline int passedFilesOf(const PawnEntry& e) {
    return C == White ? e.whitePassedFiles : e.blackPassedFiles;
}

constexpr int RaceTempo = 50;
constexpr int KpkWinBase = 250, KpkWinPerRank = 75;

// Highest rank (from side C's view) of a passed pawn of C that the enemy king
// cannot stop: escorted by its own king, or free in front and out of the
// enemy king's square; 0 when there is none.
template <Colour C> int runawayRank(const Position& pos, int passedFiles, bool toMove) {
    constexpr Colour Them = opposite(C);
    const Bitboard pawns = pos.pieceBB[pieceOf(C, Pawn)];
    const Bitboard own = pos.occupancyOf<C>();
    const Bitboard enemyKing = bit(pos.kingSquare<Them>());
    int best = 0;
    for (int files = passedFiles; files; files &= files - 1) {
        const int s = mostAdvanced<C>(pawns & fileMask[__builtin_ctz(unsigned(files))]);
        const bool escorted = escortZone<C>(s) & bit(pos.kingSquare<C>());
        const bool unstoppable = !(frontSpan<C>(s) & own) && (outOfSquare<C>(s, toMove) & enemyKing);
        if (escorted || unstoppable) best = std::max(best, relativeRank(C, rankOf(s)));
    }
    return best;
}

// The drawing rules for side C ahead (y favours C): a rook pawn with the
// defending king in its corner, and the exact table for a single pawn.
template <Colour C> int drawingRules(const Position& pos, int y, int endgamePst) {
    constexpr Colour Them = opposite(C);
    const Bitboard pawns = pos.pieceBB[pieceOf(C, Pawn)];
    const Bitboard defender = kingAttacks[pos.kingSquare<Them>()] | bit(pos.kingSquare<Them>());
    if (!(pawns & ~FileH) && (defender & bit(relativeSquare(C, H8)))) y = 0;
    if (!(pawns & ~FileA) && (defender & bit(relativeSquare(C, A8)))) y = 0;
    if (popCount(pawns | pos.pieceBB[pieceOf(Them, Pawn)]) == 1) {
        // A Black pawn is looked up on the board turned half a turn.
        const auto turn = [](int s) { return C == White ? s : 63 - s; };
        const int p = lowestSquare(pawns);
        const bool pawnSideToMove = (pos.whiteToMove != 0) == (C == White);
        const u8* table = pawnSideToMove ? kpkPawnToMove : kpkDefenderToMove;
        if (!kpkWin(table, turn(pos.kingSquare<C>()), turn(pos.kingSquare<Them>()), turn(p))) return 0;
        const int win = KpkWinBase + KpkWinPerRank * relativeRank(C, rankOf(p));
        return (C == White ? win : -win) + endgamePst;
    }
    return y;
}

}  // namespace

template <Colour Us, class Sink>
void evaluatePawnEnding(Position& pos, int value, int scale, PawnEntry& entry, Sink& sink) {
    constexpr Colour Them = opposite(Us);
    constexpr int sign = Us == White ? 1 : -1;
    PlyState& ply = *pos.curPly;
    if (entry.key != ply.pawnKey) evaluatePawns(pos, entry);
    ply.whiteKingBlockers = ply.blackKingBlockers = 0;

    const int endgamePst = endgameOf(ply.pst);
    const int unscaled = value + endgameOf(ply.pst + entry.score);
    int y = scale * unscaled / FullScale;
    const int scaled = y;

    // Race between runaway passers; the side to move is a tempo ahead.
    const int mover = runawayRank<Us>(pos, passedFilesOf<Us>(entry), true);
    const int other = runawayRank<Them>(pos, passedFilesOf<Them>(entry), false);
    if (other < mover && !(pos.pieceBB[pieceOf(Them, Pawn)] & ranksFrom<Them>(mover)))
        y += sign * sink.add(Us, TermPassed, RaceTempo * (mover + 3));
    if (mover + 1 < other && !(pos.pieceBB[pieceOf(Us, Pawn)] & ranksFrom<Us>(other - 1)))
        y -= sign * sink.add(Them, TermPassed, RaceTempo * (other + 3));
    // What the rules below change, for the breakdown.
    const int beforeRules = y;

    // Attack facts: pawns and kings only.
    const Bitboard whitePawns = pos.pieceBB[WhitePawn], blackPawns = pos.pieceBB[BlackPawn];
    const int wk = pos.whiteKingSq, bk = pos.blackKingSq;
    ply.whiteAttacks = ((whitePawns & ~FileA) << 7) | ((whitePawns & ~FileH) << 9) | kingAttacks[wk];
    ply.blackAttacks = ((blackPawns & ~FileA) >> 9) | ((blackPawns & ~FileH) >> 7) | kingAttacks[bk];
    ply.blackKingCheckers = pawnAttacksBlack[bk] & whitePawns;
    ply.whiteKingCheckers = pawnAttacksWhite[wk] & blackPawns;
    if (kingAttacks[wk] & bit(bk)) {
        ply.whiteKingCheckers |= bit(bk);
        ply.blackKingCheckers |= bit(wk);
    }

    if (y > 0 && !whitePawns) y = 0;
    if (y < 0 && !blackPawns) y = 0;
    if (y > 0) y = drawingRules<White>(pos, y, endgamePst);
    if (y < 0) y = drawingRules<Black>(pos, y, endgamePst);
    ply.eval = sign * y;
    // The scale, then the rules: the race between them is a passed-pawn term.
    sink.net(TermScaling, (scaled - unscaled) + (y - beforeRules));
}
template void evaluatePawnEnding<White, NoTrace>(Position&, int, int, PawnEntry&, NoTrace&);
template void evaluatePawnEnding<Black, NoTrace>(Position&, int, int, PawnEntry&, NoTrace&);
template void evaluatePawnEnding<White, Breakdown>(Position&, int, int, PawnEntry&, Breakdown&);
template void evaluatePawnEnding<Black, Breakdown>(Position&, int, int, PawnEntry&, Breakdown&);

void evaluatePawnEnding(Position& pos, int value, int scale, PawnEntry& entry) {
    NoTrace none;
    if (pos.whiteToMove) evaluatePawnEnding<White>(pos, value, scale, entry, none);
    else evaluatePawnEnding<Black>(pos, value, scale, entry, none);
}

}  // namespace eval
