// SPDX-License-Identifier: GPL-3.0-or-later
#include "eval/pieces.h"

#include <array>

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

template <Colour Us, class Sink> void evaluatePieces(Position& pos, EvalState& st, Sink& sink) {
    constexpr Colour Them = opposite(Us);
    constexpr int own = occupancyIndex(Us), enemy = occupancyIndex(Them);
    PlyState& p = *pos.curPly;
    const int enemyKing = pos.kingSquare<Them>(), ownKing = pos.kingSquare<Us>();
    const Bitboard enemyKingBit = bit(enemyKing);
    const Bitboard enemyZone = kingAttacks[enemyKing], ownZone = kingAttacks[ownKing];
    const Bitboard ownPawns = pos.pieceBB[own + Pawn], enemyPawns = pos.pieceBB[enemy + Pawn];
    const Bitboard ownRooks = pos.pieceBB[own + Rook];
    const Bitboard enemyKnights = pos.pieceBB[enemy + Knight];
    const Bitboard enemyBishops = pos.pieceBB[enemy + LightBishop] | pos.pieceBB[enemy + DarkBishop];
    const Bitboard enemyQueens = pos.pieceBB[enemy + Queen];
    const Bitboard enemyHeavy = pos.pieceBB[enemy + Rook] | enemyQueens;
    const Bitboard enemyPawnAttacks = st.pawnAttacks[Them];
    const Bitboard looseEnemy = st.loose[Them];
    const Bitboard looseEnemyPawns = looseEnemy & enemyPawns;
    // Targets that make an outpost piece count double: the enemy king zone
    // and undefended enemy pieces.
    const Bitboard outpostTargets = enemyZone | looseEnemy;
    const Bitboard lastRanks = relativeRankMask(Us, 6) | relativeRankMask(Us, 7);
    const Bitboard kingOnBackRank = enemyKingBit & relativeRankMask(Us, 7);
    Bitboard& attacks = attackMap<Us>(p);
    Bitboard& checkers = enemyKingCheckers<Us>(p);
    Bitboard& blockers = enemyKingBlockers<Us>(p);
    u32& kingAttack = st.kingAttack[Us];
    PackedScore s = 0;  // Us's point of view
    // Each term passes through the sink under its group's name.
    auto add = [&sink](Term t, PackedScore v) { return sink.add(Us, t, v); };

    // Blocked pawns.
    s += add(TermPawns, -(pack(3, 10) * popCountUpTo15(pushUp(Us, ownPawns) & pos.occupied)));

    // Steps shared by every piece: attack map, check, king attack counter,
    // cover of the own king, and the penalty for standing on a square an
    // enemy pawn attacks.
    auto common = [&](int sq, Bitboard a, Bitboard zone, Bitboard ownCover, u32 weight, PackedScore cover,
                      PackedScore hitByPawn) {
        attacks |= a;
        if (a & enemyKingBit) checkers |= bit(sq);
        if (a & zone) kingAttack += (1u << 16) + weight;
        if (a & ownCover) s += add(TermKing, cover);
        if (enemyPawnAttacks & bit(sq)) {
            s += add(TermThreats, -hitByPawn);
            ++st.threats[Them];
        }
    };
    // Defended outpost: no enemy pawn can ever drive the piece away, and an
    // own pawn protects it.
    const Bitboard outpostThreats = enemyPawns | bit(relativeSquare(Us, A1));
    auto outpost = [&](int sq) { return !(outpostShadow[Us][sq] & outpostThreats); };
    auto defended = [&](int sq) { return (pawnAttacks<Them>(sq) & ownPawns) != 0; };

    // Queens: mobility, loose targets, line pressure on the enemy king, the seventh rank.
    for (Bitboard b = pos.pieceBB[own + Queen]; b;) {
        const int sq = popLowest(b);
        const Bitboard diagonal = pos.bishopAttacks(sq), straight = pos.rookAttacks(sq), a = diagonal | straight;
        common(sq, a, enemyZone, ownZone, 40, pack(5, 2), pack(8, 12));
        s += add(TermMobility, pack(2, 2) * popCount(a & st.queenArea[Us]));
        if (a & looseEnemy) s += add(TermThreats, pack(4, 4));
        if (bishopReach[sq] & enemyKingBit)
            s += add(TermLines, pressure<Us>(pos, sq, diagonal & pos.bishopAttacks(enemyKing), QueenDiagonal, blockers));
        else if (rookReach[sq] & enemyKingBit)
            s += add(TermLines, pressure<Us>(pos, sq, straight & pos.rookAttacks(enemyKing), QueenStraight, blockers));
        if (relativeRank(Us, rankOf(sq)) == 6 && ((enemyPawns | enemyKingBit) & lastRanks)) {
            s += add(TermLines, pack(5, 25));
            if ((straight & ownRooks & relativeRankMask(Us, 6)) && kingOnBackRank) s += add(TermLines, pack(10, 15));
        }
    }

    // Rooks: mobility, threats, line pressure, open and half-open files, outposts, advanced ranks.
    for (Bitboard b = ownRooks; b;) {
        const int sq = popLowest(b);
        const int rank = rankOf(sq), relRank = relativeRank(Us, rank);
        const Bitboard a = pos.rookAttacks(sq);
        common(sq, a, enemyZone, ownZone, 25, pack(3, 1), pack(7, 10));
        s += add(TermMobility, pack(2, 3) * popCountUpTo15(a & st.rookArea[Us]));
        if (a & looseEnemyPawns) s += add(TermThreats, pack(2, 3));
        if (a & looseEnemy & (enemyKnights | enemyBishops)) s += add(TermThreats, pack(4, 5));
        if (a & enemyQueens) {
            s += add(TermThreats, pack(5, 5));
            ++st.threats[Us];
        }
        if (rookReach[sq] & enemyKingBit)
            s += add(TermLines, pressure<Us>(pos, sq, a & pos.rookAttacks(enemyKing), RookLine, blockers));

        // Files without own pawns, by what stands in front.
        const Bitboard front = frontSpan<Us>(sq);
        if (!(front & ownPawns)) {
            s += add(TermLines, pack(3, 6));
            if (front & enemyPawns) {
                const int stop = backmostSquare<Us>(front & enemyPawns);
                if (!(adjacentFiles[fileOf(stop)] & ranksAhead<Us>(rankOf(stop)) & enemyPawns)) s += add(TermLines, pack(5, 5));
            } else if (const Bitboard guarded = front & (enemyKnights | enemyBishops) & enemyPawnAttacks) {
                const int n = backmostSquare<Us>(guarded);
                s += add(TermLines, (adjacentFiles[fileOf(n)] & ranksBehind<Us>(rankOf(n)) & ownPawns) ? pack(15, 5) : pack(10, 0));
            } else {
                s += add(TermLines, pack(20, 10));
            }
            if (front & enemyKingBit) s += add(TermLines, pack(15, 0));
        }
        if (outpost(sq) && defended(sq)) {
            s += add(TermOutposts, pack(1, 2));
            if (a & rankMask[rank] & outpostTargets) s += add(TermOutposts, pack(3, 4));
        }
        if (relRank == 7) {
            if (kingOnBackRank) s += add(TermLines, pack(5, 10));
        } else if (relRank == 6) {
            if ((enemyPawns | enemyKingBit) & lastRanks) {
                s += add(TermLines, pack(10, 30));
                if (kingOnBackRank && (a & (ownRooks | pos.pieceBB[own + Queen]) & relativeRankMask(Us, 6)))
                    s += add(TermLines, pack(10, 20));
            }
        } else if (relRank == 5) {
            if ((enemyPawns | enemyKingBit) & (lastRanks | relativeRankMask(Us, 5))) s += add(TermLines, pack(5, 15));
        }
    }

    // Bishops: forward mobility, threats, line pressure, outposts, pawns on the bishop's colour, traps.
    for (Bitboard b = pos.pieceBB[own + LightBishop] | pos.pieceBB[own + DarkBishop]; b;) {
        const int sq = popLowest(b);
        const int rank = rankOf(sq);
        const Bitboard a = pos.bishopAttacks(sq);
        common(sq, a, enemyZone, ownZone, 15, pack(2, 1), pack(5, 7));
        s += add(TermMobility, pack(5, 5) * popCountUpTo15(a & st.minorArea[Us] & ranksAhead<Us>(rank)));
        if (a & looseEnemyPawns) s += add(TermThreats, pack(3, 4));
        if (a & looseEnemy & enemyKnights) s += add(TermThreats, pack(5, 5));
        if (a & enemyHeavy) {
            s += add(TermThreats, pack(7, 10));
            ++st.threats[Us];
        }
        if (bishopReach[sq] & enemyKingBit)
            s += add(TermLines, pressure<Us>(pos, sq, a & pos.bishopAttacks(enemyKing), BishopLine, blockers));
        if (outpost(sq) && defended(sq)) {
            s += add(TermOutposts, pack(1, 2));
            if (a & outpostTargets) s += add(TermOutposts, pack(3, 4));
        }
        // Pawns on the bishop's colour: enemy pawns it can attack from behind
        // are targets, pawns of that colour otherwise hem it in.
        const bool dark = (DarkSquares & bit(sq)) != 0;
        const Bitboard colour = dark ? DarkSquares : ~DarkSquares;
        s += add(TermMobility, 2 * popCountUpTo15(enemyPawns & colour & ranksBehind<Us>(rank) & ~enemyPawnAttacks));
        const PawnEntry& pe = *st.pawns;
        const int ownCount = Us == White ? (dark ? pe.whiteDarkPawns : pe.whiteLightPawns)
                                         : (dark ? pe.blackDarkPawns : pe.blackLightPawns);
        const int enemyCount = Us == White ? (dark ? pe.blackDarkPawns : pe.blackLightPawns)
                                           : (dark ? pe.whiteDarkPawns : pe.whiteLightPawns);
        s += add(TermMobility, -(pack(1, 1) * (ownCount + enemyCount / 2)));
        if (enemyPawns & bishopTrap.first[sq])
            s += add(TermTrapped, -((enemyPawns & bishopTrap.second[sq]) ? pack(80, 80) : pack(40, 40)));
    }

    // Knights: forward mobility, threats, outposts.
    for (Bitboard b = pos.pieceBB[own + Knight]; b;) {
        const int sq = popLowest(b);
        const Bitboard a = knightAttacks[sq];
        common(sq, a, enemyZone | enemyKingBit, ownZone | bit(ownKing), 15, pack(4, 2), pack(5, 7));
        s += add(TermMobility, pack(6, 8) * popCountUpTo15(a & st.minorArea[Us] & ranksAhead<Us>(rankOf(sq))));
        if (a & looseEnemyPawns) s += add(TermThreats, pack(3, 4));
        if (a & looseEnemy & enemyBishops) s += add(TermThreats, pack(5, 5));
        if (a & enemyHeavy) {
            s += add(TermThreats, pack(7, 10));
            ++st.threats[Us];
        }
        if (outpost(sq)) {
            s += add(TermOutposts, pack(2, 3));
            if (defended(sq)) {
                s += add(TermOutposts, pack(2, 3));
                if (a & outpostTargets) {
                    s += add(TermOutposts, pack(5, 5));
                    if (relativeRank(Us, rankOf(sq)) == 4) s += add(TermOutposts, pack(2, 2));
                    if (fileOf(sq) == 3 || fileOf(sq) == 4) s += add(TermOutposts, pack(3, 3));
                }
            }
        }
    }

    st.acc += forSide<Us>(s);
}

template void evaluatePieces<White, NoTrace>(Position&, EvalState&, NoTrace&);
template void evaluatePieces<Black, NoTrace>(Position&, EvalState&, NoTrace&);
template void evaluatePieces<White, Breakdown>(Position&, EvalState&, Breakdown&);
template void evaluatePieces<Black, Breakdown>(Position&, EvalState&, Breakdown&);

}  // namespace eval
