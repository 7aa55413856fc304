// The search's tuned numbers, by name: margins, windows and depth limits that
// more than one node type reads, or that a reader would otherwise meet as a
// bare literal. Depths are in half plies, scores in centipawns. The numbers
// that differ between the cut, all and exclusion nodes are the rows of
// DeepTraits (zerowindow.h).
#pragma once

namespace search::node {

// ---- Node types by depth ------------------------------------------------------

// The deepest zero-window node searched by the shallow types; deeper ones
// are cut or all nodes.
constexpr int ShallowMaxDepth = 7;
// Singular tests of the hash move run from this depth on.
constexpr int SingularMinDepth = 16;
// Phase (bits 0-7 of the material word) from which the side to move counts
// as having much material left: its evasions lose less depth.
constexpr int RichPhase = 18;

// ---- Lazy windows ---------------------------------------------------------------

// Lazy windows of child evaluations, around the node's bound.
constexpr int QuietWindow = 150;  // quiescence and shallow nodes
constexpr int DeepWindow = 300;   // cut, all and exclusion nodes

// ---- Quiescence -------------------------------------------------------------------

// The stand-pat score of a quiescence node lies this much above the static
// score (out of check), and the reference score of an in-check node this much.
constexpr int StandPatBonus = 5;
constexpr int InCheckStandBonus = 10;
// An in-check quiescence node whose reference score lies more than
// InCheckFarGap below its bound searches only captures of pieces, and scores
// the evasions it leaves out as the static score plus InCheckFarScore.
constexpr int InCheckFarGap = 200;
constexpr int InCheckFarScore = 210;

// The capture-target ladder: a node this far below its bound cannot close
// the gap by taking a pawn (then a minor piece, then a rook), so those
// captures are not generated. A node out of check that leaves the pawns out
// counts PawnTargetGap for them (the plain quiescence only when it attacks
// one).
constexpr int PawnTargetGap = 160;
constexpr int MinorTargetGap = 500;
constexpr int RookTargetGap = 800;

// Quiet checks are tried near the horizon when the static score lies within
// (CheckMarginUnit << shift) + CheckMarginBase of the bound; the shift grows
// with the remaining depth.
constexpr int CheckMarginUnit = 12;
constexpr int CheckMarginBase = 100;
constexpr int checkMargin(int shift) { return (CheckMarginUnit << shift) + CheckMarginBase; }

// A quiet evasion of the in-check quiescence is dropped when its best
// recorded gain leaves the static score this far short of beta.
constexpr int QuietEvasionMargin = 25;
// The PV quiescence tries quiet gain moves when the static score lies within
// this much of alpha.
constexpr int GainMoveReach = 150;

// ---- Shallow nodes -------------------------------------------------------------------

// A shallow node whose static score lies further below beta than a queen
// (975) past the lazy window (QuietWindow) fails low at once.
constexpr int ShallowGiveUpMargin = 975 + QuietWindow;  // 1125

// ---- History ----------------------------------------------------------------------------

// A quiet move that fails low loses history only when the node's static
// score lies within this much below its bound (or above it).
constexpr int PenaltyMargin = 50;

}  // namespace search::node
