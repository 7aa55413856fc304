// SPDX-License-Identifier: GPL-3.0-or-later
#include "eval/kpk.h"

#include "board/tables.h"

namespace eval {

namespace {

using namespace tables;

// Squares next to some square of the set.
inline Bitboard neighbours(Bitboard x) {
    const Bitboard h = ((x << 1) & ~FileA) | ((x >> 1) & ~FileH);
    const Bitboard v = x | h;
    return h | (v << 8) | (v >> 8);
}

// Squares a queen (diagonals too) or a rook on s attacks when only `blocker`
// stands in the way; the defending king never blocks a line through itself.
Bitboard slide(int s, int blocker, bool diagonals) {
    static const int steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    Bitboard result = 0;
    for (int d = 0; d < (diagonals ? 8 : 4); ++d)
        for (int f = fileOf(s) + steps[d][0], r = rankOf(s) + steps[d][1]; f >= 0 && f < 8 && r >= 0 && r < 8;
             f += steps[d][0], r += steps[d][1]) {
            result |= bit(r * 8 + f);
            if (r * 8 + f == blocker) break;
        }
    return result;
}

// Whether pushing the pawn from the seventh rank to q wins at once with the
// new piece: the Black king cannot take it and is not stalemated.
bool promotionWins(int wk, int bk, int q) {
    const bool defended = kingAttacks[wk] & bit(q);
    if ((kingAttacks[bk] & bit(q)) && !defended) return false;
    for (int piece = 0; piece < 2; ++piece) {
        const bool queen = piece == 0;
        const Bitboard covered = slide(q, wk, queen) | kingAttacks[wk];
        const bool check = covered & bit(bk);
        const bool canMove = kingAttacks[bk] & ~covered;
        if (check || canMove) return true;
    }
    return false;
}

// Solves the ending by retrograde analysis.
KpkTables solve() {
    KpkTables solved{};
    // For a White king square and a pawn square (a2..h7): the Black king
    // squares where White to move wins, and where Black to move loses.
    static Bitboard whiteWins[64][64], blackLoses[64][64];
    static Bitboard promotion[64][64];  // wins by pushing from the seventh rank
    for (int wk = 0; wk < 64; ++wk)
        for (int p = A2; p <= H7; ++p) {
            whiteWins[wk][p] = blackLoses[wk][p] = promotion[wk][p] = 0;
            if (p < A7 || p + 8 == wk) continue;
            for (int bk = 0; bk < 64; ++bk)
                if (bk != wk && bk != p && bk != p + 8 && !(kingAttacks[wk] & bit(bk)) && promotionWins(wk, bk, p + 8))
                    promotion[wk][p] |= bit(bk);
        }

    for (bool changed = true; changed;) {
        changed = false;
        // Black to move loses when it has a move or is in check, and every
        // legal move (taking an undefended pawn included) reaches a White win.
        for (int wk = 0; wk < 64; ++wk)
            for (int p = A2; p <= H7; ++p) {
                if (p == wk) continue;
                const Bitboard covered = kingAttacks[wk] | pawnAttacksWhite[p];
                const Bitboard escapes = ~covered & ~whiteWins[wk][p];
                const Bitboard notStalemated = neighbours(~covered) | pawnAttacksWhite[p];
                const Bitboard legal = ~(kingAttacks[wk] | bit(wk) | bit(p));
                blackLoses[wk][p] = legal & notStalemated & ~neighbours(escapes);
            }
        // White to move wins when some king move or push reaches a Black loss.
        for (int wk = 0; wk < 64; ++wk)
            for (int p = A2; p <= H7; ++p) {
                if (p == wk) continue;
                Bitboard wins = promotion[wk][p];
                for (Bitboard to = kingAttacks[wk] & ~bit(p); to;) wins |= blackLoses[popLowest(to)][p];
                if (p < A7 && p + 8 != wk) {
                    wins |= blackLoses[wk][p + 8];
                    if (p < A3 && p + 16 != wk) wins |= blackLoses[wk][p + 16] & ~bit(p + 8);
                }
                wins &= ~(kingAttacks[wk] | bit(wk) | bit(p) | pawnAttacksWhite[p]);
                if (wins != whiteWins[wk][p]) {
                    whiteWins[wk][p] = wins;
                    changed = true;
                }
            }
    }

    for (int wk = 0; wk < 64; ++wk)
        for (int bk = 0; bk < 64; ++bk)
            for (int rank = 1; rank <= 6; ++rank) {
                u8 pawnToMove = 0, defenderToMove = 0;
                for (int file = 0; file < 8; ++file) {
                    const int p = rank * 8 + file;
                    pawnToMove |= u8(((whiteWins[wk][p] >> bk) & 1) << file);
                    defenderToMove |= u8(((blackLoses[wk][p] >> bk) & 1) << file);
                }
                solved.pawnToMove[(wk * 64 + bk) * 6 + rank - 1] = pawnToMove;
                solved.defenderToMove[(wk * 64 + bk) * 6 + rank - 1] = defenderToMove;
            }
    return solved;
}

}  // namespace

// Solved while the program loads: the geometry it reads is a compile-time
// constant, so it is ready before any dynamic initialisation.
const KpkTables kpkTables = solve();

}  // namespace eval
