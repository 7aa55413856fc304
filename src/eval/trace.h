// SPDX-License-Identifier: GPL-3.0-or-later
// Where the evaluation's terms go when someone asks why a position scores
// what it does. Every routine of the full evaluation takes a sink type as a
// template parameter and passes each term it adds through sink.add(side,
// group, value), which returns the value unchanged. The search's
// instantiation uses NoTrace, whose add is an empty inline function, so its
// code is the evaluation's and nothing more; the breakdown's instantiation
// uses Breakdown, which also sums each group per side. Some terms also tell
// the board facts they score (sink.fact, sink.trap: a pawn scored as passed
// or weak, a piece on an outpost or shut in) at the very place they add
// their value, so that the breakdown's facts are the evaluation's and never
// a second reading of the board.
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

// The facts of the board that terms score, by kind: pawns scored as passed,
// as isolated, doubled or backward (pawns.cpp's weakness kinds, backward only
// where the pawn is not isolated, as the penalty counts it), and the knights,
// bishops and rooks scored on an outpost.
enum Fact : int { FactPassed, FactIsolated, FactDoubled, FactBackward, FactOutpost, FactCount };

// A piece scored as shut in: its square and the squares of what shuts it in
// (the enemy pawns of a bishop's trap, the own king of a rook).
struct Trap {
    int square;
    Bitboard by;
    bool operator==(const Trap&) const = default;
};

// One side's facts. A side has at most one bishop on each of the twelve trap
// squares and one rook shut in by its king.
struct SideFacts {
    static constexpr int MaxTraps = 13;
    Bitboard squares[FactCount] = {};
    Trap traps[MaxTraps] = {};
    int trapCount = 0;
};

// The search's sink: records nothing.
struct NoTrace {
    static constexpr bool active = false;
    static constexpr PackedScore add(Colour, Term, PackedScore s) { return s; }
    static constexpr void net(Term, int) {}
    static constexpr void fact(Colour, Fact, int) {}
    static constexpr void trap(Colour, int, Bitboard) {}
};

// The breakdown's sink. side[t][c] is what group t gave side c, in c's own
// point of view (a penalty is negative); total is White's view. facts[c] is
// what the terms scored on side c's pieces and pawns.
struct Breakdown {
    static constexpr bool active = true;
    PackedScore side[TermCount][2] = {};
    int netValue[TermCount] = {};  // the rows without parts
    int phase = 0;                 // 0 (pawns only) .. 32 (all pieces)
    int scale = 0;                 // material scale out of 128
    int total = 0;                 // the evaluation, centipawns, White's view
    SideFacts facts[2];

    PackedScore add(Colour c, Term t, PackedScore s) {
        side[t][c] += s;
        return s;
    }
    void net(Term t, int v) { netValue[t] += v; }
    void fact(Colour c, Fact f, int square) { facts[c].squares[f] |= bit(square); }
    void trap(Colour c, int square, Bitboard by) {
        SideFacts& f = facts[c];
        if (f.trapCount < SideFacts::MaxTraps) f.traps[f.trapCount++] = {square, by};
    }

    // A row's net packed score, White's view.
    PackedScore netParts(int t) const { return side[t][White] - side[t][Black]; }
    // A row's contribution to the total, centipawns, White's view: the
    // blended net of a row with parts, the value of the others.
    int contribution(int t) const { return termHasParts(t) ? blend(netParts(t), phase) : netValue[t]; }
};

}  // namespace eval
