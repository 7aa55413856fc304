// SPDX-License-Identifier: GPL-3.0-or-later
// The evaluation's own numbers outside its weight tables, by name: the plain
// piece values, the lazy margin, the scale, the draw fades and the weights of
// the piece terms (pieces.cpp). The other weight rows stay beside the code
// that reads them (pawns.cpp, pieces.cpp's line pressure, kingsafety.cpp,
// passed.cpp, material.cpp, pst.cpp). A weight written pack(o, e) is o
// centipawns in the opening and e in the endgame.
#pragma once

#include "board/types.h"

namespace eval {

// Piece values of a side whose counts do not fit the material index (three
// queens, say), and the pair of bishops on both colours.
constexpr int PlainQueenValue = 975;
constexpr int PlainRookValue = 500;
constexpr int PlainMinorValue = 325;
constexpr int PlainPawnValue = 100;
constexpr int PlainBishopPair = 50;

// The scale of a material entry that means "as it stands": scores are
// multiplied by scale / FullScale.
constexpr int FullScale = 128;

// A lazy evaluation trusts the parent's positional score, widened by this
// much per lazy step the parent was already away from a full evaluation.
constexpr int LazyMarginPerStep = 16;

// The draw factors (pawn files, out of DrawFactorUnit) take their share of
// at most DrawFactorCap of the stronger side's score.
constexpr int DrawFactorCap = 100;
constexpr int DrawFactorUnit = 64;

// Beyond FiftyFadeStart half moves without a capture or pawn move the score
// is scaled by (FiftyFadeEnd - clock) / (FiftyFadeEnd - FiftyFadeStart),
// reaching 0 at FiftyFadeEnd.
constexpr int FiftyFadeStart = 50;
constexpr int FiftyFadeEnd = 114;

// Distance of a king from a bishop-and-knight mating corner: per step of the
// larger and the smaller of its file and rank distances.
constexpr int CornerLongStep = 20;
constexpr int CornerShortStep = 10;

// ---- Piece terms ------------------------------------------------------------

// An own pawn whose square in front is taken.
constexpr PackedScore BlockedPawn = pack(3, 10);

// What every piece kind has: its weight in the attack on the enemy king's
// zone (each attacker also counts one), the bonus for covering the own
// king's zone and the penalty for standing where an enemy pawn attacks it.
struct PieceBasics {
    u32 kingAttackWeight;
    PackedScore kingCover;
    PackedScore hitByPawn;
};
constexpr PieceBasics QueenBasics{40, pack(5, 2), pack(8, 12)};
constexpr PieceBasics RookBasics{25, pack(3, 1), pack(7, 10)};
constexpr PieceBasics BishopBasics{15, pack(2, 1), pack(5, 7)};
constexpr PieceBasics KnightBasics{15, pack(4, 2), pack(5, 7)};

// Queens. Mobility is per square of the queen's area; the seventh-rank bonus
// needs enemy pawns or the enemy king on the last two ranks, the second one
// an own rook beside the queen on that rank and the king on its back rank.
constexpr PackedScore QueenMobility = pack(2, 2);
constexpr PackedScore QueenHitsLoose = pack(4, 4);
constexpr PackedScore QueenOnSeventh = pack(5, 25);
constexpr PackedScore QueenSeventhWithRook = pack(10, 15);

// Rooks. Mobility is per square of the rook's area (at most 15). A file
// without own pawns is half open, and then weighs by what stands in front:
// an enemy pawn that no enemy pawn can ever back, an enemy minor piece
// guarded by a pawn (more when an own pawn may one day chase it), or nothing
// (an open file).
constexpr PackedScore RookMobility = pack(2, 3);
constexpr PackedScore RookHitsLoosePawn = pack(2, 3);
constexpr PackedScore RookHitsLooseMinor = pack(4, 5);
constexpr PackedScore RookHitsQueen = pack(5, 5);
constexpr PackedScore RookHalfOpenFile = pack(3, 6);
constexpr PackedScore RookAgainstLonePawn = pack(5, 5);
constexpr PackedScore RookAgainstGuardedMinor = pack(10, 0);
constexpr PackedScore RookAgainstChallengedMinor = pack(15, 5);
constexpr PackedScore RookOpenFile = pack(20, 10);
constexpr PackedScore RookFileToKing = pack(15, 0);
constexpr PackedScore RookOutpost = pack(1, 2);
constexpr PackedScore RookOutpostOnTargets = pack(3, 4);
// On the last rank with the enemy king there; on the seventh with enemy
// pawns or the king on the last two ranks (more with a second heavy piece
// beside it and the king on its back rank); on the sixth with enemy pawns or
// the king on the last three ranks.
constexpr PackedScore RookOnEighth = pack(5, 10);
constexpr PackedScore RookOnSeventh = pack(10, 30);
constexpr PackedScore RookSeventhDoubled = pack(10, 20);
constexpr PackedScore RookOnSixth = pack(5, 15);

// Bishops. Mobility counts the squares ahead only (at most 15). An enemy
// pawn of the bishop's colour behind it and unguarded by pawns is a target;
// every pawn of that colour (the enemy's at half) hems it in. A bishop on a
// square near the corner is trapped by one enemy pawn, shut in by two.
constexpr PackedScore BishopMobility = pack(5, 5);
constexpr PackedScore BishopHitsLoosePawn = pack(3, 4);
constexpr PackedScore BishopHitsLooseKnight = pack(5, 5);
constexpr PackedScore BishopHitsHeavy = pack(7, 10);
constexpr PackedScore BishopOutpost = pack(1, 2);
constexpr PackedScore BishopOutpostOnTargets = pack(3, 4);
constexpr PackedScore BishopPawnTarget = pack(0, 2);
constexpr PackedScore BishopColourPawn = pack(1, 1);
constexpr PackedScore BishopTrapped = pack(40, 40);
constexpr PackedScore BishopShutIn = pack(80, 80);

// Knights. Mobility counts the squares ahead only (at most 15). An outpost
// gains more once an own pawn defends it, then again when the knight reaches
// the enemy king's zone or loose pieces, and more on the fifth rank and on
// the d and e files.
constexpr PackedScore KnightMobility = pack(6, 8);
constexpr PackedScore KnightHitsLoosePawn = pack(3, 4);
constexpr PackedScore KnightHitsLooseBishop = pack(5, 5);
constexpr PackedScore KnightHitsHeavy = pack(7, 10);
constexpr PackedScore KnightOutpost = pack(2, 3);
constexpr PackedScore KnightOutpostDefended = pack(2, 3);
constexpr PackedScore KnightOutpostOnTargets = pack(5, 5);
constexpr PackedScore KnightOutpostFifthRank = pack(2, 2);
constexpr PackedScore KnightOutpostCentre = pack(3, 3);

}  // namespace eval
