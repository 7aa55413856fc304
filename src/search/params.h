// SPDX-License-Identifier: GPL-3.0-or-later
// The search's tuned numbers, by name: margins, windows and depth limits that
// more than one node type reads, or that a reader would otherwise meet as a
// bare literal, and those of the root and the clock. Depths are in half plies, scores in centipawns. The numbers
// that differ between the cut, all and exclusion nodes are the rows of
// DeepTraits (deepnode.h).
#pragma once

#include <algorithm>

#include "board/types.h"
#include "eval/params.h"

namespace search::node {

// ---- Node types by depth ------------------------------------------------------

// The deepest zero-window node searched by the shallow types; deeper ones
// are cut or all nodes.
constexpr int ShallowMaxDepth = 7;
// Singular tests of the hash move run from this depth on.
constexpr int SingularMinDepth = 16;
// Deep nodes prune (late moves, hanging quiet moves, futility) and may start
// at the captures-and-checks sequence only below this depth.
constexpr int PruningMaxDepth = 20;
// With several search threads, a zero-window or PV node this deep puts off
// the moves another thread is searching (busy.h).
constexpr int DeferMinDepth = 10;
// The singular tests search the other moves at this depth.
constexpr int singularTestDepth(int depth) { return depth - std::min(depth / 2, 12); }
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

// A quiet evasion of the in-check quiescence is dropped when the static
// score plus its best recorded gain stays below beta + QuietEvasionMargin.
constexpr int QuietEvasionMargin = 25;
// The PV quiescence tries quiet gain moves when the static score lies within
// this much of alpha.
constexpr int GainMoveReach = 150;

// ---- Null move and internal iterative deepening ----------------------------------------

// The null move's child searches NullMoveReduction less deep, and one half
// ply less per NullExtraStep by which the static score exceeds beta (counting
// at most NullExtraCap of the excess).
constexpr int NullMoveReduction = 8;
constexpr int NullExtraStep = 32;
constexpr int NullExtraCap = 96;
// A node without a hash move first searches itself this much shallower; a
// PV node from PvIidTwoStepDepth on searches twice as much shallower first.
constexpr int IidReduction = 4;
// The PV node deepens without a hash move from PvIidMinDepth, and with one
// from PvIidTwoStepDepth when the deepest bound it read lies more than
// PvIidStaleDepth below the node.
constexpr int PvIidMinDepth = 6;
constexpr int PvIidTwoStepDepth = 10;
constexpr int PvIidStaleDepth = 8;

// ---- Deep nodes ------------------------------------------------------------------------

// A deep node starts at the captures and checks when beta lies at least
// CaptureOnlyPerDepth * depth - DeepTraits::captureOnlyMargin above the
// static score, and leaves out the pawn captures from PawnCaptureMargin less.
constexpr int CaptureOnlyPerDepth = 48;
constexpr int PawnCaptureMargin = 96;
// An all or exclusion node drops a quiet move that hangs material when the
// static score plus (2 << (depth - 6)) stays this far below beta.
constexpr int HangingMoveMargin = 125;
// Futility: a move whose child's static score lies this far (less the moves
// tried so far) below beta, beyond (2 << (depth - 6)), is not searched.
constexpr int FutilityMargin = 15;

// ---- Shallow nodes -------------------------------------------------------------------

// A shallow node whose static score lies further below beta than a queen's
// plain value past the lazy window (QuietWindow) fails low at once.
constexpr int ShallowGiveUpMargin = eval::PlainQueenValue + QuietWindow;  // 1125
// A shallow node whose static score lies this far above beta fails high
// without a search.
constexpr int shallowStaticMargin(int depth) { return 10 * depth + 70; }
// Below beta by more than this a shallow node tries only captures and checks.
constexpr int shallowTacticalMargin(int depth) { return 8 * depth + 50; }
// The shallow node's own target ladder, on the static score raised by
// ShallowReachPerDepth per half ply: pawns go beyond ShallowPawnGap, minor
// pieces (up to ShallowMinorDepth) beyond ShallowMinorGap, rooks beyond
// ShallowRookGap, and each class left out adds its credit to the node's best
// score (pawns only when one is attacked).
constexpr int ShallowReachPerDepth = 32;
constexpr int ShallowPawnGap = 75;
constexpr int ShallowMinorGap = 400;
constexpr int ShallowRookGap = 600;
constexpr int ShallowPawnCredit = 125;
constexpr int ShallowMinorCredit = 300;
constexpr int ShallowRookCredit = 200;
constexpr int ShallowMinorDepth = 3;
// Up to ShallowGainDepth, a static score within GainPerDepth * depth below
// beta lets gain moves stand in for the quiet moves: those whose recorded
// gain reaches beta - eval + GainPerDepth * depth + GainSlack.
constexpr int GainPerDepth = 4;
constexpr int GainSlack = 5;
constexpr int ShallowGainDepth = 3;
// Late quiet moves are dropped when the best recorded gain plus 2 * depth
// leaves the static score below beta + ShallowLateBase + 2 * (moves tried).
constexpr int ShallowLateBase = 40;

// ---- History ----------------------------------------------------------------------------

// A quiet move that fails low loses history only when the node's static
// score lies within this much below its bound (or above it).
constexpr int PenaltyMargin = 50;

}  // namespace search::node

namespace search {

// ---- The root ------------------------------------------------------------------------

// The root reports the move it searches ("info currmove") from this depth on.
constexpr int CurrentMoveMinDepth = 6;
// Iterations from this depth on search an aspiration window of
// AspirationWindow around the last score, widened by half its step again
// after every fail.
constexpr int AspirationMinDepth = 14;
constexpr int AspirationWindow = 8;
// The previous search's move is played at once when the table holds it with
// an exact score at least ConfirmDepthCut less deep than the last search went
// (which went at least ConfirmMinDepth deep), and no other move comes within
// ConfirmMargin of it.
constexpr int ConfirmMinDepth = 18;
constexpr int ConfirmDepthCut = 6;
constexpr int ConfirmMargin = 50;

// ---- The clock (times in microseconds) ------------------------------------------------

// The hard limit is the clock's HardShare part (a half) less HardReserve,
// at least MinLimit; a clock below ShortClock gets its ShortClockShare part
// (a quarter) instead.
constexpr i64 HardShare = 2;
constexpr i64 ShortClockShare = 4;
constexpr i64 HardReserve = 10000;
constexpr i64 MinLimit = 5000;
constexpr i64 ShortClock = 30000;
// The clock is shared over the moves to go, or this many without
// "movestogo" (or with more).
constexpr i64 MovesToGoDefault = 22;
// The easy and soft limits are shares of the normal one.
constexpr i64 easyLimit(i64 normal) { return normal / 4; }
constexpr i64 softLimit(i64 normal) { return normal * 3 / 4; }
// With several threads the main worker's iterations end sooner, so it passes
// the limits it checks between iterations by less and would spend less of
// its clock than one thread does: those limits are this share (per cent) of
// one thread's.
constexpr int ThreadedLimitPercent = 115;
// The limits other than the hard one end a search only between iterations,
// from this one on.
constexpr int TimeRulesMinIteration = 8;
// The best move of the first iteration is an easy move when it leads the next
// by this much (or is the only move), compared as whole ordering words: the
// score biased by 0x8000 in bits 16-31 over the 15-bit move. That is a lead
// of 200 in score when the first move's bits are not below the second's,
// else of 201.
constexpr u32 EasyMoveLead = 200u << 16;
// A new best score this far below the last iteration's counts as dropping.
constexpr int ScoreDropMargin = 25;
// The progress line comes at most this often.
constexpr i64 ProgressInterval = 1000000;

}  // namespace search
