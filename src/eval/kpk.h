// SPDX-License-Identifier: GPL-3.0-or-later
// King and pawn against king: for a White pawn, whether the position is won
// with best play, one table with the pawn's side to move and one with the
// defender to move. A Black pawn is looked up on the board turned half a
// turn (square s becomes 63 - s, the kings swap roles).
#pragma once

#include "board/types.h"

namespace eval {

constexpr int KpkBytes = 64 * 64 * 6;  // bit file(pawn) of byte (wk * 64 + bk) * 6 + rank(pawn) - 1
struct KpkTables {
    u8 pawnToMove[KpkBytes];
    u8 defenderToMove[KpkBytes];
};
// Solved by retrograde analysis when the program starts.
extern const KpkTables kpkTables;
inline constexpr auto& kpkPawnToMove = kpkTables.pawnToMove;
inline constexpr auto& kpkDefenderToMove = kpkTables.defenderToMove;

// True when the table holds a win for White king wk, Black king bk and White
// pawn p (p on ranks 2 to 7). Illegal placements may answer anything.
inline bool kpkWin(const u8* table, int wk, int bk, int p) {
    return (table[(wk * 64 + bk) * 6 + rankOf(p) - 1] >> fileOf(p)) & 1;
}

}  // namespace eval
