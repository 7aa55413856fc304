// SPDX-License-Identifier: GPL-3.0-or-later
// Rules every node search shares: the prologue (stack bound, clamps, fifty
// moves, repetition), the table probes, trying a move, the return-move rule,
// the ordering of evasion lists, history and killers, and the mate scores.
// Everything here is inline: it runs at nearly every node.
#pragma once

#include <algorithm>

#include "board/attacks.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/tables.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "movegen/checks.h"
#include "movegen/gain.h"
#include "movegen/movegen.h"
#include "movegen/see.h"
#include "movegen/validity.h"
#include "search/nodes.h"
#include "search/params.h"
#include "search/picker.h"
#include "search/tablebase.h"
#include "search/tt.h"

namespace search::node {

using namespace board;

// Kind bits of en passant and promotions, and the generator flag.
constexpr Move SpecialOrFlagged = 0xe000;
constexpr Bitboard AllSquares = ~Bitboard{0};

// ---- Side-dependent sets ------------------------------------------------

// The side has a knight, bishop, rook or queen (bit of the material flags).
template <Colour Us> inline bool ownPieceFlag(const PlyState& p) { return p.flags & (Us == White ? 2 : 1); }
// Own pieces whose move may uncover a check on the enemy king (the set also
// holds enemy pieces and, after a full evaluation, empty squares; callers
// test an own piece's origin square).
template <Colour Us> inline Bitboard discoveredCandidates(const PlyState& p) { return kingBlockersOf<opposite(Us)>(p); }
template <Colour Us> inline Bitboard enemyPieces(Worker& w) { return w.pos.pieceBB[occupancyIndex(opposite(Us))]; }
template <Colour Us> inline Bitboard enemyPawns(Worker& w) { return w.pos.pieceBB[pieceOf(opposite(Us), Pawn)]; }
template <Colour Us> inline Bitboard enemyMinors(Worker& w) {
    constexpr Colour Them = opposite(Us);
    return w.pos.pieceBB[pieceOf(Them, Knight)] | w.pos.pieceBB[pieceOf(Them, LightBishop)] |
           w.pos.pieceBB[pieceOf(Them, DarkBishop)];
}
template <Colour Us> inline Bitboard enemyRooks(Worker& w) { return w.pos.pieceBB[pieceOf(opposite(Us), Rook)]; }

// The capture-target ladder (see PawnTargetGap): `targets` without the
// pieces whose capture cannot close a gap of `gap` below the bound. The
// in-check nodes stop at the minor pieces (WithRooks false).
template <Colour Us, bool WithRooks = true> inline Bitboard ladderTargets(Worker& w, Bitboard targets, int gap) {
    if (gap <= PawnTargetGap) return targets;
    targets &= ~enemyPawns<Us>(w);
    if (gap > MinorTargetGap) targets &= ~enemyMinors<Us>(w);
    if (WithRooks && gap > RookTargetGap) targets &= ~enemyRooks<Us>(w);
    return targets;
}

// Pawn destinations on the sixth rank or beyond (far) / fourth or beyond (half).
template <Colour Us> inline bool farAdvance(int to) { return Us == White ? to >= 40 : to <= 23; }
template <Colour Us> inline bool halfAdvance(int to) { return Us == White ? to >= 24 : to <= 39; }
// No enemy pawn ahead of a pawn of Us on `to` or on the files beside it.
template <Colour Us> inline bool passedAfterMove(Worker& w, int to) {
    const Bitboard ahead = Us == White ? tables::passedMaskWhite[to] : tables::passedMaskBlack[to];
    return (ahead & enemyPawns<Us>(w)) == 0;
}

inline int phaseOf(const PlyState& p) { return int(p.material & 0xff); }
// Index of the highest set bit of k (k >= 1).
inline int log2Floor(int k) { return 31 - __builtin_clz(unsigned(k)); }
inline int maxGainOf(Worker& w, int piece, Move m) { return w.evalTables.gains.at(piece, m); }

// ---- Prologue ---------------------------------------------------------------

// The node stands on the last record the ply stack or the repetition list
// can serve: it cannot make a move, so it answers with its static score.
inline bool atStackLimit(Worker& w) {
    return w.pos.curPly >= w.pos.plyStack + (PlyStackSize - 1) || w.pos.repTop >= RepKeysSize - 1;
}

// The position occurred 4, 6, ... plies earlier since the last irreversible
// move (in the search line or in the game).
inline bool isRepetition(Worker& w) {
    const PlyState& p = *w.pos.curPly;
    if (p.rule50 < 4) return false;
    for (int i = 4; i <= w.pos.repTop && i <= p.rule50; i += 2)
        if (w.pos.repKeys[w.pos.repTop - i] == p.key) return true;
    return false;
}
// Fifty-move rule or repetition: the node scores 0 without a store.
inline bool isRuleDraw(Worker& w) { return w.pos.curPly->rule50 >= 100 || isRepetition(w); }

// Clamp of the zero-window types: true (with the answer) when beta lies
// beyond every reachable score.
inline bool clampZeroWindow(int beta, int& answer) {
    if (beta < -(MateScore - 1)) return answer = -(MateScore - 1), true;
    if (beta > MateScore - 1) return answer = MateScore - 1, true;
    return false;
}
// Clamp of the PV types.
inline bool clampPV(int alpha, int beta, int& answer) {
    if (beta < -MateScore) return answer = -MateScore, true;
    if (alpha > MateScore) return answer = MateScore, true;
    return false;
}

// Score of the side to move when it is mated here.
inline int matedScore(Worker& w) { return w.pos.plyIndex() - 1 - MateScore; }

// The record the children use; its `move` field reports a node's move.
inline u16& nextPlyMove(Worker& w) { return (w.pos.curPly + 1)->move; }

// ---- Table probes -----------------------------------------------------------

// How a zero-window node reads the table.
struct ProbeForm {
    bool depthBound;        // cut-offs need a bound at least as deep as the node
    bool lowerNoAllMark;    // cut nodes: no lower cut-off from an all node's bound
    bool upperNoCutMark;    // all nodes: no upper cut-off from a cut node's bound
    bool lowerPieceOrMove;  // lower cut-off needs the own piece flag or a move
    bool slotHashMoves;     // the hash move goes into the next-ply move slot
    bool slotOnLowerCut;    // a lower cut-off puts the entry's move there
    bool touchAge;          // a cut-off renews the entry's age
};
constexpr ProbeForm QuiescenceProbe{false, false, false, false, false, false, false};
constexpr ProbeForm ShallowProbe{true, false, false, false, false, true, false};
constexpr ProbeForm ShallowCheckProbe{true, false, false, false, false, false, false};
constexpr ProbeForm CutProbe{true, true, false, true, true, false, true};
constexpr ProbeForm AllProbe{true, false, true, true, true, false, true};
constexpr ProbeForm CutCheckProbe{true, true, false, false, true, false, true};
constexpr ProbeForm AllCheckProbe{true, false, true, false, true, false, true};
constexpr ProbeForm ExcludeProbe{true, false, false, true, true, false, true};
constexpr ProbeForm ExcludeCheckProbe{true, false, false, false, true, false, true};

// Reads the entries of `key` in form F; true on a cut-off, with the stored
// value in `value`. `hashMove` receives the hash move (0 = none) either way.
// The first entry whose lower or upper bound settles the node at `beta` and
// `depth` ends the probe.
template <ProbeForm F, Colour Us>
inline bool probe(Worker& w, u64 key, int beta, int depth, int& value, Move& hashMove) {
    bool lowerCut = false;
    Move cutMove = 0;
    constexpr ProbeStep answers = F.touchAge ? ProbeStep::RenewStop : ProbeStep::Stop;
    const Probe found = w.tt.probe(key, w.ply(), [&](const TableEntry& e) {
        if (e.lowerDepth && (!F.depthBound || e.lowerDepth >= depth) && e.lowerValue >= beta &&
            (!F.lowerNoAllMark || !(e.flags & AllMark)) &&
            (!F.lowerPieceOrMove || ownPieceFlag<Us>(*w.pos.curPly) || e.move)) {
            value = e.lowerValue;
            lowerCut = true;
            cutMove = e.move;
            return answers;
        }
        if (e.upperDepth && (!F.depthBound || e.upperDepth >= depth) && e.upperValue < beta &&
            (!F.upperNoCutMark || !(e.flags & CutMark))) {
            value = e.upperValue;
            return answers;
        }
        return ProbeStep::Next;
    });
    hashMove = found.move;
    if (F.slotHashMoves && hashMove) nextPlyMove(w) = u16(hashMove);
    if (F.slotOnLowerCut && lowerCut) nextPlyMove(w) = u16(cutMove);
    return found.stopped;
}

// Key under which an exclusion search of `excluded` probes and stores, so
// that its bounds never mix with those of the full position.
template <Colour Us> inline u64 exclusionKey(Worker& w, Move excluded) {
    using tables::pieceSquareKey;
    return w.pos.curPly->key ^ pieceSquareKey[pieceOf(Us, King)][moveFrom(excluded)] ^
           pieceSquareKey[pieceOf(opposite(Us), King)][moveTo(excluded)];
}

// ---- Tablebases --------------------------------------------------------------

// A node with depth enough to go (never without tables), just after a
// capture or pawn move, without castling rights and with few enough pieces
// takes the tablebase's result at once; the probe itself stays out of line.
// True with the score in `answer`.
inline bool probeTablebase(Worker& w, u64 key, int depth, int& answer) {
    if (depth < w.tbDepth) [[likely]]
        return false;
    const PlyState& p = *w.pos.curPly;
    if (p.rule50 != 0 || p.castle != 0) return false;
    if (popCount(w.pos.pieceBB[occupancyIndex(White)] | w.pos.pieceBB[occupancyIndex(Black)]) > w.tbPieces)
        return false;
    return probeTablebaseNode(w, key, depth, answer);
}

// ---- Trying a move ----------------------------------------------------------

// Starts loading the table entries the child reads (transposition bucket,
// the farthest, first; evaluation cache; pawn hash) while the evaluation
// does its other work.
// Forced inline: the compiler sees no effect in a function made only of
// prefetches and would drop the call.
[[gnu::always_inline]] inline void prefetchChildEntries(Worker& w) {
    const PlyState& p = *w.pos.curPly;
    __builtin_prefetch(w.tt.bucketAddress(p.key));
    __builtin_prefetch(&w.evalTables.cacheSlot(p.key));
    __builtin_prefetch(w.evalTables.pawns.slotAddress(p.pawnKey));
}

// The transposition buckets of the children of a 0-terminated move list,
// started as soon as the list is made. A quiescence child probes the table
// at once and its evaluation often ends early, so the load started when the
// move is made has too little time; from the list on it has the time of the
// moves tried before.
[[gnu::always_inline]] inline void prefetchChildBuckets(Worker& w, const Move* list) {
    for (; *list; ++list) __builtin_prefetch(w.tt.bucketAddress(w.pos.keyAfter(*list)));
}

// The transposition bucket of the position after a null move, started
// before a node's own probe when the node may try one: the null move's
// child probes at once, with no evaluation to hide the load behind.
[[gnu::always_inline]] inline void prefetchNullChild(Worker& w, const PlyState& p) {
    const u64 key = p.key ^ tables::sideKey ^ (p.ep ? tables::epFileKey[p.ep & 7] : 0);
    __builtin_prefetch(w.tt.bucketAddress(key));
}

// Makes m and evaluates the child with the lazy window (lo, hi) seen from
// the mover. An illegal move (own king attacked) is taken back at once and
// false returned.
template <Colour Us> inline bool makeLegal(Worker& w, Move m, int lo, int hi) {
    makeInSearch<Us>(w, m);
    prefetchChildEntries(w);
    eval::evaluate<opposite(Us)>(w.pos, w.evalTables, lo, hi, m);
    if (checkersOf<Us>(*w.pos.curPly)) {
        w.pos.unmake<Us>(m);
        return false;
    }
    return true;
}
template <Colour Us> inline bool makeLegalWide(Worker& w, Move m) {
    return makeLegal<Us>(w, m, eval::WidestLow, eval::WidestHigh);
}
// After makeLegal: the move checks the enemy king.
template <Colour Us> inline bool givesCheck(Worker& w) { return checkersOf<opposite(Us)>(*w.pos.curPly) != 0; }

// Return-move rule: with a positive bound and a reversible stretch, moving
// a piece straight back to the square it came from on the side's previous
// move (to an empty square) is scored as a draw instead of being searched.
inline bool isReturnMove(Worker& w, Move m, int bound) {
    if (bound <= 0 || w.pos.curPly->rule50 < 2) return false;
    const int from = moveFrom(m), to = moveTo(m);
    return !w.pos.pieceAt[to] && (w.pos.curPly - 1)->move == u16(from | (to << 6));
}

// Quiet for history and killers: read after the move is taken back.
inline bool isQuiet(Worker& w, Move m) { return !w.pos.pieceAt[moveTo(m)] && !isSpecial(m); }

// ---- Move lists -------------------------------------------------------------

// Marks that raise the hash move above every capture word of a list. The
// evasion mark keeps bits 16-19 of the move's own word.
constexpr Move HashMoveMark = 0xffff0000u;
constexpr Move HashEvasionMark = 0xfff00000u;

// Raises the hash move's word in a 0-terminated list so it is taken first.
inline void raiseHashMove(Move* list, Move hashMove, Move mark) {
    if (!hashMove) return;
    for (Move* p = list; *p; ++p)
        if (storedMove(*p) == hashMove) {
            *p |= mark;
            return;
        }
}

// Evasion words above CaptureWordFloor (captures, with a queen promotion or
// not) keep their order. Those at or below it (moves to empty squares and
// the under-promotions) are ordered by a 16-bit value in bits 15-30: the
// history score, or for the killers the two values above every history
// score (which never exceeds 0xff00).
constexpr Move CaptureWordFloor = 0x80000000u;
constexpr int EvasionOrderShift = 15;
constexpr Move FirstKillerWord = Move(0xffff) << EvasionOrderShift;
constexpr Move SecondKillerWord = Move(0xfffe) << EvasionOrderShift;

// Ordering of a full evasion list: the hash move removed (hashMark 0) or
// raised by hashMark; captures keep their scores; the first killer, the
// second killer, then history (masked by historyMask) order the rest.
inline void orderEvasions(Worker& w, Move* begin, Move* end, Move hashMove, Move hashMark, u32 historyMask) {
    const Move k1 = w.pos.curPly->killer1, k2 = w.pos.curPly->killer2;
    for (Move* p = begin; p != end; ++p) {
        const Move m = *p, low = storedMove(m);
        if (hashMove && low == hashMove) {
            *p = hashMark ? m | hashMark : 0;
        } else if (m <= CaptureWordFloor) {
            *p = m |
                 (low == k1   ? FirstKillerWord
                  : low == k2 ? SecondKillerWord
                              : (w.history[w.pos.pieceAt[moveFrom(m)]][moveTo(m)] & historyMask) << EvasionOrderShift);
        }
    }
    movegen::sortDescending(begin, end);
}

// The move order of the zero-window in-check nodes: the hash move alone,
// then every evasion without it. `list` needs MaxMoves + 1 words; the
// returned pointer starts the 0-terminated sequence.
template <Colour Us> inline Move* hashThenEvasions(Worker& w, Move* list, Move hashMove, u32 historyMask) {
    Move* end = movegen::generateEvasions<Us>(w.pos, list + 1, AllSquares);
    orderEvasions(w, list + 1, end, hashMove, 0, historyMask);
    list[0] = hashMove;
    return hashMove ? list : list + 1;
}

// Exchange test of evasions carrying bit 15 (interpositions, first killer):
// true when the move is to be skipped.
template <Colour Us> inline bool failsEvasionExchange(Worker& w, Move m, int beta, Move hashMove) {
    return (m & MoveFlag) && beta > -MateBound && storedMove(m) != hashMove && !movegen::see<Us>(w.pos, m);
}

// A node that skipped moves by the exchange test in check claims no mate.
inline int mateBoundAfterPruning(int best, int pruned, int beta) {
    return pruned && best < -MateBound ? beta - 1 : best;
}

// Zero-window fail-soft step: a child score v raises best; true on a
// fail-high, after storing v as a lower bound with move m.
inline bool raiseOrFailHigh(Worker& w, u64 key, Move m, int depth, int v, int beta, int& best) {
    if (v <= best) return false;
    if (v >= beta) {
        w.tt.storeLower(key, m, depth, v, w.ply());
        return true;
    }
    best = v;
    return false;
}

// A picker record for one node, starting at `stage` with the hash move;
// the caller sets targetMask or gainThreshold where its sequence reads them.
inline void startPicker(PickerState& ps, PickerStage stage, Move hashMove) {
    ps.stage = stage;
    ps.gainThreshold = 0;
    ps.badCount = 0;
    ps.hashMove = i32(hashMove);
    ps.index = 0;
    ps.targetMask = 0;
}

// ---- History and killers -------------------------------------------------

// A quiet move that failed high: its history rises towards 0xff00 and it
// becomes the first killer of the node's record.
inline void rewardQuiet(Worker& w, Move m, int depth) {
    u16& h = w.history[w.pos.pieceAt[moveFrom(m)]][moveTo(m)];
    h = u16(h + (((0xff00 - h) * depth) >> 8));
    const u16 low = u16(storedMove(m));
    if (low != w.pos.curPly->killer1) {
        w.pos.curPly->killer2 = w.pos.curPly->killer1;
        w.pos.curPly->killer1 = low;
    }
}
// A quiet move that failed low: its history decays towards 0.
inline void penalizeQuiet(Worker& w, Move m, int depth) {
    u16& h = w.history[w.pos.pieceAt[moveFrom(m)]][moveTo(m)];
    h = u16(h - ((h * depth) >> 8));
}

// ---- Children by depth ------------------------------------------------------

// Zero-window child of a deep node at depth nd, not in check: quiescence
// (when WithQuiescence and nd <= 1), shallow up to ShallowMaxDepth, else the deep type
// (all nodes below a cut node, cut nodes below the others).
template <Colour Them, bool DeepIsAll, bool WithQuiescence = true>
inline int zeroWindowChild(Worker& w, int beta, int nd) {
    if (WithQuiescence && nd <= 1) return qsearch<Them>(w, beta, 0);
    if (nd <= ShallowMaxDepth) return searchShallow<Them>(w, beta, nd);
    return DeepIsAll ? searchAll<Them>(w, beta, nd) : searchCut<Them>(w, beta, nd);
}

}  // namespace search::node
