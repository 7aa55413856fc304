// SPDX-License-Identifier: GPL-3.0-or-later
// The staged move picker: hands a node its moves one at a time, generating
// each class only when the previous one is used up.
// There are four sequences (see PickerStage).
#pragma once

#include "board/types.h"
#include "movegen/checks.h"
#include "movegen/movegen.h"
#include "search/busy.h"
#include "search/worker.h"

namespace search {

// Room for the longest list of any stage: a quiet-move or gain-move list
// (movegen::MaxMoves bounds every generated list) and the checking-move list,
// whose permitted repeats still keep it below movegen::MaxCheckMoves.
constexpr int PickerMoves = movegen::MaxMoves;
static_assert(movegen::MaxCheckMoves <= PickerMoves);
// Deferred captures come from one capture list. With at most 15 pieces
// besides the king, no piece has more than 8 entries in it (a knight, king or
// queen takes at most one piece per direction; a pawn on the seventh has a
// queen and a knight promotion on each of its three squares), the king 8 and
// en passant 2: 15 x 8 + 8 + 2 = 130 captures, then the terminator.
constexpr int PickerDeferred = 131;

// The picker's stages. A sequence starts at one of the four starting stages;
// the others are the positions inside it, in delivery order.
enum PickerStage : i32 {
    // hash move, good captures, killers, quiet moves, bad captures
    PickFullSequence = 0,
    PickGoodCaptures = 2,
    PickSecondKiller = 3,
    PickQuietList = 4,
    PickQuiets = 5,
    PickBadCaptures = 6,
    // hash move, captures of targetMask, checking moves
    PickTacticalSequence = 7,
    PickTargetCaptures = 9,
    PickChecks = 10,
    // the list the caller put into `moves`, unchanged
    PickGivenList = 11,
    // hash move, all captures, quiet checks, gain moves
    PickGainSequence = 12,
    PickAllCaptures = 14,
    PickQuietChecks = 15,
    PickGainMoves = 16
};

struct PickerState {
    i32 stage;          // a starting PickerStage before the first call
    i32 gainThreshold;  // for PickGainSequence
    i32 badCount;       // entries in badCaptures; 0 before the first call
    i32 hashMove;       // 15-bit hash move, 0 = none
    i32 index;          // next entry of moves (or badCaptures); 0 before the first call
    u64 targetMask;     // capture targets for PickTacticalSequence
    Move moves[PickerMoves];
    Move badCaptures[PickerDeferred];
};

// The stages that hand out a finished list of `moves` one entry after the
// other, most of the picker's calls.
constexpr u32 ListedStages =
    (1u << PickQuiets) | (1u << PickChecks) | (1u << PickGivenList) | (1u << PickQuietChecks) | (1u << PickGainMoves);

// The picker's stage work (picker.cpp): generating, selecting, testing and
// moving on to the next stage.
template <Colour Us> Move nextStagedMove(Worker& w, PickerState& ps);

// The next move (with its ordering bits), or 0 when the sequence is done.
// Side Us is to move and not in check; moves may still be illegal. The next
// entry of a finished list is taken here, without a call.
template <Colour Us> inline Move nextMove(Worker& w, PickerState& ps) {
    if ((ListedStages >> (ps.stage & 31)) & 1) {
        const Move m = ps.moves[ps.index];
        if (m) {
            ++ps.index;
            return m;
        }
    }
    return nextStagedMove<Us>(w, ps);
}

// A node's moves with several threads (the deep zero-window nodes and the
// PV nodes from DeferMinDepth on): the first move is searched at once,
// every later one that another thread is searching is put off until the
// picker has no other (up to DeferredLimit of them), and the move being
// searched is marked for the others until the next one is asked for or the
// node ends.
constexpr int DeferredLimit = 32;
struct Deferral {
    // The lists are left unset: only their first `count` entries are read.
    Deferral(BusyMoves* busyMoves, u64 nodeKey) : table(busyMoves), key(nodeKey) {}
    BusyMoves* const table;
    const u64 key;
    u64 marked = 0;
    int handedOut = 0;
    int count = 0, next = -1;  // next < 0: the picker still has moves
    Move moves[DeferredLimit];
    i32 stages[DeferredLimit];
    ~Deferral() {
        if (marked) table->clear(marked);
    }
};
template <Colour Us> inline Move nextDeferring(Worker& w, PickerState& ps, Deferral& d) {
    if (d.marked) {
        d.table->clear(d.marked);
        d.marked = 0;
    }
    Move m = 0;
    if (d.next < 0) {
        while ((m = nextMove<Us>(w, ps)) && d.handedOut > 0 && d.count < DeferredLimit &&
               d.table->busy(BusyMoves::keyOf(d.key, m))) {
            d.moves[d.count] = m;
            d.stages[d.count++] = ps.stage;
        }
        if (!m) d.next = 0;
    }
    if (d.next >= 0) {
        if (d.next == d.count) return 0;
        // The loop reads the stage a move came from.
        ps.stage = d.stages[d.next];
        m = d.moves[d.next++];
    }
    if (d.handedOut++ > 0) {
        d.marked = BusyMoves::keyOf(d.key, m);
        d.table->mark(d.marked);
    }
    return m;
}

}  // namespace search
