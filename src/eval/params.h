// SPDX-License-Identifier: GPL-3.0-or-later
// The evaluation's own numbers outside its weight tables, by name: the plain
// piece values, the lazy margin, the scale and the draw fades. The weight
// rows of each term stay beside the code that reads them (pawns.cpp,
// pieces.cpp, kingsafety.cpp, passed.cpp, material.cpp, pst.cpp).
#pragma once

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

}  // namespace eval
