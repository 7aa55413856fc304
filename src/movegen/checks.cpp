// SPDX-License-Identifier: GPL-3.0-or-later
#include "movegen/checks.h"

#include <initializer_list>

#include "board/board.h"
#include "board/tables.h"
#include "movegen/see.h"

namespace movegen {

using namespace board;
using namespace tables;

namespace {

// Every helper here takes the next free slot of the caller's move list and returns the slot after
// the last move it wrote, so calls chain as out = f(out, ...). No bounds are tested: the caller's
// array has to hold the whole list and its closing zero.
inline Move* add(Move* out, int from, int to) {
    *out = makeMoveWord(from, to);
    return out + 1;
}

inline Move* addAll(Move* out, int from, Bitboard targets) {
    while (targets) out = add(out, from, popLowest(targets));
    return out;
}

// Captures by the pawns in `pawns` that step by Step onto `targets`; the
// step is a constant, so that each direction is a plain shift.
template <int Step> inline Move* addPawnCaptures(Move* out, Bitboard pawns, Bitboard targets) {
    // The shift moves the whole set at once, so the origin is recovered as to - Step. Callers
    // first strip the edge file that Step would carry around the board.
    for (Bitboard b = shiftBy(pawns, Step) & targets; b;) {
        const int to = popLowest(b);
        out = add(out, to - Step, to);
    }
    return out;
}

// The moves of `targets` that pass the exchange test.
template <Colour Us> inline Move* addSafe(const Position& pos, Move* out, int from, Bitboard targets) {
    while (targets) {
        const Move m = makeMoveWord(from, popLowest(targets));
        // The exchange is judged on the position before the move, for one move at a time, so the
        // cheap target masks belong in the caller.
        if (see<Us>(pos, m)) *out++ = m;
    }
    return out;
}

// Moves of the discovered-check candidate on c, side Us, enemy king on k.
template <Colour Us> inline Move* addDiscovered(const Position& pos, Move* out, int c, int k, Bitboard allowed) {
    constexpr Colour Them = opposite(Us);
    constexpr int up = forward(Us);
    // A queen falls to the default: standing alone on the line, she would already attack the king
    // herself.
    switch (pos.pieceAt[c] & 7) {
        case Pawn:
            // A pawn on the seventh rank only promotes, and promotions are the
            // capture generator's.
            if (relativeRank(Us, rankOf(c)) == 6) return out;
            // A push along the king's own file would leave the pawn on the line and uncover
            // nothing. The double step is nested because its first square must be empty too.
            if (fileOf(c) != fileOf(k) && !pos.pieceAt[c + up]) {
                out = add(out, c, c + up);
                if (relativeRank(Us, rankOf(c)) == 1 && !pos.pieceAt[c + 2 * up]) out = add(out, c, c + 2 * up);
            }
            // Intersecting with pawnAttacks drops a step that would wrap around the board edge.
            for (int step : {captureRight(Us), captureLeft(Us)})
                if ((pawnAttacks<Us>(c) & bit(c + step) & pos.occupancyOf<Them>() & allowed))
                    out = add(out, c, c + step);
            return out;
        // A knight's jump always leaves the line it stood on, so each target uncovers the check.
        // The same holds for a bishop on a rank or file and for a rook on a diagonal.
        case Knight: return addAll(out, c, knightAttacks[c] & allowed);
        case LightBishop:
        case DarkBishop: return addAll(out, c, pos.bishopAttacks(c) & allowed);
        case Rook: return addAll(out, c, pos.rookAttacks(c) & allowed);
        case King: {
            const int line = lineKind[c][k];
            // The king has to step off the line to the enemy king; moving along it, he would still
            // shut in his own slider.
            const Bitboard off = (line == LineRank || line == LineFile) ? notRookReach[k] : notBishopReach[k];
            return addAll(out, c, kingAttacks[c] & allowed & ~attacksOf<Them>(*pos.curPly) & off);
        }
        default: return out;
    }
}

}  // namespace

// Writes discovered checks, then direct ones, closes the list with a zero and returns the address
// of that zero. The attack maps and blocker sets of pos.curPly are read, not computed, so they
// must already match the position. A candidate that also checks directly can appear twice, since
// the later loops run over all pieces.
template <Colour Us> Move* generateChecks(const Position& pos, Move* out, Bitboard mask) {
    constexpr Colour Them = opposite(Us);
    constexpr int up = forward(Us), L = captureLeft(Us), R = captureRight(Us);
    const PlyState& p = *pos.curPly;
    const int k = pos.kingSquare<Them>();
    const Bitboard allowed = ~pos.occupancyOf<Us>() & ~mask;
    // Holds lone pieces of both colours: ours are discovered-check candidates, theirs are pinned
    // and so not counted as guards below.
    const Bitboard blockers = kingBlockersOf<Them>(p);
    const Bitboard theirs = pos.occupancyOf<Them>();

    for (Bitboard b = blockers & pos.occupancyOf<Us>(); b;) out = addDiscovered<Us>(pos, out, popLowest(b), k, allowed);

    const Bitboard pawns = pos.pieceBB[pieceOf(Us, Pawn)] & ~relativeRankMask(Us, 6);
    // Pawn attacks are symmetric: the squares from which our pawn hits k are those an enemy pawn
    // on k would hit. With a black king on e8 these are d7 and f7.
    const Bitboard pawnTargets = theirs & allowed & pawnAttacks<Them>(k);
    out = addPawnCaptures<L>(out, pawns & ~FileA, pawnTargets);
    out = addPawnCaptures<R>(out, pawns & ~FileH, pawnTargets);

    // Squares where an unpinned enemy pawn or knight would take the checker.
    const Bitboard unpinned = theirs & ~blockers;
    const Bitboard pawnGuard = pawnSetAttacks<Them>(pos.pieceBB[pieceOf(Them, Pawn)] & unpinned);
    Bitboard knightGuard = 0;
    for (Bitboard b = pos.pieceBB[pieceOf(Them, Knight)] & unpinned; b;) knightGuard |= knightAttacks[popLowest(b)];
    // Lines seen from the king's square: where a piece's own reach meets them, it gives check.
    const Bitboard rookLines = pos.rookAttacks(k), bishopLines = pos.bishopAttacks(k);
    for (Bitboard b = pos.pieceBB[pieceOf(Us, Queen)]; b;) {
        const int s = popLowest(b);
        out = addSafe<Us>(pos, out, s,
                          pos.queenAttacks(s) & (rookLines | bishopLines) & allowed & ~(pawnGuard | knightGuard));
    }
    for (Bitboard b = pos.pieceBB[pieceOf(Us, Rook)]; b;) {
        const int s = popLowest(b);
        out = addSafe<Us>(pos, out, s, pos.rookAttacks(s) & rookLines & allowed & ~(pawnGuard | knightGuard));
    }
    // Knight-guarded squares stay in for bishops and knights, as a trade of minor pieces may be
    // even; the exchange test decides.
    for (Bitboard b = pos.bishopsOf<Us>(); b;) {
        const int s = popLowest(b);
        out = addSafe<Us>(pos, out, s, pos.bishopAttacks(s) & bishopLines & allowed & ~pawnGuard);
    }
    for (Bitboard b = pos.pieceBB[pieceOf(Us, Knight)]; b;) {
        const int s = popLowest(b);
        out = addSafe<Us>(pos, out, s, knightAttacks[s] & knightAttacks[k] & allowed & ~pawnGuard);
    }

    // Pawn pushes onto the two squares from which a pawn attacks the king,
    // when the pushed pawn is defended or backed by a rook or queen.
    if (relativeRank(Us, rankOf(k)) >= 3) {
        const Bitboard backers = pos.pieceBB[pieceOf(Us, Rook)] | pos.pieceBB[pieceOf(Us, Queen)];
        for (int step : {L, R}) {
            if (fileOf(k) == (step == L ? 7 : 0)) continue;
            const int to = k - step;
            if (pos.pieceAt[to]) continue;
            int from = to - up;
            if (pos.pieceAt[from] != pieceOf(Us, Pawn)) {
                // A double step lands on the fourth rank, so it needs the king on the fifth. With
                // a black king on g5, h4 is reached from h3, or from h2 when h3 is empty.
                if (relativeRank(Us, rankOf(k)) != 4 || pos.pieceAt[from] ||
                    pos.pieceAt[from - up] != pieceOf(Us, Pawn))
                    continue;
                from -= up;
            }
            // A rook or queen that sees the pawn's origin along the file will cover the target
            // once the pawn has moved.
            const bool backed = fileAttacks[from][(pos.occupiedL90 >> shiftL90[from]) & 63] & backers;
            if (((attacksOf<Us>(p) & bit(to)) || backed) && see<Us>(pos, makeMoveWord(from, to)))
                out = add(out, from, to);
        }
    }
    *out = 0;
    return out;
}

namespace {

inline Move* addGain(const GainTable& gains, Move* out, int piece, int from, int to, int threshold) {
    const Move m = makeMoveWord(from, to);
    const int gain = gains.at(piece, m);
    // The gain goes above the 16 move bits, so the later sort orders by gain first; u16 keeps a
    // negative gain to its own half, -3 becoming 0xfffd.
    if (gain >= threshold) *out++ = m | (u32(u16(gain)) << 16);
    return out;
}

// Gain moves of every piece of one kind to empty squares.
template <Colour Us, int Kind>
inline Move* addGains(const Position& pos, const GainTable& gains, Move* out, Bitboard empty, int threshold) {
    constexpr int piece = pieceOf(Us, Kind);
    for (Bitboard b = pos.pieceBB[piece]; b;) {
        const int s = popLowest(b);
        // Kind is a compile-time constant. Both bishop kinds take the last branch, as would a pawn
        // or king, so those two are handled by the caller.
        const Bitboard reach = Kind == Knight  ? knightAttacks[s]
                               : Kind == Rook  ? pos.rookAttacks(s)
                               : Kind == Queen ? pos.queenAttacks(s)
                                               : pos.bishopAttacks(s);
        for (Bitboard t = reach & empty; t;) out = addGain(gains, out, piece, s, popLowest(t), threshold);
    }
    return out;
}

}  // namespace

// Lists only moves to empty squares whose gain reaches the threshold; pawns about to promote are
// left out.
template <Colour Us> Move* generateGainMoves(const Position& pos, const GainTable& gains, Move* out, int threshold) {
    constexpr Colour Them = opposite(Us);
    constexpr int pawn = pieceOf(Us, Pawn), up = forward(Us);
    Move* const start = out;
    const Bitboard empty = ~pos.occupied;
    for (Bitboard b = pushUp(Us, pos.pieceBB[pawn] & ~relativeRankMask(Us, 6)) & empty; b;) {
        const int to = popLowest(b);
        // A pawn whose single step lands on its third rank came from its starting rank: for e2, to
        // is e3 and e4 is tested.
        if (relativeRank(Us, rankOf(to)) == 2 && !pos.pieceAt[to + up])
            out = addGain(gains, out, pawn, to - up, to + up, threshold);
        out = addGain(gains, out, pawn, to - up, to, threshold);
    }
    out = addGains<Us, Knight>(pos, gains, out, empty, threshold);
    out = addGains<Us, LightBishop>(pos, gains, out, empty, threshold);
    out = addGains<Us, DarkBishop>(pos, gains, out, empty, threshold);
    out = addGains<Us, Rook>(pos, gains, out, empty, threshold);
    out = addGains<Us, Queen>(pos, gains, out, empty, threshold);
    const int king = pos.kingSquare<Us>();
    // Only the king's targets are filtered by enemy attacks; moves of pinned pieces are not sorted
    // out here.
    for (Bitboard t = kingAttacks[king] & empty & ~attacksOf<Them>(*pos.curPly); t;)
        out = addGain(gains, out, pieceOf(Us, King), king, popLowest(t), threshold);
    *out = 0;
    sortDescending(start, out);
    return out;
}

// The template bodies live in this source file, so both colours are instantiated here for callers
// elsewhere.
template Move* generateChecks<White>(const Position&, Move*, Bitboard);
template Move* generateChecks<Black>(const Position&, Move*, Bitboard);
template Move* generateGainMoves<White>(const Position&, const GainTable&, Move*, int);
template Move* generateGainMoves<Black>(const Position&, const GainTable&, Move*, int);

}  // namespace movegen
