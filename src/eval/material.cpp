// SPDX-License-Identifier: GPL-3.0-or-later
#include "eval/material.h"

namespace eval {

namespace {

// Piece counts of one side, with what the rules below derive from them.
struct Side {
    // Bl and Bd count bishops by square colour, at most one of each in the table below, so B is 0
    // to 2 and B == 2 always means a pair on both colours.
    int P, N, Bl, Bd, B, R, Q;
    int minors;     // N + B
    // Coarse piece count that picks the case in pawnlessFactor. Different sets share a weight: 4
    // is a queen, two rooks, a rook with two minor pieces, or four minor pieces, so each case
    // still has to tell them apart.
    int weight;     // N + B + 2R + 4Q
    int power;      // 3(N + B + 3Q) + 5R
    int anchor[4];  // material of this side at phases 0, 8, 24, 32
};

// Per-side material terms at the four phase anchors 0, 8, 24, 32.
constexpr int PawnValue[4] = {125, 110, 90, 80};
constexpr int KnightValue[4] = {355, 320, 280, 265};
constexpr int BishopValue[4] = {360, 325, 295, 280};
constexpr int BishopPair[4] = {55, 50, 40, 35};
constexpr int RookValue[4] = {610, 550, 450, 405};
constexpr int QueenValue[4] = {1150, 1025, 875, 800};
// Two rooks also meet the MajorPieces condition, so a side with both rooks loses both amounts: 32
// + 16 = 48 at phase 0.
constexpr int TwoRooks[4] = {32, 28, 20, 16};    // subtracted
constexpr int MajorPieces[4] = {16, 14, 10, 8};  // rooks + queens >= 2, subtracted
// The factor P - 5 turns negative below five pawns, so the term changes sign: a knight with three
// own pawns costs 2 * 5 = 10 at phase 0.
constexpr int KnightPawns[4] = {5, 4, 2, 0};     // per knight and own pawn above five
constexpr int RookPawns[4] = {0, 2, 4, 5};       // per rook and own pawn above five, subtracted

constexpr Side makeSide(int P, int N, int Bl, int Bd, int R, int Q) {
    // The initialisers follow the declaration order of Side; moving a field there means moving its
    // value here.
    Side s{P, N, Bl, Bd, Bl + Bd, R, Q, 0, 0, 0, {}};
    s.minors = N + s.B;
    s.weight = s.minors + 2 * R + 4 * Q;
    s.power = 3 * (s.minors + 3 * Q) + 5 * R;
    // With all sixteen men at phase 32 this gives 640 + 530 + 560 + 35 + 810 + 800 - 16 - 8 + 0 -
    // 30 = 3321.
    for (int a = 0; a < 4; ++a)
        s.anchor[a] = P * PawnValue[a] + N * KnightValue[a] + s.B * BishopValue[a] + (Bl && Bd) * BishopPair[a] +
                      R * RookValue[a] + Q * QueenValue[a] - (R >= 2) * TwoRooks[a] - (R + Q >= 2) * MajorPieces[a] +
                      N * (P - 5) * KnightPawns[a] - R * (P - 5) * RookPawns[a];
    return s;
}

// Balance blended by the phase M (0..32); divisions truncate toward zero.
constexpr int blendAnchors(const int a[4], int m) {
    // Linear between neighbouring anchors, and the pieces meet exactly at m = 8 and m = 24. A lone
    // queen against a bare king has m = 6: (1150 * 2 + 1025 * 6) / 8 = 1056.
    if (m < 8) return (a[0] * (8 - m) + a[1] * m) / 8;
    if (m < 24) return (a[1] * (24 - m) + a[2] * (m - 8)) / 16;
    return (a[2] * (32 - m) + a[3] * (m - 24)) / 8;
}

// Share (out of 10) of the balance kept when S, the side ahead, has no pawn.
constexpr int pawnlessFactor(const Side& S, const Side& W, bool strongIsBlack) {
    // S has no pawn here, but W may have some. Results run from 0 (dead draw) to 10 (balance
    // untouched).
    const int s = S.weight, w = W.weight;
    switch (s) {
        case 0: return 10;
        // A single minor piece cannot force mate, so nothing of the balance remains.
        case 1: return 0;
        case 2:
            if (w == 0) {
                // Weight 2 with N == 2 means two knights and nothing else, which cannot force mate
                // against a bare king; a rook or two other minor pieces can.
                if (S.N != 2) return 10;
                return strongIsBlack ? 0 : (W.P == 0 ? 0 : 3);
            }
            // Against one minor piece: rook against knight keeps 2, the bishop pair against a
            // knight 8, the other pairings 1.
            if (w == 1) {
                if (S.R == 1 && W.N == 1) return 2;
                if (S.B == 2 && W.N == 1) return 8;
                return 1;
            }
            return w == 2 ? 1 : 10;
        case 3:
            // Without a rook, weight 3 is the bishop pair with a knight or two knights with a
            // bishop; the pair has the better chances against a rook or two knights.
            if (S.R == 0) {  // three minor pieces
                if (w == 2 && W.R) return S.B == 2 ? 7 : 2;
                if (w == 2) return (S.B == 2 && W.N == 2) ? 4 : 2;
                return w == 3 ? 2 : 10;
            }
            // rook and minor piece
            if (w == 2 && W.R) return 1;
            if (w == 2) {
                if (W.N == 2 && S.B == 1) return 6;
                if (W.N != 1) return 2;
                // Only reached against bishop and knight. Bishops on different square colours
                // cannot oppose each other, which here leaves the attacker 7 instead of 2.
                const bool opposite = (S.Bl && W.Bd) || (S.Bd && W.Bl);
                return opposite ? 7 : 2;
            }
            return w == 3 ? 2 : 10;
        case 4: {
            int q = 10;
            // A queen uses up the whole weight of 4, so S has no other piece in this branch, and q
            // stays 10 for the sets without a queen.
            if (S.Q) {
                if (w == 2) q = W.N == 2 ? 2 : W.N == 1 ? 8 : 7;
                if (w == 3 || w == 4) q = 1;
            }
            if (S.R == 2) {
                if (w == 2) return W.R == 0 ? 7 : q;
                if (w == 3) return 2;
                if (w == 4) return 1;
                return q;
            }
            if (S.Q) return q;
            if (S.minors == 4) {
                if (w == 3) return W.R ? 4 : 2;
                if (w == 4) return W.Q ? 8 : 1;
                return q;
            }
            // one rook and two minor pieces
            if (w == 3) return W.R ? 3 : 2;
            if (w == 4) return 2;
            return q;
        }
        case 5: {
            // The three sets are queen and minor piece, rook and three minor pieces, two rooks and
            // minor piece. A queen leaves no room for a rook, so its f goes out through the last
            // else.
            int f = 10;
            if (S.Q) {
                if (w == 5) f = 1;
                else if (w != 4) f = 10;
                else if (W.R == 2) f = S.B ? 7 : S.N ? 3 : 2;
                else f = 2;
            }
            if (S.R == 1) {
                if (w != 4) return w == 5 ? 2 : f;
                if (W.R == 2) f = 7;
                else if (W.R == 1) f = 3;
                else if (W.Q) f = 9;
            } else if (S.R == 2) {
                if (w != 4) return w == 5 ? 1 : f;
                if (W.Q) {
                    if (S.N) f = 7;
                    else if (S.B) f = 8;
                }
                if (W.R == 2) f = 3;
                else if (W.R == 1) f = 2;
            } else {
                return f;
            }
            // Only w == 4 gets here; without queen or rook W holds four minor pieces, and S keeps
            // just 1.
            return (W.Q || W.R) ? f : 1;
        }
        case 6:
            if (S.Q && S.R) {
                if (w == 4) {
                    if (!W.Q && !W.R) return 2;
                    if (W.R == 1) return 6;
                    if (W.R == 2) return 3;
                    return 10;
                }
                if (w == 5) return (W.R || W.Q) ? 1 : 10;
                return w == 6 ? 1 : 10;
            }
            if (S.Q) {
                if (w == 4) return (W.Q || W.R) ? 10 : 5;
                if (w == 5) return W.R == 2 ? 2 : W.R == 1 ? 1 : W.Q ? 2 : 10;
                return w == 6 ? 1 : 10;
            }
            if (S.R == 1) {
                if (w == 5) return W.R == 2 ? 3 : W.R == 1 ? 2 : W.Q ? 9 : 10;
                if (w == 6) return !W.Q ? 1 : !W.R ? 2 : 4;
                return 10;
            }
            if (S.R == 2) {
                if (w == 5) return W.R == 1 ? 1 : W.R == 2 ? 2 : W.Q ? 7 : 10;
                return w == 6 ? 1 : 10;
            }
            return 10;
        // Heavy material is judged by the difference in power: queen, rook and knight (17) against
        // queen and rook (14) gives d = 3, so 4 tenths remain. Even a large lead keeps no more
        // than 9.
        default: {  // seven or more
            const int d = S.power - W.power;
            return d < 2 ? 1 : d == 2 ? 2 : d == 3 ? 4 : d == 4 ? 7 : 9;
        }
    }
}

// Share (out of 10) of the balance kept for the side ahead S against W.
constexpr int drawFactor(const Side& S, const Side& W, bool strongIsBlack) {
    const int s = S.weight, w = W.weight;
    // From two pawns on nothing is damped; the rules after the pawnless case therefore deal with
    // exactly one pawn.
    if (S.P >= 2) return 10;
    if (S.P == 0) return pawnlessFactor(S, W, strongIsBlack);
    if (w == 1) {
        if (s == 1) return 3;
        if (s == 2 && S.R == 1) return 7;
        if (s == 2 && S.N == 2) return W.P ? 5 : 3;
        return 10;
    }
    if (w == 2) {
        if (W.R) return (s == 2 && S.R == 1) ? 8 : 10;
        return s == 2 ? 4 : 10;
    }
    // Must come before the equal-weight rule, which would otherwise catch a queen against weight 4
    // and return 5.
    if (w == 4 && W.Q && s == 4) return 7;
    if (w >= 3 && s == w) return W.minors ? 3 : 5;
    return 10;
}

// Compares pieces exactly and ignores pawns, so callers that care about pawns test them
// separately.
constexpr bool only(const Side& s, int N, int B, int R, int Q) { return s.N == N && s.B == B && s.R == R && s.Q == Q; }

// Result is out of 128. Opposite bishops with at most three pawns a side get 48 + 12 = 60, under
// half; pure pawn endings go above 128, up to 192, which still fits the u8.
constexpr int scaleByte(const Side& w, const Side& b) {
    const int maxP = w.P > b.P ? w.P : b.P;
    if (only(w, 1, 0, 0, 0) && only(b, 1, 0, 0, 0)) return 128 + maxP;
    if (only(w, 0, 0, 0, 1) && only(b, 0, 0, 0, 1)) return 112 + maxP;
    if (only(w, 0, 0, 1, 0) && only(b, 0, 0, 1, 0)) return 96 + 2 * maxP;
    if (only(w, 0, 1, 0, 0) && only(b, 0, 1, 0, 0)) return w.Bl == b.Bl ? 120 + 2 * maxP : 48 + 4 * maxP;
    if (w.weight == 0 && b.weight == 0) return 192 - 8 * maxP;
    if (only(w, 0, 1, 1, 0) && only(b, 0, 1, 1, 0) && w.Bl != b.Bl) return 112 + maxP;
    return 128;
}

// Codes stay within 0 to 7, because flagsByte shifts them into the three bits of
// MaterialEndingMask.
constexpr int ending(const Side& w, const Side& b) {
    if (only(w, 0, 0, 0, 1) && only(b, 0, 0, 0, 1)) return EndingQueens;
    if (only(w, 0, 0, 1, 0) && only(b, 0, 0, 1, 0)) return EndingRooks;
    if (only(w, 0, 1, 0, 0) && only(b, 0, 1, 0, 0))
        return w.Bl == b.Bl ? EndingBishopsSameColour : EndingBishopsOpposite;
    if (only(w, 1, 0, 0, 0) && only(b, 1, 0, 0, 0)) return EndingKnights;
    if ((only(w, 1, 0, 0, 0) && only(b, 0, 1, 0, 0)) || (only(w, 0, 1, 0, 0) && only(b, 1, 0, 0, 0)))
        return EndingKnightBishop;
    if (w.weight == 0 && b.weight == 0 && w.P + b.P == 1) return EndingSinglePawn;
    return EndingOther;
}

constexpr bool loneMinor(const Side& s) { return s.minors == 1 && s.R == 0 && s.Q == 0; }

constexpr u8 flagsByte(const Side& w, const Side& b) {
    int f = (b.weight ? MaterialBlackPieces : 0) | (w.weight ? MaterialWhitePieces : 0) | ending(w, b) << 2;
    if (loneMinor(w)) f |= MaterialWhiteLoneMinor;
    if (loneMinor(b)) f |= MaterialBlackLoneMinor;
    // White with bishop and knight against a bare king yields 0x02 | 0x80 = 0x82, with ending code
    // 0.
    const bool bishopKnight =
        w.P + b.P == 0 && ((only(w, 1, 1, 0, 0) && b.weight == 0) || (only(b, 1, 1, 0, 0) && w.weight == 0));
    if (bishopKnight) f |= MaterialBishopKnightMate;
    return u8(f);
}

// One side's counts in the compact order Q, R, Bl, Bd, N, P (648 combinations).
constexpr int SideCombinations = 2 * 3 * 2 * 2 * 3 * 9;
// Mixed-radix number without gaps, from 0 to 647 for the full set. Each multiplier is the number
// of values of the count before it, so a wider range must change here and in SideCombinations.
constexpr int sideCode(int Q, int R, int Bl, int Bd, int N, int P) {
    return Q + 2 * (R + 3 * (Bl + 2 * (Bd + 2 * (N + 3 * P))));
}

// The whole table, evaluated by the compiler: the program starts with it in
// its read-only data, and only the pages the search reads are ever loaded.
constexpr std::array<MaterialEntry, MaterialEntries> buildMaterialTable() {
    std::array<MaterialEntry, MaterialEntries> table{};
    // Each side is worked out once and then paired: 648 * 648 = 419904 entries, which keeps the
    // compile-time work down.
    Side sides[SideCombinations]{};
    for (int P = 0; P <= 8; ++P)
        for (int N = 0; N <= 2; ++N)
            for (int Bd = 0; Bd <= 1; ++Bd)
                for (int Bl = 0; Bl <= 1; ++Bl)
                    for (int R = 0; R <= 2; ++R)
                        for (int Q = 0; Q <= 1; ++Q) sides[sideCode(Q, R, Bl, Bd, N, P)] = makeSide(P, N, Bl, Bd, R, Q);

    // Digits of the index, least significant first: wQ bQ wR bR wBl wBd bBl bBd wN bN wP bP.
    constexpr int radix[12] = {2, 2, 3, 3, 2, 2, 2, 2, 3, 3, 9, 9};
    int d[12] = {};
    for (int index = 0; index < MaterialEntries; ++index) {
        const Side& w = sides[sideCode(d[0], d[2], d[4], d[5], d[8], d[10])];
        const Side& b = sides[sideCode(d[1], d[3], d[6], d[7], d[9], d[11])];
        int anchors[4];
        for (int a = 0; a < 4; ++a) anchors[a] = w.anchor[a] - b.anchor[a];
        // At most 8 + 12 + 12 = 32, the upper end that blendAnchors accepts.
        const int phase = w.minors + b.minors + 3 * (w.R + b.R) + 6 * (w.Q + b.Q);
        const int balance = blendAnchors(anchors, phase);
        // A balance of 0 goes to the Black branch, harmlessly, since the product is 0 for any
        // factor.
        const bool whiteAhead = balance > 0;
        const int factor = whiteAhead ? drawFactor(w, b, false) : drawFactor(b, w, true);
        MaterialEntry& e = table[std::size_t(index)];
        // Multiplies before dividing to keep precision. A white rook against a black knight
        // without pawns: balance 270 at phase 4, factor 2, value 54.
        e.value = i16(balance * factor / 10);
        e.scale = u8(scaleByte(w, b));
        e.flags = flagsByte(w, b);
        // Adds one to the counter d: a digit that reaches its radix returns to 0 and carries into
        // the next, otherwise the loop stops. This keeps d equal to the digits of index, so the
        // digit order must match the index formula in material.h.
        for (int i = 0; i < 12 && ++d[i] == radix[i]; ++i) d[i] = 0;
    }
    return table;
}

}  // namespace

// constinit makes the build fail if the table could not be computed at compile time, so other
// static initialisers can read it.
constinit const std::array<MaterialEntry, MaterialEntries> materialTable = buildMaterialTable();

}  // namespace eval
