// SPDX-License-Identifier: GPL-3.0-or-later
// Where the evaluation's terms go when someone asks why a position scores
// what it does. Every routine of the full evaluation takes a sink type as a
// template parameter and passes each term it adds through sink.add(side,
// group, value), which returns the value unchanged. The search's
// instantiation uses NoTrace, whose add is an empty inline function, so its
// code is the evaluation's and nothing more; the breakdown's instantiation
// uses Breakdown, which also sums each group per side.
#pragma once

#include "board/types.h"

namespace eval {

// The term groups of the breakdown, in the order they are printed.
enum Term : int {
    TermMaterial,     // plain piece values, each side's own
    TermImbalance,    // what the material table adds to the plain values (phase blend, pairs, damping)
    TermPieceSquare,  // piece-square tables
    TermPawns,        // pawn structure: islands, weak, doubled, split, candidate and blocked pawns
    TermPassed,       // passed pawns, their paths and the pawn race
    TermMobility,     // squares the pieces reach, the bishops' pawns on their colour
    TermThreats,      // pieces hit by pawns, loose or bigger pieces attacked, several threats
    TermOutposts,     // knights, bishops and rooks on squares no enemy pawn can reach
    TermLines,        // open and half-open files, the seventh rank, pressure on lines to the king
    TermKing,         // king danger, pawn shelter, cover, castling rights, the kings near the pawns
    TermTrapped,      // bishops shut in by pawns, rooks shut in by their own king
    TermRounding,     // what the phase blend of the sum loses or gains over the rows blended one by one
    TermScaling,      // the material scale, the draw factors, the fifty-move fade and the draw rules
    TermCount
};

// Rows that have a White and a Black part and a middlegame and an endgame
// part; the others are one net number (White's view).
constexpr bool termHasParts(int t) { return t != TermImbalance && t <= TermTrapped; }

// The search's sink: records nothing.
struct NoTrace {
    static constexpr bool active = false;
    static constexpr PackedScore add(Colour, Term, PackedScore s) { return s; }
    static constexpr void net(Term, int) {}
};

// The breakdown's sink. side[t][c] is what group t gave side c, in c's own
// point of view (a penalty is negative); total is White's view.
struct Breakdown {
    static constexpr bool active = true;
    PackedScore side[TermCount][2] = {};
    int netValue[TermCount] = {};  // the rows without parts
    int phase = 0;                 // 0 (pawns only) .. 32 (all pieces)
    int scale = 0;                 // material scale out of 128
    int total = 0;                 // the evaluation, centipawns, White's view

    PackedScore add(Colour c, Term t, PackedScore s) {
        side[t][c] += s;
        return s;
    }
    void net(Term t, int v) { netValue[t] += v; }

    // A row's net packed score, White's view.
    PackedScore netParts(int t) const { return side[t][White] - side[t][Black]; }
    // A row's contribution to the total, centipawns, White's view: the
    // blended net of a row with parts, the value of the others.
    int contribution(int t) const { return termHasParts(t) ? blend(netParts(t), phase) : netValue[t]; }
};

}  // namespace eval
