// The staged move picker: hands a node its moves one at a time, generating
// each class only when the previous one is used up.
//   stage 0:  hash move, good captures, killers, quiet moves, bad captures;
//   stage 7:  hash move, captures of targetMask, checking moves;
//   stage 11: the list the caller put into `moves`, unchanged;
//   stage 12: hash move, all captures, quiet checks, gain moves.
#pragma once

#include "board/types.h"
#include "movegen/checks.h"
#include "movegen/movegen.h"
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

struct PickerState {
    i32 stage;          // 0, 7, 11 or 12 before the first call
    i32 gainThreshold;  // for the sequence from stage 12
    i32 badCount;       // entries in badCaptures; 0 before the first call
    i32 hashMove;       // 15-bit hash move, 0 = none
    i32 index;          // next entry of moves (or badCaptures); 0 before the first call
    i32 unused;
    u64 targetMask;     // capture targets for the sequence from stage 7
    Move moves[PickerMoves];
    Move badCaptures[PickerDeferred];
};

// The next move (with its ordering bits), or 0 when the sequence is done.
// Side Us is to move and not in check; moves may still be illegal.
template <Colour Us> Move nextMove(Worker& w, PickerState& ps);


}  // namespace search
