// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/worker.h"

#include <cstring>

#include "board/makemove.h"
#include "eval/evaluate.h"
#include "movegen/validity.h"
#include "search/manager.h"
#include "search/root.h"
#include "search/score.h"

namespace search {

void Worker::timeCheck(int iteration) {
    publishedNodes.store(pos.nodeCount(), std::memory_order_relaxed);
    publishedTbHits.store(tbHits, std::memory_order_relaxed);
    if (manager) manager->check(iteration);
    else if (control.stop.load(std::memory_order_relaxed)) throw SearchStopped{};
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
    w.publishedResult.store(0, std::memory_order_relaxed);
    w.publishedReport.store(0, std::memory_order_relaxed);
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
    if (max > 250) max = 250;
    // The line's own positions, the root first, for the repetition test.
    u64 keys[256];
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
    w.tt.probe(key, [&](const TableEntry& e) {
        reply = e.move;
        return reply ? ProbeStep::Stop : ProbeStep::Next;
    });
    Move checked[1];
    if (reply && variationFrom(w, reply, checked, 1) == 0) reply = 0;
    pos.unmakeMove(line[0]);
    return reply;
}

}  // namespace search
