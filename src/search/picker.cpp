// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/picker.h"

#include "board/board.h"
#include "movegen/see.h"
#include "movegen/validity.h"

namespace search {

using namespace board;

namespace {

// The largest remaining entry of `moves` from `index` on, or 0: one selection
// pass that leaves the smaller entries behind.
inline Move takeLargest(PickerState& ps) {
    Move* m = ps.moves + ps.index;
    Move best = *m;
    // The terminating 0 is not stepped over, so further calls on a used-up list keep returning 0.
    if (!best) return 0;
    ++ps.index;
    // The displaced entry goes into the slot of the larger one, so nothing is lost: from 5, 9, 7
    // the pass returns 9 and leaves 5, 7 behind the advanced index.
    for (++m; *m; ++m)
        if (*m > best) {
            const Move t = *m;
            *m = best;
            best = t;
        }
    return best;
}

inline Move nextListed(Move* list, i32& index) {
    const Move m = list[index];
    if (m) ++index;
    return m;
}

template <Colour Us> inline bool validHashMove(Worker& w, const PickerState& ps) {
    return ps.hashMove && movegen::isValid<Us>(w.pos, Move(ps.hashMove));
}

// The target square must be empty because captures of enemy pieces come from the capture stages,
// and the hash move has already been handed out.
template <Colour Us> inline bool validKiller(Worker& w, const PickerState& ps, Move killer) {
    return killer && killer != Move(ps.hashMove) && !w.pos.pieceAt[moveTo(killer)] &&
           movegen::isValid<Us>(w.pos, killer);
}

// Moves on to the next stage, which reads its list from the start.
inline void listReady(PickerState& ps) {
    // Relies on the numbering of PickerStage: a list's reading stage must directly follow the
    // stage that generates it.
    ++ps.stage;
    ps.index = 0;
}

// The first two stages of every sequence that starts at `first`: the hash
// move, then the captures of `targets` into `moves`. Returns the hash move
// when it is to be tried now, otherwise 0 with the capture list ready.
template <Colour Us> inline Move openSequence(Worker& w, PickerState& ps, int first, Bitboard targets) {
    // The stage moves on before the return, so the call after a hash move enters at first + 1 and
    // goes straight to generating. Without a valid hash move both steps run in one call; either
    // way the stage ends at first + 2, for example 0, 1, 2 for the full sequence.
    if (ps.stage == first) {
        ++ps.stage;
        if (validHashMove<Us>(w, ps)) return Move(ps.hashMove);
    }
    movegen::generateCaptures<Us>(w.pos, ps.moves, targets);
    listReady(ps);
    return 0;
}

// Next capture by selection, the hash move skipped.
inline Move nextCapture(PickerState& ps) {
    Move m;
    do m = takeLargest(ps);
    while (m && storedMove(m) == Move(ps.hashMove));
    return m;
}

}  // namespace

// Resumes at the stored stage and falls through used-up stages until one yields a move. The stage
// is updated before a move is returned whenever the next call must enter elsewhere.
template <Colour Us> Move nextStagedMove(Worker& w, PickerState& ps) {
    constexpr Colour Them = opposite(Us);
    const PlyState& p = *w.pos.curPly;
    switch (ps.stage) {
        case PickFullSequence:
        case PickFullSequence + 1:
            if (const Move hash = openSequence<Us>(w, ps, PickFullSequence, w.pos.occupancyOf<Them>())) return hash;
            [[fallthrough]];
        case PickGoodCaptures:
            while (const Move m = nextCapture(ps)) {
                if ((m & movegen::ExchangeClass) || movegen::see<Us>(w.pos, m)) return m;
                // Kept in selection order with its ordering bits, to be handed out after the quiet
                // moves.
                ps.badCaptures[ps.badCount++] = m;
            }
            // Must precede the return, or the next call would find the captures used up and hand
            // out the first killer again.
            ++ps.stage;
            if (validKiller<Us>(w, ps, p.killer1)) return p.killer1;
            [[fallthrough]];
        case PickSecondKiller:
            ++ps.stage;
            if (validKiller<Us>(w, ps, p.killer2)) return p.killer2;
            [[fallthrough]];
        case PickQuietList: {
            listReady(ps);
            Move* end = movegen::generateQuiets<Us>(w.pos, w.history, ps.moves);
            if (end != ps.moves) {
                const Move hash = Move(ps.hashMove), k1 = p.killer1, k2 = p.killer2;
                Move* kept = ps.moves;
                // Compacts in place, which works because kept never overtakes m. Entries are
                // compared by their stored part, since the ordering bits would hide a match.
                for (const Move* m = ps.moves; m != end; ++m) {
                    const Move low = storedMove(*m);
                    if (low != hash && low != k1 && low != k2) *kept++ = *m;
                }
                *kept = 0;
                // Sorting once lets nextMove read the quiet moves straight from the list.
                movegen::sortDescending(ps.moves, kept);
            }
            [[fallthrough]];
        }
        case PickQuiets:
            if (const Move m = nextListed(ps.moves, ps.index)) return m;
            // The list of deferred captures is complete only now; the 0 ends it for nextListed,
            // and the index restarts for it.
            ps.badCaptures[ps.badCount] = 0;
            listReady(ps);
            [[fallthrough]];
        case PickBadCaptures: return nextListed(ps.badCaptures, ps.index);

        case PickTacticalSequence:
        case PickTacticalSequence + 1:
            if (const Move hash = openSequence<Us>(w, ps, PickTacticalSequence, ps.targetMask)) return hash;
            [[fallthrough]];
        case PickTargetCaptures:
            // No exchange test here, so losing captures come out in their selection order too. The
            // checks may overwrite the list once it is used up.
            if (const Move m = nextCapture(ps)) return m;
            movegen::generateChecks<Us>(w.pos, ps.moves, ps.targetMask);
            listReady(ps);
            [[fallthrough]];
        case PickChecks:
        // The caller's list must end with 0; the stage stays here, so the end is reported on every
        // later call.
        case PickGivenList: return nextListed(ps.moves, ps.index);

        case PickGainSequence:
        case PickGainSequence + 1:
            if (const Move hash = openSequence<Us>(w, ps, PickGainSequence, w.pos.occupancyOf<Them>())) return hash;
            [[fallthrough]];
        case PickAllCaptures:
            if (const Move m = nextCapture(ps)) return m;
            movegen::generateChecks<Us>(w.pos, ps.moves, w.pos.occupancyOf<Them>());
            listReady(ps);
            [[fallthrough]];
        case PickQuietChecks:
            if (const Move m = nextListed(ps.moves, ps.index)) return m;
            movegen::generateGainMoves<Us>(w.pos, w.evalTables.gains, ps.moves, ps.gainThreshold);
            listReady(ps);
            [[fallthrough]];
        case PickGainMoves: return nextListed(ps.moves, ps.index);
        default: return 0;
    }
}

// The template body is visible only in this file, so nextMove in other files links to these two
// instances.
template Move nextStagedMove<White>(Worker&, PickerState&);
template Move nextStagedMove<Black>(Worker&, PickerState&);

}  // namespace search
