// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/root.h"

#include <cstring>

#include "board/board.h"
#include "board/makemove.h"
#include "eval/evaluate.h"
#include "movegen/checks.h"
#include "movegen/movegen.h"
#include "movegen/validity.h"
#include "search/manager.h"
#include "search/nodes.h"
#include "search/params.h"
#include "search/tt.h"

namespace search {

using namespace board;

namespace {

// Ordering value of a piece for the first sort of the root moves.
constexpr int orderValue[16] = {0, 1, 3, 0, 3, 3, 5, 9, 0, 1, 3, 0, 3, 3, 5, 9};

// Sorts the root moves by score, best first, keeping the order of equal
// scores: an insertion sort from the end of the list, so that a list that
// is nearly in order costs little.
void sortByScore(Worker& w) {
    RootMove* const list = w.rootMoves;
    const int n = w.rootMoveCount;
    for (int i = n - 1; i-- > 0;) {
        if (list[i + 1].score <= list[i].score) continue;
        const RootMove x = list[i];
        int j = i;
        for (; j + 1 < n && list[j + 1].score > x.score; ++j) list[j] = list[j + 1];
        list[j] = x;
    }
}

}  // namespace

int rankedLines(const Worker& w, const RootMove** out, int max) {
    // Deeper first, then higher; of two equal lines the best move's first,
    // so that line 1 is always the move "bestmove" names, then the others in
    // their first order.
    auto before = [&w](const RootMove* a, const RootMove* b) {
        if (a->depth != b->depth) return a->depth > b->depth;
        if (a->exactScore != b->exactScore) return a->exactScore > b->exactScore;
        if ((a->move == w.bestMove) != (b->move == w.bestMove)) return a->move == w.bestMove;
        return a->order < b->order;
    };
    int count = 0;
    for (int i = 0; i < w.rootMoveCount; ++i) {
        const RootMove* l = &w.rootMoves[i];
        if (l->depth == 0 || l->pvLength == 0) continue;
        int j = count < max ? count++ : max;
        while (j > 0 && before(l, out[j - 1])) {
            if (j < max) out[j] = out[j - 1];
            --j;
        }
        if (j < max) out[j] = l;
    }
    return count;
}

// Makes root move number `index` and evaluates the child (reporting the
// move from depth 3 on); returns the child's depth, one ply less unless the
// move gives check (`gives`).
template <Colour Us> int enterRootMove(Worker& w, Move m, int index, int depth, bool& gives) {
    constexpr Colour Them = opposite(Us);
    makeInSearch<Us>(w, m);
    eval::evaluate<Them>(w.pos, w.evalTables, eval::WidestLow, eval::WidestHigh, m);
    if (depth >= CurrentMoveMinDepth && w.manager) w.manager->reportCurrentMove(m, index + 1);
    gives = checkersOf<Them>(*w.pos.curPly) != 0;
    return depth - 2 + (gives ? 1 : 0);
}

// The zero-window test of a root move after the first: side Us (the root's
// opponent) to move, answering "score >= beta?".
template <Colour Us> int zeroWindowTest(Worker& w, int beta, int depth, bool inCheck) {
    if (inCheck)
        return depth <= node::ShallowMaxDepth ? searchShallowInCheck<Us>(w, beta, depth)
                                              : searchCutInCheck<Us>(w, beta, depth);
    return depth <= node::ShallowMaxDepth ? searchShallow<Us>(w, beta, depth) : searchCut<Us>(w, beta, depth);
}

int selectiveDepth(const Position& pos) {
    int depth = 1;
    for (const PlyState* p = &pos.plyStack[1]; p + 1 < pos.plyStack + PlyStackSize && (p + 1)->key != 0; ++p) ++depth;
    return depth;
}

int RootOrder::next() {
    unmark();
    if (taken == count) return -1;
    int i;
    if (busy && helper && taken > 0) {
        while (fresh < count && busy->busy(BusyMoves::keyOf(key, moves[fresh].move))) putOff[putOffCount++] = fresh++;
        i = fresh < count ? fresh++ : putOff[putOffTaken++];
    } else {
        i = fresh++;
    }
    if (busy && taken > 0) {
        marked = BusyMoves::keyOf(key, moves[i].move);
        busy->mark(marked);
    }
    ++taken;
    return i;
}

void RootOrder::unmark() {
    if (marked) busy->clear(marked);
    marked = 0;
}

template <Colour Us> int rootMoveLoop(Worker& w, int alpha, int beta, int depth) {
    constexpr Colour Them = opposite(Us);
    SearchManager* const manager = w.manager;
    if (beta > MateScore) beta = MateScore;
    if (alpha < -MateScore) alpha = -MateScore;
    if (manager) manager->reportDepth(depth);
    for (int i = 0; i < w.rootMoveCount; ++i) w.rootMoves[i].score = NoScore;
    const int alpha0 = alpha;
    int best = NoScore;
    RootOrder order(w.busy, !w.isMain(), w.pos.curPly->key, w.rootMoves, w.rootMoveCount);
    for (int i; (i = order.next()) >= 0;) {
        RootMove& root = w.rootMoves[i];
        const Move m = root.move;
        bool gives;
        const int newDepth = enterRootMove<Us>(w, m, i, depth, gives);
        int v;
        if (depth <= 2 || best == NoScore) {
            v = -searchPV<Them>(w, -beta, -alpha, newDepth, gives);
        } else {
            const int test = zeroWindowTest<Them>(w, -alpha, newDepth, gives);
            if (-test <= alpha) {
                v = alpha;
            } else {
                if (manager) manager->bestMoveChallenged();
                int verified = -searchPV<Them>(w, -alpha - 1, -alpha, newDepth, gives);
                if (verified <= alpha) {
                    v = alpha;
                } else {
                    verified = -searchPV<Them>(w, -beta, -alpha, newDepth, gives);
                    v = verified > alpha ? verified : alpha;
                }
            }
        }
        w.pos.unmake<Us>(m);
        root.score = v > alpha ? v : alpha0;
        if (v > best) {
            best = v;
            if (v > alpha) {
                w.bestMove = m;
                w.rootScore = v;
                w.completedDepth = depth;
                // An exact score is kept with the variation it was found
                // with; a fail-high at the window's top is only reported.
                Move line[MaxVariation];
                const int length = v < beta || manager ? principalVariation(w, line, MaxVariation) : 0;
                if (v < beta) w.publishExact(m, v, depth, line, length);
                w.publishResult();
                if (manager) {
                    manager->reportBest(v < beta ? v : beta, v < beta ? Bound::Exact : Bound::Lower, line, length);
                    manager->newBestScore(v);
                }
            }
        }
        if (v > alpha) alpha = v;
        else if (i == 0 && manager) manager->firstMoveFailedLow();
        if (v >= beta) break;
    }
    sortByScore(w);
    w.completedDepth = depth;
    w.publishResult();
    return best;
}

// One iteration of a MultiPV search: the first `wanted` root moves get the
// full window, every later one a zero-window test against the wanted-th best
// exact score so far and, when it passes, an open window above it. Exact
// scores and the main worker's variations go into the root moves' lines.
template <Colour Us> int rootMoveLoopMulti(Worker& w, int depth) {
    constexpr Colour Them = opposite(Us);
    SearchManager* const manager = w.manager;
    if (manager) manager->reportDepth(depth);
    const int moveCount = w.rootMoveCount;
    const int wanted = w.control.multiPV < moveCount ? w.control.multiPV : moveCount;
    // Exact scores of this iteration, best first: top[wanted - 1] is the bar.
    int top[movegen::MaxMoves];
    int exactCount = 0;
    const Move previousBest = w.bestMove;
    int best = NoScore;
    for (int i = 0; i < moveCount; ++i) {
        RootMove& root = w.rootMoves[i];
        const Move m = root.move;
        bool gives;
        const int newDepth = enterRootMove<Us>(w, m, i, depth, gives);
        int v;
        bool exact = false;
        if (exactCount < wanted) {
            v = -searchPV<Them>(w, -MateScore, MateScore, newDepth, gives);
            exact = true;
        } else {
            const int bar = top[wanted - 1];
            const int test = zeroWindowTest<Them>(w, -bar, newDepth, gives);
            v = bar;
            if (-test > bar) {
                const int verified = -searchPV<Them>(w, -bar - 1, -bar, newDepth, gives);
                if (verified > bar) {
                    const int full = -searchPV<Them>(w, -MateScore, -bar, newDepth, gives);
                    if (full > bar) {
                        v = full;
                        exact = true;
                    }
                }
            }
        }
        w.pos.unmake<Us>(m);
        root.score = v;
        if (!exact) continue;
        int j = exactCount < movegen::MaxMoves ? exactCount++ : exactCount - 1;
        while (j > 0 && top[j - 1] < v) {
            top[j] = top[j - 1];
            --j;
        }
        top[j] = v;
        root.exactScore = v;
        root.depth = depth;
        // Only the main worker's lines are reported; a helper's is the move alone.
        if (manager) {
            root.pvLength = variationFrom(w, m, root.pv, MaxLineMoves);
        } else {
            root.pv[0] = m;
            root.pvLength = 1;
        }
        if (v > best) {
            best = v;
            w.bestMove = m;
            w.rootScore = v;
            w.completedDepth = depth;
            w.publishExact(m, v, depth, root.pv, root.pvLength);
            if (manager) {
                if (m != previousBest) manager->bestMoveChallenged();
                manager->newBestScore(v);
            }
        }
    }
    sortByScore(w);
    w.completedDepth = depth;
    if (manager) manager->reportLines();
    return best;
}

template <Colour Us> void rootSearch(Worker& w) {
    constexpr Colour Them = opposite(Us);
    eval::evaluate<Us>(w.pos, w.evalTables, eval::WidestLow, eval::WidestHigh, 0);
    const bool inCheck = checkersOf<Us>(*w.pos.curPly) != 0;
    Move generated[movegen::MaxMoves];
    Move* end = inCheck
                    ? movegen::generateEvasions<Us>(w.pos, generated, ~Bitboard{0})
                    : movegen::generateQuiets<Us>(
                          w.pos, w.history, movegen::generateCaptures<Us>(w.pos, generated, w.pos.occupancyOf<Them>()));

    // What the table knows about the root: its hash move, and the last exact
    // entry read.
    int exactDepth = 0, exactValue = 0;
    Move exactMove = 0;
    const Move hashMove = w.tt.probe(w.pos.curPly->key, w.ply(),
                                     [&](const TableEntry& e) {
                                         if (e.exact()) {
                                             exactDepth = e.lowerDepth;
                                             exactMove = e.move;
                                             exactValue = e.upperValue;
                                         }
                                         return ProbeStep::Next;
                                     })
                              .move;

    const bool multi = w.control.multiPV > 1;
    SearchManager* const manager = w.manager;
    // The previous search's move, when the table still holds it as the best
    // with an exact score deep enough and no other move comes within
    // ConfirmMargin of it, is played at once.
    const int confirmDepth = manager && !multi ? manager->confirmationDepth() : 0;
    if (confirmDepth && exactDepth >= confirmDepth && exactMove == hashMove && hashMove &&
        movegen::isValid<Us>(w.pos, exactMove) && exactValue > -MateBound && exactValue < MateBound &&
        w.control.allows(exactMove)) {
        w.rootScore = exactValue;
        w.bestMove = exactMove;
        w.completedDepth = exactDepth;
        Move line[MaxVariation];
        const int length = variationFrom(w, exactMove, line, MaxVariation);
        w.publishExact(exactMove, exactValue, exactDepth, line, length);
        manager->confirmationTried();
        const int bar = exactValue - ConfirmMargin;
        const int v = inCheck ? searchExcludeInCheck<Us>(w, bar, confirmDepth, exactMove)
                              : searchExclude<Us>(w, bar, confirmDepth, exactMove);
        if (v < bar) return;
    }
    if (manager) manager->searchGoesOn();

    // Keep the legal moves (and, for "go searchmoves", only the ones asked for).
    Move ordered[movegen::MaxMoves];
    int kept = 0;
    for (Move* g = generated; g != end; ++g) {
        const Move m = storedMove(*g);
        makeInSearch<Us>(w, m);
        eval::evaluate<Them>(w.pos, w.evalTables, eval::WidestLow, eval::WidestHigh, 0);
        const bool legal = checkersOf<Us>(*w.pos.curPly) == 0;
        w.pos.unmake<Us>(m);
        if (legal && w.control.allows(m)) ordered[kept++] = m;
    }

    // First order: the table's move when it is quiet, the captures by victim
    // and then attacker, the rest; within each, the larger move word first.
    for (int i = 0; i < kept; ++i) {
        const Move m = ordered[i];
        const int victim = w.pos.pieceAt[moveTo(m)];
        if (victim) ordered[i] |= u32(0xff00 + 16 * orderValue[victim] - orderValue[w.pos.pieceAt[moveFrom(m)]]) << 16;
        else if (ordered[i] == hashMove) ordered[i] |= 0xffffu << 16;
    }
    movegen::sortDescendingBy(ordered, ordered + kept, [](Move word) { return word; });
    w.rootMoveCount = kept;
    for (int i = 0; i < kept; ++i) {
        RootMove& root = w.rootMoves[i];
        root.move = storedMove(ordered[i]);
        root.score = root.previousScore = NoScore;
        root.order = i;
        root.depth = root.exactScore = root.pvLength = 0;
    }

    if (kept == 0) {
        w.rootScore = inCheck ? -MateScore : 0;
        w.bestMove = 0;
        w.completedDepth = 0;
        return;
    }

    // Every worker runs the same iterations: the helpers part ways from the
    // main worker over the root moves and in the deep nodes, by the moves
    // being searched (RootOrder, Deferral), not by depth.
    for (int depth = 2; depth <= MaxSearchDepth; depth += 2) {
        for (int i = 0; i < kept; ++i) w.rootMoves[i].previousScore = w.rootMoves[i].score;
        if (manager) manager->iterationStarted();
        if (multi) {
            rootMoveLoopMulti<Us>(w, depth);
        } else if (depth < AspirationMinDepth || w.rootScore < -MateBound || w.rootScore > MateBound) {
            rootMoveLoop<Us>(w, -MateScore, MateScore, depth);
        } else {
            int alpha = w.rootScore - AspirationWindow, beta = w.rootScore + AspirationWindow, delta = AspirationWindow;
            if (alpha < -MateBound) alpha = -MateScore;
            if (beta > MateBound) beta = MateScore;
            for (;;) {
                const int v = rootMoveLoop<Us>(w, alpha, beta, depth);
                if (v <= alpha) {
                    alpha -= delta;
                    w.rootScore = alpha;
                } else if (v >= beta) {
                    beta += delta;
                    w.rootScore = beta;
                } else {
                    break;
                }
                w.publishResult();
                delta += delta / 2;
            }
        }
        if (manager) manager->iterationDone(depth);
        w.timeCheck(depth / 2);
    }
}

void prepareRoot(Worker& w, const Position& game, bool untimed) {
    Position& pos = w.pos;
    pos = game;
    pos.whiteNodes = pos.blackNodes = pos.nullNodes = 0;
    w.publishedNodes.store(0, std::memory_order_relaxed);
    w.tbHits = 0;
    w.tbVerdict = RootVerdict::None;
    w.tbVerdictDtz = 0;
    w.publishedTbHits.store(0, std::memory_order_relaxed);
    // Records 0..current hold the game; their keys go into the repetition list.
    const int current = pos.plyIndex();
    pos.repTop = -1;
    for (int i = 0; i <= current; ++i) pos.repKeys[++pos.repTop] = pos.plyStack[i].key;
    w.gameKeyCount = 0;
    for (int i = 0; i < current; ++i) w.gameKeys[w.gameKeyCount++] = pos.plyStack[i].key;
    if (untimed) {
        // Without a clock a game position only counts once it has occurred
        // twice with the same side to move.
        for (int i = 0; i < current; ++i) {
            bool again = false;
            for (int j = i + 2; j < current && !again; j += 2) again = pos.plyStack[j].key == pos.repKeys[i];
            if (!again) pos.repKeys[i] = 0;
        }
        for (int i = 1; i <= current; ++i) pos.plyStack[i].move = 0;
    }
    pos.plyStack[1] = *pos.curPly;
    std::memset(static_cast<void*>(&pos.plyStack[0]), 0, sizeof(PlyState));
    std::memset(static_cast<void*>(&pos.plyStack[2]), 0, sizeof(PlyState) * (board::PlyStackSize - 2));
    pos.curPly = &pos.plyStack[1];
    w.rootScore = 0;
    w.completedDepth = 0;
    w.bestMove = 0;
    w.publishedResult.clear();
    w.clearExact();
    w.rootMoveCount = 0;
    w.playedLine = nullptr;
}

void rootSearch(Worker& w) {
    if (w.pos.whiteToMove) rootSearch<White>(w);
    else rootSearch<Black>(w);
}

int variationFrom(Worker& w, Move first, Move* out, int max) {
    Position& pos = w.pos;
    if (!first || max < 1) return 0;
    if (max > MaxVariation) max = MaxVariation;
    // The line's own positions, the root first, for the repetition test.
    u64 keys[MaxVariation + 1];
    int keyCount = 0;
    keys[keyCount++] = pos.curPly->key;
    int length = 0;
    Move m = first;
    while (m && length < max) {
        // Only a legal move is printed: valid here, and not leaving the
        // mover's king in check.
        const bool whiteMoves = pos.whiteToMove != 0;
        const bool valid = whiteMoves ? movegen::isValid<White>(pos, m) : movegen::isValid<Black>(pos, m);
        if (!valid) break;
        pos.makeMove(m);
        out[length++] = m;
        eval::evaluate(pos, w.evalTables, eval::WidestLow, eval::WidestHigh, 0);
        if ((whiteMoves ? board::checkersOf<White>(*pos.curPly) : board::checkersOf<Black>(*pos.curPly)) != 0) {
            pos.unmakeMove(out[--length]);
            break;
        }
        // The line ends at a draw: the fifty-move rule (a mate on the
        // hundredth half move would also end it, having no moves), or the
        // third occurrence of a position, counting the game's positions.
        const u64 key = pos.curPly->key;
        if (pos.curPly->rule50 >= 100) break;
        int seen = 0;
        for (int i = 0; i < keyCount; ++i) seen += keys[i] == key;
        for (int i = 0; i < w.gameKeyCount; ++i) seen += w.gameKeys[i] == key;
        if (seen >= 2) break;
        // Back at a position of the line (a perpetual check, a shuffle): the
        // line goes on as it went from there, which the PV table may not
        // hold (it has no entry for the root).
        int earlier = -1;
        for (int i = 0; i < keyCount; ++i)
            if (keys[i] == key) earlier = i;
        keys[keyCount++] = key;
        if (earlier >= 0) {
            m = out[earlier];
            continue;
        }
        m = w.tt.pvMove(key);
    }
    for (int i = length; i > 0; --i) pos.unmakeMove(out[i - 1]);
    return length;
}

int principalVariation(Worker& w, Move* out, int max) { return variationFrom(w, w.bestMove, out, max); }

Move ponderMove(Worker& w, const Move* line, int length) {
    if (length >= 2) return line[1];
    if (length < 1) return 0;
    // No second move in the variation: the hash move after the best move,
    // when it is legal there.
    Position& pos = w.pos;
    pos.makeMove(line[0]);
    eval::evaluate(pos, w.evalTables, eval::WidestLow, eval::WidestHigh, 0);
    const u64 key = pos.curPly->key;
    Move reply = 0;
    w.tt.probe(key, w.ply(), [&](const TableEntry& e) {
        reply = e.move;
        return reply ? ProbeStep::Stop : ProbeStep::Next;
    });
    Move checked[1];
    if (reply && variationFrom(w, reply, checked, 1) == 0) reply = 0;
    pos.unmakeMove(line[0]);
    return reply;
}

template void rootSearch<White>(Worker&);
template void rootSearch<Black>(Worker&);
template int rootMoveLoop<White>(Worker&, int, int, int);
template int rootMoveLoop<Black>(Worker&, int, int, int);

}  // namespace search
