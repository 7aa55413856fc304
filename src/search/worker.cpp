#include "search/worker.h"

#include <cstring>

#include "board/makemove.h"
#include "eval/evaluate.h"
#include "movegen/validity.h"
#include "search/root.h"

namespace search {

void Worker::timeCheck(int iteration) {
    publishedNodes.store(pos.nodeCount(), std::memory_order_relaxed);
    publishedTbHits.store(tbHits, std::memory_order_relaxed);
    SearchControl& c = control;
    if (!isMain()) {
        if (c.stop.load(std::memory_order_relaxed)) throw SearchStopped{};
        return;
    }
    const Limits& limits = c.limits;
    const i64 now = nowMicros();
    const i64 elapsed = now - c.startTime;
    if (iteration == limits.depth) throw SearchStopped{};
    if (elapsed - c.lastInfoTime > 1000000) {
        c.lastInfoTime = elapsed;
        c.reporter->progress(elapsed, totalNodes(), totalTbHits());
    }
    if (limits.nodes && i64(totalNodes()) >= limits.nodes) throw SearchStopped{};
    if (limits.mate && iteration > 0 && rootScore >= 30001 - 2 * limits.mate) throw SearchStopped{};
    if (!c.pondering.load(std::memory_order_relaxed)) {
        const i64 used = now - c.limitStart.load(std::memory_order_relaxed);
        // The hard limit protects the clock at every check.
        if (used > limits.hard) throw SearchStopped{};
        if (iteration >= 8) {
            if (!scoreDropping && used >= limits.normal) throw SearchStopped{};
            if (easyMove && used >= limits.easy) throw SearchStopped{};
            if (!bestChallenged && used >= limits.soft && !scoreDropping) throw SearchStopped{};
        }
    }
    if (c.stop.load(std::memory_order_relaxed)) throw SearchStopped{};
}

u64 Worker::totalNodes() const {
    u64 total = pos.nodeCount();
    for (int i = 0; i < workerCount; ++i)
        if (allWorkers[i] != this) total += allWorkers[i]->publishedNodes.load(std::memory_order_relaxed);
    return total;
}

u64 Worker::totalTbHits() const {
    u64 total = tbHits;
    for (int i = 0; i < workerCount; ++i)
        if (allWorkers[i] != this) total += allWorkers[i]->publishedTbHits.load(std::memory_order_relaxed);
    return total;
}

void prepareRoot(Worker& w, const Position& game, bool untimed) {
    Position& pos = w.pos;
    pos = game;
    pos.whiteNodes = pos.blackNodes = pos.nullNodes = 0;
    w.publishedNodes.store(0, std::memory_order_relaxed);
    w.tbHits = 0;
    w.publishedTbHits.store(0, std::memory_order_relaxed);
    // Records 0..current hold the game; their keys go into the repetition list.
    const int current = pos.plyIndex();
    pos.repTop = -1;
    for (int i = 0; i <= current; ++i) pos.repKeys[++pos.repTop] = pos.plyStack[i].key;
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
    w.lastIterScore = -30000;
    w.easyMove = 0;
}

void rootSearch(Worker& w) {
    if (w.pos.whiteToMove) rootSearch<White>(w);
    else rootSearch<Black>(w);
}

int principalVariation(Worker& w, Move* out, int max) {
    Position& pos = w.pos;
    if (!w.bestMove || max < 1) return 0;
    int length = 0;
    out[length++] = w.bestMove;
    u64 keys[256];
    int keyCount = 0;
    keys[keyCount++] = pos.curPly->key;
    int played = 0;
    Move playedMoves[256];
    Move m = w.bestMove;
    while (m && played < 255) {
        pos.makeMove(m);
        playedMoves[played++] = m;
        eval::evaluate(pos, w.evalTables, eval::WidestLow, eval::WidestHigh, 0);
        bool seen = false;
        for (int i = 0; i < keyCount; ++i) seen = seen || keys[i] == pos.curPly->key;
        if (seen) break;
        keys[keyCount++] = pos.curPly->key;
        const PvEntry* bucket = w.tt.pvBucketOf(pos.curPly->key);
        const PvEntry* found = nullptr;
        for (int i = 0; i < 4 && !found; ++i)
            if (bucket[i].keyLow == u32(pos.curPly->key) && bucket[i].keyHigh == u32(pos.curPly->key >> 32))
                found = &bucket[i];
        if (!found) break;
        m = found->move;
        const bool valid = pos.whiteToMove ? movegen::isValid<White>(pos, m) : movegen::isValid<Black>(pos, m);
        if (!m || !valid || length >= 250 || length >= max) break;
        out[length++] = m;
    }
    while (played > 0) pos.unmakeMove(playedMoves[--played]);
    return length;
}

}  // namespace search
