// SPDX-License-Identifier: GPL-3.0-or-later
#include "eval/kingsafety.h"

namespace eval {

namespace {

using namespace tables;

// Squares where an own rook is shut in by a king that stepped aside without
// castling, by king square.
struct RookTrap {
    Bitboard squares[64];
};
constexpr RookTrap makeRookTrap() {
    RookTrap t{};
    t.squares[B1] = bit(A1) | bit(A2);
    t.squares[C1] = bit(A1) | bit(B1) | bit(A2) | bit(B2);
    t.squares[F1] = bit(G1) | bit(H1) | bit(G2) | bit(H2);
    t.squares[G1] = bit(H1) | bit(H2);
    for (int s = A1; s <= H1; ++s) {
        for (Bitboard b = t.squares[s]; b; b &= b - 1) t.squares[s ^ 56] |= bit(__builtin_ctzll(b) ^ 56);
    }
    return t;
}
constexpr RookTrap rookTrap = makeRookTrap();

// Steps that look at side Us's king: a loose enemy pawn beside it, a rook it
// shuts in, and the danger of the enemy's attack with the shelter penalty.
template <Colour Us, class Sink> PackedScore ownKingTerms(const Position& pos, const EvalState& st, Sink& sink) {
    constexpr Colour Them = opposite(Us);
    constexpr int own = occupancyIndex(Us), enemy = occupancyIndex(Them);
    const PlyState& p = *pos.curPly;
    const int king = pos.kingSquare<Us>();
    PackedScore s = 0;  // Us's point of view

    if (kingAttacks[king] & pos.pieceBB[enemy + Pawn] & ~board::attacksOf<Them>(p)) s += sink.add(Us, TermKing, 5);

    if (const Bitboard rooks = rookTrap.squares[king] & pos.pieceBB[own + Rook]) {
        const int rook = backmostSquare<Us>(rooks);
        if (const Bitboard pawns = frontSpan<Us>(rook) & pos.pieceBB[own + Pawn]) {
            const int pawn = backmostSquare<Us>(pawns);
            const PackedScore shutIn = pack(10, 0) * (relativeRank(Us, rankOf(pawn)) - 6);
            if (shutIn) sink.trap(Us, rook, bit(king));
            s += sink.add(Us, TermTrapped, shutIn);
        }
    }

    if (pos.pieceBB[enemy + Queen]) {
        const u32 counter = st.kingAttack[Them];
        const u32 count = kingAttackCount(counter) < 15 ? kingAttackCount(counter) : 15;
        const int danger = int(kingAttackWeight(counter) * u32(kingDanger[count]) / 8);
        s += sink.add(Us, TermKing,
                      -(pack(danger, 0) + (Us == White ? st.pawns->whiteShelter : st.pawns->blackShelter)));
    }
    return forSide<Us>(s);
}

// Side Us's rook or queen on the file next to the enemy king on the edge.
template <Colour Us, class Sink> PackedScore edgeFileTerm(const Position& pos, Sink& sink) {
    constexpr int own = occupancyIndex(Us);
    const Bitboard file = edgeNeighbourFile[fileOf(pos.kingSquare<opposite(Us)>())];
    if (!(file & (pos.pieceBB[own + Rook] | pos.pieceBB[own + Queen]))) return 0;
    const PackedScore s = (file & (pos.pieceBB[WhitePawn] | pos.pieceBB[BlackPawn])) ? 5 : pack(5, 20);
    return forSide<Us>(sink.add(Us, TermLines, s));
}

}  // namespace

template <class Sink> void evaluateKingSafety(const Position& pos, EvalState& st, Sink& sink) {
    PlyState& p = *pos.curPly;
    const int wk = pos.whiteKingSq, bk = pos.blackKingSq;
    p.whiteAttacks |= kingAttacks[wk];
    p.blackAttacks |= kingAttacks[bk];
    if (kingAttacks[wk] & bit(bk)) {
        p.whiteKingCheckers |= bit(bk);
        p.blackKingCheckers |= bit(wk);
    }
    st.acc += ownKingTerms<White>(pos, st, sink) + ownKingTerms<Black>(pos, st, sink);
    if (st.threats[White] >= 2) st.acc += sink.add(White, TermThreats, pack(15, 25));
    if (st.threats[Black] >= 2) st.acc -= sink.add(Black, TermThreats, pack(15, 25));
    st.acc += edgeFileTerm<White>(pos, sink) + edgeFileTerm<Black>(pos, sink);
}
template void evaluateKingSafety<NoTrace>(const Position&, EvalState&, NoTrace&);
template void evaluateKingSafety<Breakdown>(const Position&, EvalState&, Breakdown&);

}  // namespace eval
