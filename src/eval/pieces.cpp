// SPDX-License-Identifier: GPL-3.0-or-later
#include "eval/pieces.h"

#include <array>

#include "eval/params.h"
#include "platform/inline.h"

namespace eval {

namespace {

using namespace tables;

// Bonus for a lone piece between a slider and the enemy king, by the code of
// that piece as a White slider sees it (a Black slider reads code ^ 8).
enum SliderLine : int { BishopLine, RookLine, QueenDiagonal, QueenStraight };

constexpr PackedScore P(int o, int e) { return pack(o, e); }
constexpr PackedScore lineBonus[4][16] = {
    // White bishop: own pawn, knight, king, rook; enemy pawn, knight, rook, queen.
    {0, P(3, 5), P(3, 5), P(3, 5), 0, 0, P(3, 5), 0, 0, P(2, 5), P(2, 5), 0, 0, 0, P(15, 25), P(10, 20)},
    // White rook: own knight, king, bishops; enemy pawn, knight, bishops, queen.
    {0, 0, P(3, 5), P(3, 5), P(3, 5), P(3, 5), 0, 0, 0, P(2, 5), P(2, 5), 0, P(2, 5), P(2, 5), 0, P(10, 20)},
    // White queen on a diagonal: own pawn, knight, king, rook; enemy knight, rook.
    {0, P(1, 2), P(2, 4), P(2, 4), 0, 0, P(2, 4), 0, 0, 0, P(2, 5), 0, 0, 0, P(2, 5), 0},
    // White queen on a rank or file: own knight, king, bishops; enemy knight, bishops.
    {0, 0, P(2, 4), P(2, 4), P(2, 4), P(2, 4), 0, 0, 0, 0, P(2, 5), 0, P(2, 5), P(2, 5), 0, 0},
};

// Enemy pawn squares that shut in a bishop standing on a corner-near square:
// the first alone costs a little, both together much more.
struct BishopTrap {
    Bitboard first[64];
    Bitboard second[64];
};
constexpr BishopTrap makeBishopTrap() {
    BishopTrap t{};
    constexpr int rows[12][3] = {{B1, C2, D1}, {G1, F2, E1}, {A2, B3, C2}, {H2, G3, F2}, {A3, B4, C3}, {H3, G4, F3},
                                 {B8, C7, D8}, {G8, F7, E8}, {A7, B6, C7}, {H7, G6, F7}, {A6, B5, C6}, {H6, G5, F6}};
    for (const auto& r : rows) {
        t.first[r[0]] = bit(r[1]);
        t.second[r[0]] = bit(r[2]);
    }
    return t;
}
constexpr BishopTrap bishopTrap = makeBishopTrap();

// Files b-g, ranks 4-6 from the side's own point of view.
template <Colour C> constexpr Bitboard outpostSquares() {
    return C == White ? 0x00007e7e7e000000ULL : 0x0000007e7e7e0000ULL;
}

// For side C's piece on an outpost square, the squares from which an enemy
// pawn could one day drive it away: the neighbour files ahead. Every square
// for the other squares, so that one test tells both (the side's own a1
// corner is in no outpost's set and stands for "not an outpost square").
template <Colour C> constexpr std::array<Bitboard, 64> makeOutpostShadow() {
    std::array<Bitboard, 64> t{};
    for (int s = 0; s < 64; ++s) {
        const int f = fileOf(s), r = rankOf(s);
        const Bitboard files = (f > 0 ? FileA << (f - 1) : 0) | (f < 7 ? FileA << (f + 1) : 0);
        const Bitboard ahead = C == White ? (r < 7 ? ~Bitboard{0} << (8 * r + 8) : 0) : (Bitboard{1} << (8 * r)) - 1;
        t[s] = (outpostSquares<C>() & bit(s)) ? files & ahead : ~Bitboard{0};
    }
    return t;
}
constexpr std::array<Bitboard, 64> outpostShadow[2] = {makeOutpostShadow<White>(), makeOutpostShadow<Black>()};

template <Colour Us> void prepareSide(Position& pos, EvalState& st) {
    constexpr Colour Them = opposite(Us);
    const Bitboard own = pos.occupancyOf<Us>();
    const Bitboard ownPawns = pos.pieceBB[pieceOf(Us, Pawn)];
    const Bitboard enemyPawnAttacks = st.pawnAttacks[Them];
    st.queenArea[Us] = ~(own | enemyPawnAttacks);
    st.rookArea[Us] = ~(ownPawns | enemyPawnAttacks);
    st.minorArea[Us] = st.queenArea[Us] | (pos.occupancyOf<Them>() & ~pos.pieceBB[pieceOf(Them, Pawn)]);
    st.loose[Us] = own & ~st.pawnAttacks[Us];
    st.kingAttack[Us] = (st.pawnAttacks[Us] & kingAttacks[pos.kingSquare<Them>()]) ? 1u << 16 : 0;
    st.threats[Us] = 0;
}

// Line pressure: the lone piece (or, for a checking slider, the empty
// squares) between a slider on `from` and the enemy king joins the enemy
// king's blocker set with the slider recorded behind it.
template <Colour Us>
inline PackedScore pressure(Position& pos, int from, Bitboard between, SliderLine kind, Bitboard& blockers) {
    if (!between) return 0;
    const int b = lowestSquare(between);
    blockers |= between;
    pos.pinnerOf[b] = u8(from);
    return lineBonus[kind][pos.pieceAt[b] ^ (Us == White ? 0 : 8)];
}

}  // namespace

void preparePieceTerms(Position& pos, EvalState& st, const PawnEntry& pawns) {
    PlyState& p = *pos.curPly;
    const Bitboard wp = pos.pieceBB[WhitePawn], bp = pos.pieceBB[BlackPawn];
    st.pawns = &pawns;
    st.pawnAttacks[White] = pawnSetAttacks<White>(wp);
    st.pawnAttacks[Black] = pawnSetAttacks<Black>(bp);
    p.whiteAttacks = st.pawnAttacks[White];
    p.blackAttacks = st.pawnAttacks[Black];
    p.blackKingCheckers = pawnAttacksBlack[pos.blackKingSq] & wp;
    p.whiteKingCheckers = pawnAttacksWhite[pos.whiteKingSq] & bp;
    p.whiteKingBlockers = p.blackKingBlockers = 0;
    prepareSide<White>(pos, st);
    prepareSide<Black>(pos, st);
}

namespace {

// The piece terms of side Us: what every piece kind reads, computed once per
// evaluation, the records they write (the attack map, checkers, blockers and
// king attack counter of Us), and Us's score. One member per piece kind; all
// are inlined into evaluatePieces, so the split costs no call.
template <Colour Us, class Sink> class SideTerms {
    static constexpr Colour Them = opposite(Us);
    static constexpr int own = occupancyIndex(Us), enemy = occupancyIndex(Them);

public:
    SideTerms(Position& position, EvalState& state, Sink& traceSink)
        : pos(position), st(state), sink(traceSink), enemyKing(pos.kingSquare<Them>()), ownKing(pos.kingSquare<Us>()),
          enemyKingBit(bit(enemyKing)), enemyZone(kingAttacks[enemyKing]), ownZone(kingAttacks[ownKing]),
          ownPawns(pos.pieceBB[own + Pawn]), enemyPawns(pos.pieceBB[enemy + Pawn]), ownRooks(pos.pieceBB[own + Rook]),
          enemyKnights(pos.pieceBB[enemy + Knight]),
          enemyBishops(pos.pieceBB[enemy + LightBishop] | pos.pieceBB[enemy + DarkBishop]),
          enemyQueens(pos.pieceBB[enemy + Queen]), enemyHeavy(pos.pieceBB[enemy + Rook] | enemyQueens),
          enemyPawnAttacks(st.pawnAttacks[Them]), looseEnemy(st.loose[Them]), looseEnemyPawns(looseEnemy & enemyPawns),
          outpostTargets(enemyZone | looseEnemy), lastRanks(relativeRankMask(Us, 6) | relativeRankMask(Us, 7)),
          kingOnBackRank(enemyKingBit & relativeRankMask(Us, 7)),
          outpostThreats(enemyPawns | bit(relativeSquare(Us, A1))), attacks(attackMap<Us>(*pos.curPly)),
          checkers(enemyKingCheckers<Us>(*pos.curPly)), blockers(enemyKingBlockers<Us>(*pos.curPly)),
          kingAttack(st.kingAttack[Us]) {}

    TROSKAV_ALWAYS_INLINE void blockedPawns() {
        add(TermPawns, -(BlockedPawn * popCountUpTo15(pushUp(Us, ownPawns) & pos.occupied)));
    }
    TROSKAV_ALWAYS_INLINE void queens();
    TROSKAV_ALWAYS_INLINE void rooks();
    TROSKAV_ALWAYS_INLINE void bishops();
    TROSKAV_ALWAYS_INLINE void knights();
    PackedScore score() const { return s; }

private:
    // Each term passes through the sink under its group's name.
    TROSKAV_ALWAYS_INLINE void add(Term t, PackedScore v) { s += sink.add(Us, t, v); }
    // Steps shared by every piece: attack map, check, king attack counter,
    // cover of the own king, and the penalty for standing on a square an
    // enemy pawn attacks.
    TROSKAV_ALWAYS_INLINE void basics(int sq, Bitboard a, Bitboard zone, Bitboard ownCover, const PieceBasics& w) {
        attacks |= a;
        if (a & enemyKingBit) checkers |= bit(sq);
        if (a & zone) kingAttack += (1u << 16) + w.kingAttackWeight;
        if (a & ownCover) add(TermKing, w.kingCover);
        if (enemyPawnAttacks & bit(sq)) {
            add(TermThreats, -w.hitByPawn);
            ++st.threats[Them];
        }
    }
    // An outpost: no enemy pawn can ever drive the piece away. Defended: an
    // own pawn protects it.
    TROSKAV_ALWAYS_INLINE bool outpost(int sq) const { return !(outpostShadow[Us][sq] & outpostThreats); }
    TROSKAV_ALWAYS_INLINE bool defended(int sq) const { return (pawnAttacks<Them>(sq) & ownPawns) != 0; }

    Position& pos;
    EvalState& st;
    Sink& sink;
    const int enemyKing, ownKing;
    const Bitboard enemyKingBit, enemyZone, ownZone;
    const Bitboard ownPawns, enemyPawns, ownRooks;
    const Bitboard enemyKnights, enemyBishops, enemyQueens, enemyHeavy;
    const Bitboard enemyPawnAttacks, looseEnemy, looseEnemyPawns;
    // Targets that make an outpost piece count double: the enemy king zone
    // and undefended enemy pieces.
    const Bitboard outpostTargets;
    const Bitboard lastRanks, kingOnBackRank;
    const Bitboard outpostThreats;
    Bitboard& attacks;
    Bitboard& checkers;
    Bitboard& blockers;
    u32& kingAttack;
    PackedScore s = 0;  // Us's point of view
};

// Queens: mobility, loose targets, line pressure on the enemy king, the seventh rank.
template <Colour Us, class Sink> void SideTerms<Us, Sink>::queens() {
    for (Bitboard b = pos.pieceBB[own + Queen]; b;) {
        const int sq = popLowest(b);
        const Bitboard diagonal = pos.bishopAttacks(sq), straight = pos.rookAttacks(sq), a = diagonal | straight;
        basics(sq, a, enemyZone, ownZone, QueenBasics);
        add(TermMobility, QueenMobility * popCount(a & st.queenArea[Us]));
        if (a & looseEnemy) add(TermThreats, QueenHitsLoose);
        if (bishopReach[sq] & enemyKingBit)
            add(TermLines, pressure<Us>(pos, sq, diagonal & pos.bishopAttacks(enemyKing), QueenDiagonal, blockers));
        else if (rookReach[sq] & enemyKingBit)
            add(TermLines, pressure<Us>(pos, sq, straight & pos.rookAttacks(enemyKing), QueenStraight, blockers));
        if (relativeRank(Us, rankOf(sq)) == 6 && ((enemyPawns | enemyKingBit) & lastRanks)) {
            add(TermLines, QueenOnSeventh);
            if ((straight & ownRooks & relativeRankMask(Us, 6)) && kingOnBackRank) add(TermLines, QueenSeventhWithRook);
        }
    }
}

// Rooks: mobility, threats, line pressure, open and half-open files, outposts, advanced ranks.
template <Colour Us, class Sink> void SideTerms<Us, Sink>::rooks() {
    for (Bitboard b = ownRooks; b;) {
        const int sq = popLowest(b);
        const int rank = rankOf(sq), relRank = relativeRank(Us, rank);
        const Bitboard a = pos.rookAttacks(sq);
        basics(sq, a, enemyZone, ownZone, RookBasics);
        add(TermMobility, RookMobility * popCountUpTo15(a & st.rookArea[Us]));
        if (a & looseEnemyPawns) add(TermThreats, RookHitsLoosePawn);
        if (a & looseEnemy & (enemyKnights | enemyBishops)) add(TermThreats, RookHitsLooseMinor);
        if (a & enemyQueens) {
            add(TermThreats, RookHitsQueen);
            ++st.threats[Us];
        }
        if (rookReach[sq] & enemyKingBit)
            add(TermLines, pressure<Us>(pos, sq, a & pos.rookAttacks(enemyKing), RookLine, blockers));

        // Files without own pawns, by what stands in front.
        const Bitboard front = frontSpan<Us>(sq);
        if (!(front & ownPawns)) {
            add(TermLines, RookHalfOpenFile);
            if (front & enemyPawns) {
                const int stop = backmostSquare<Us>(front & enemyPawns);
                if (!(adjacentFiles[fileOf(stop)] & ranksAhead<Us>(rankOf(stop)) & enemyPawns))
                    add(TermLines, RookAgainstLonePawn);
            } else if (const Bitboard guarded = front & (enemyKnights | enemyBishops) & enemyPawnAttacks) {
                const int n = backmostSquare<Us>(guarded);
                add(TermLines, (adjacentFiles[fileOf(n)] & ranksBehind<Us>(rankOf(n)) & ownPawns)
                                   ? RookAgainstChallengedMinor
                                   : RookAgainstGuardedMinor);
            } else {
                add(TermLines, RookOpenFile);
            }
            if (front & enemyKingBit) add(TermLines, RookFileToKing);
        }
        if (outpost(sq) && defended(sq)) {
            add(TermOutposts, RookOutpost);
            sink.fact(Us, FactOutpost, sq);
            if (a & rankMask[rank] & outpostTargets) add(TermOutposts, RookOutpostOnTargets);
        }
        if (relRank == 7) {
            if (kingOnBackRank) add(TermLines, RookOnEighth);
        } else if (relRank == 6) {
            if ((enemyPawns | enemyKingBit) & lastRanks) {
                add(TermLines, RookOnSeventh);
                if (kingOnBackRank && (a & (ownRooks | pos.pieceBB[own + Queen]) & relativeRankMask(Us, 6)))
                    add(TermLines, RookSeventhDoubled);
            }
        } else if (relRank == 5) {
            if ((enemyPawns | enemyKingBit) & (lastRanks | relativeRankMask(Us, 5))) add(TermLines, RookOnSixth);
        }
    }
}

// Bishops: forward mobility, threats, line pressure, outposts, pawns on the bishop's colour, traps.
template <Colour Us, class Sink> void SideTerms<Us, Sink>::bishops() {
    for (Bitboard b = pos.pieceBB[own + LightBishop] | pos.pieceBB[own + DarkBishop]; b;) {
        const int sq = popLowest(b);
        const int rank = rankOf(sq);
        const Bitboard a = pos.bishopAttacks(sq);
        basics(sq, a, enemyZone, ownZone, BishopBasics);
        add(TermMobility, BishopMobility * popCountUpTo15(a & st.minorArea[Us] & ranksAhead<Us>(rank)));
        if (a & looseEnemyPawns) add(TermThreats, BishopHitsLoosePawn);
        if (a & looseEnemy & enemyKnights) add(TermThreats, BishopHitsLooseKnight);
        if (a & enemyHeavy) {
            add(TermThreats, BishopHitsHeavy);
            ++st.threats[Us];
        }
        if (bishopReach[sq] & enemyKingBit)
            add(TermLines, pressure<Us>(pos, sq, a & pos.bishopAttacks(enemyKing), BishopLine, blockers));
        if (outpost(sq) && defended(sq)) {
            add(TermOutposts, BishopOutpost);
            sink.fact(Us, FactOutpost, sq);
            if (a & outpostTargets) add(TermOutposts, BishopOutpostOnTargets);
        }
        // Pawns on the bishop's colour: enemy pawns it can attack from behind
        // are targets, pawns of that colour otherwise hem it in.
        const bool dark = (DarkSquares & bit(sq)) != 0;
        const Bitboard colour = dark ? DarkSquares : ~DarkSquares;
        add(TermMobility,
            BishopPawnTarget * popCountUpTo15(enemyPawns & colour & ranksBehind<Us>(rank) & ~enemyPawnAttacks));
        const PawnEntry& pe = *st.pawns;
        const int ownCount = Us == White ? (dark ? pe.whiteDarkPawns : pe.whiteLightPawns)
                                         : (dark ? pe.blackDarkPawns : pe.blackLightPawns);
        const int enemyCount = Us == White ? (dark ? pe.blackDarkPawns : pe.blackLightPawns)
                                           : (dark ? pe.whiteDarkPawns : pe.whiteLightPawns);
        add(TermMobility, -(BishopColourPawn * (ownCount + enemyCount / 2)));
        if (enemyPawns & bishopTrap.first[sq]) {
            add(TermTrapped, -((enemyPawns & bishopTrap.second[sq]) ? BishopShutIn : BishopTrapped));
            sink.trap(Us, sq, enemyPawns & (bishopTrap.first[sq] | bishopTrap.second[sq]));
        }
    }
}

// Knights: forward mobility, threats, outposts.
template <Colour Us, class Sink> void SideTerms<Us, Sink>::knights() {
    for (Bitboard b = pos.pieceBB[own + Knight]; b;) {
        const int sq = popLowest(b);
        const Bitboard a = knightAttacks[sq];
        basics(sq, a, enemyZone | enemyKingBit, ownZone | bit(ownKing), KnightBasics);
        add(TermMobility, KnightMobility * popCountUpTo15(a & st.minorArea[Us] & ranksAhead<Us>(rankOf(sq))));
        if (a & looseEnemyPawns) add(TermThreats, KnightHitsLoosePawn);
        if (a & looseEnemy & enemyBishops) add(TermThreats, KnightHitsLooseBishop);
        if (a & enemyHeavy) {
            add(TermThreats, KnightHitsHeavy);
            ++st.threats[Us];
        }
        if (!outpost(sq)) continue;
        add(TermOutposts, KnightOutpost);
        sink.fact(Us, FactOutpost, sq);
        if (!defended(sq)) continue;
        add(TermOutposts, KnightOutpostDefended);
        if (a & outpostTargets) {
            add(TermOutposts, KnightOutpostOnTargets);
            if (relativeRank(Us, rankOf(sq)) == 4) add(TermOutposts, KnightOutpostFifthRank);
            if (fileOf(sq) == 3 || fileOf(sq) == 4) add(TermOutposts, KnightOutpostCentre);
        }
    }
}

}  // namespace

// The kinds go in this order: where two sliders press through the same
// piece, the one visited last stays its pinner.
template <Colour Us, class Sink> void evaluatePieces(Position& pos, EvalState& st, Sink& sink) {
    SideTerms<Us, Sink> terms(pos, st, sink);
    terms.blockedPawns();
    terms.queens();
    terms.rooks();
    terms.bishops();
    terms.knights();
    st.acc += forSide<Us>(terms.score());
}

template void evaluatePieces<White, NoTrace>(Position&, EvalState&, NoTrace&);
template void evaluatePieces<Black, NoTrace>(Position&, EvalState&, NoTrace&);
template void evaluatePieces<White, Breakdown>(Position&, EvalState&, Breakdown&);
template void evaluatePieces<Black, Breakdown>(Position&, EvalState&, Breakdown&);

}  // namespace eval
