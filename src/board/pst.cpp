// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/pst.h"

namespace board {

namespace {

using Row = int[8];
// build() reads these rows by file, by rank or by distance from a long diagonal. A row read by
// file must stay symmetric, because Black's entries come from a half-turn of the board, which
// equals a plain rank flip only then.
constexpr Row PFo = {-20, -8, -2, 5, 5, -2, -8, -20};
constexpr Row PRo = {0, -3, -2, -1, 1, 2, 3, 0};
constexpr Row PFe = {-4, -6, -8, -10, -10, -8, -6, -4};
constexpr Row PRe = {0, -3, -3, -2, -1, 0, 2, 0};
constexpr Row NRo = {-32, -10, 6, 15, 21, 19, 10, -11};
constexpr Row NFo = {-26, -10, 1, 5, 5, 1, -10, -26};
constexpr Row ND = {2, 1, 0, -1, -2, -4, -7, -10};
constexpr Row NRe = {-10, -5, -2, 1, 3, 5, 2, -3};
constexpr Row NFe = {-4, -1, 2, 4, 4, 2, -1, -4};
constexpr Row BDo = {10, 5, 1, -3, -5, -7, -8, -12};
constexpr Row BDe = {3, 2, 0, 0, -2, -2, -3, -3};
constexpr Row RFo = {-4, 0, 4, 8, 8, 4, 0, -4};
constexpr Row RRe = {0, 0, 0, 0, 1, 1, 1, -2};
constexpr Row QDo = {3, 2, 1, 0, -2, -4, -7, -10};
constexpr Row QDe = {1, 0, -1, -3, -4, -6, -8, -12};
constexpr Row QF = {-2, 0, 1, 2, 2, 1, 0, -2};
constexpr Row KFo = {40, 45, 15, -5, -5, 15, 45, 40};
constexpr Row KRo = {4, 1, -2, -5, -10, -15, -25, -35};
constexpr Row KD = {2, 0, -2, -5, -8, -12, -20, -30};
constexpr Row KFe = {-15, 0, 10, 15, 15, 10, 0, -15};
constexpr Row KRe = {-30, -5, 0, 5, 10, 5, 0, -10};

constexpr int absolute(int x) { return x < 0 ? -x : x; }

constexpr PieceSquareTable build() {
    PieceSquareTable t{};
    auto& pst = t.scores;
    for (int s = 0; s < 64; ++s) {
        int f = s & 7, r = s >> 3;
        // Distance from the a8-h1 and a1-h8 diagonals: 0 on the diagonal, at most 7 in a corner,
        // so both fit a Row.
        int dA = absolute(7 - f - r), dB = absolute(f - r);
        int firstRank = r == 0 ? 5 : 0;
        pst[Pawn][s] = (r == 0 || r == 7) ? 0 : pack(PFo[f] + PRo[r], PFe[f] + PRe[r]);
        // In the far corners -120 replaces the sum, which would be only -11 - 26 = -37.
        int knightOpening = (s == A8 || s == H8) ? -120 : NRo[r] + NFo[f];
        pst[Knight][s] = pack(knightOpening, NRe[r] + ND[dA] + ND[dB] + NFe[f]);
        PackedScore bishop = pack(BDo[dA] + BDo[dB] - firstRank, BDe[dA] + BDe[dB]);
        pst[LightBishop][s] = bishop;
        pst[DarkBishop][s] = bishop;
        pst[Rook][s] = pack(RFo[f], RRe[r]);
        pst[Queen][s] = pack(QDo[dA] + QDo[dB] + QF[f] + QF[r] - firstRank, QDe[dA] + QDe[dB] + QF[f] + QF[r]);
        pst[King][s] = pack(KFo[f] + KRo[r], KFe[f] + KD[dA] + KD[dB] + KRe[r]);
    }
    // Codes 9 to 15 mirror 1 to 7: a Black pawn on d7 (51) gets the negated score of e2 (12). This
    // must follow the loop above.
    for (int c = 1; c <= 7; ++c)
        for (int s = 0; s < 64; ++s) pst[c + 8][s] = -pst[c][63 - s];
    return t;
}

}  // namespace

// The extern declaration in the header gives this constant external linkage.
constexpr PieceSquareTable pieceSquareTable = build();

}  // namespace board
