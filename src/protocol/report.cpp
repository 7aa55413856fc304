#include "protocol/report.h"

#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/makemove.h"
#include "eval/evaluate.h"
#include "movegen/validity.h"
#include "protocol/go.h"
#include "protocol/io.h"
#include "search/root.h"
#include "search/tt.h"

namespace protocol {

using namespace board;

const char* moveText(Move move, char* out) {
    if (!move) {
        std::strcpy(out, "NULL");
        return out;
    }
    out[0] = char('a' + ((move >> 6) & 7));
    out[1] = char('1' + ((move >> 9) & 7));
    out[2] = char('a' + (move & 7));
    out[3] = char('1' + ((move >> 3) & 7));
    const int kind = moveKind(move);
    out[4] = kind >= 4 ? "0123nbrq"[kind] : 0;
    out[5] = 0;
    return out;
}

const char* scoreText(int score, char* out) {
    if (score > 28976) std::snprintf(out, 24, "mate %d", (30001 - score) / 2);
    else if (score < -28976) std::snprintf(out, 24, "mate %d", (-30000 - score) / 2);
    else std::snprintf(out, 24, "cp %d", score);
    return out;
}

namespace {

struct Speed {
    long long nodes;
    long long millis;
    long long nps;
};

Speed speedAt(i64 elapsed) {
    Speed s;
    s.nodes = static_cast<long long>(nodeCount());
    s.millis = elapsed / 1000;
    s.nps = s.millis > 0 ? s.nodes / s.millis * 1000 : 0;
    return s;
}

// Distance from the root to the first record above it whose key is 0.
int selectiveDepth() {
    int depth = 1;
    for (const PlyState* p = &plyStack[1]; p + 1 < plyStack + PlyStackSize && (p + 1)->key != 0; ++p) ++depth;
    return depth;
}

// The variation: the best root move, then the moves the PV table holds for
// the positions that follow, as long as they are valid and do not repeat.
void variationText(char* out, std::size_t size) {
    char text[6];
    std::size_t len = std::size_t(std::snprintf(out, size, "%s ", moveText(search::bestMove, text)));
    u64 keys[256];
    int keyCount = 0;
    keys[keyCount++] = curPly->key;
    int played = 0;
    Move playedMoves[256];
    Move m = search::bestMove;
    int moves = 1;
    while (m && played < 255) {
        makeMove(m);
        playedMoves[played++] = m;
        eval::evaluate(eval::WidestLow, eval::WidestHigh, 0);
        bool seen = false;
        for (int i = 0; i < keyCount; ++i) seen = seen || keys[i] == curPly->key;
        if (seen) break;
        keys[keyCount++] = curPly->key;
        const search::PvEntry* bucket = search::pvBucketOf(curPly->key);
        const search::PvEntry* found = nullptr;
        for (int i = 0; i < 4 && !found; ++i)
            if (bucket[i].keyLow == u32(curPly->key) && bucket[i].keyHigh == u32(curPly->key >> 32)) found = &bucket[i];
        if (!found) break;
        m = found->move;
        const bool valid = whiteToMove ? movegen::isValid<White>(m) : movegen::isValid<Black>(m);
        if (!m || !valid || moves >= 250) break;
        len += std::size_t(std::snprintf(out + len, size - len, "%s ", moveText(m, text)));
        ++moves;
    }
    if (len > 0) out[len - 1] = 0;
    while (played > 0) unmakeMove(playedMoves[--played]);
}

}  // namespace

void reportProgress(i64 elapsed) {
    lastInfoTime = elapsed;
    if (quietReports) return;
    Speed s = speedAt(elapsed);
    const long long cpu = s.millis > 0 ? static_cast<long long>(double(processorMillis() - startClock) * 1000.0 / double(s.millis)) : 0;
    io::say("info time %lld nodes %lld nps %lld cpuload %lld\n", s.millis, s.nodes, s.nps, cpu);
}

void reportPV(i64 elapsed, int score) {
    if (quietReports) return;
    Speed s = speedAt(elapsed);
    static char variation[2048];
    const int seldepth = selectiveDepth();
    variationText(variation, sizeof variation);
    char scoreBuffer[24];
    io::say("info time %lld nodes %lld nps %lld %s %s depth %d seldepth %d pv %s\n", s.millis, s.nodes, s.nps, "score",
            scoreText(score, scoreBuffer), search::completedDepth / 2, seldepth, variation);
}

void reportBestMove() {
    if (quietReports) return;
    char text[6];
    io::say("bestmove %s\n", moveText(search::bestMove, text));
}

void reportDepth(int depth) {
    if (!quietReports) io::say("info depth %d\n", depth / 2);
}

void reportCurrentMove(Move move, int number) {
    if (quietReports) return;
    char text[6];
    io::say("info currmove %s currmovenumber %d\n", moveText(move, text), number);
}

}  // namespace protocol
