#include "protocol/report.h"

#include <cstdio>
#include <cstring>

#include "protocol/go.h"
#include "protocol/io.h"
#include "search/root.h"
#include "search/syzygy.h"

namespace protocol {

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

Speed speedAt(i64 elapsed, u64 nodes) {
    Speed s;
    s.nodes = static_cast<long long>(nodes);
    s.millis = elapsed / 1000;
    s.nps = s.millis > 0 ? s.nodes / s.millis * 1000 : 0;
    return s;
}

// " tbhits N" when tablebases are loaded, else nothing, so that an engine
// without them prints what it always did.
const char* tbHitsText(u64 hits, char* out) {
    out[0] = 0;
    if (search::syzygy::largest() > 0) std::snprintf(out, 32, " tbhits %llu", static_cast<unsigned long long>(hits));
    return out;
}

}  // namespace

void UciReporter::start() { startClock = processorMillis(); }

void UciReporter::progress(i64 elapsed, u64 nodes, u64 tbHits) {
    Speed s = speedAt(elapsed, nodes);
    const long long cpu =
        s.millis > 0 ? static_cast<long long>(double(processorMillis() - startClock) * 1000.0 / double(s.millis)) : 0;
    char hits[32];
    io::say("info time %lld nodes %lld nps %lld%s cpuload %lld\n", s.millis, s.nodes, s.nps, tbHitsText(tbHits, hits), cpu);
}

void UciReporter::principalVariation(const search::PvReport& r) {
    Speed s = speedAt(r.elapsed, r.nodes);
    char variation[search::MaxVariation * 6 + 8];
    std::size_t len = 0;
    char text[6];
    if (r.length == 0) len = std::size_t(std::snprintf(variation, sizeof variation, "%s", moveText(0, text)));
    for (int i = 0; i < r.length; ++i)
        len += std::size_t(std::snprintf(variation + len, sizeof variation - len, i ? " %s" : "%s", moveText(r.moves[i], text)));
    char scoreBuffer[24];
    char hits[32];
    io::say("info time %lld nodes %lld nps %lld%s %s %s depth %d seldepth %d pv %s\n", s.millis, s.nodes, s.nps,
            tbHitsText(r.tbHits, hits), "score", scoreText(r.score, scoreBuffer), r.depth, r.selectiveDepth, variation);
}

void UciReporter::depthStarted(int plies) { io::say("info depth %d\n", plies); }

void UciReporter::currentMove(Move move, int number) {
    char text[6];
    io::say("info currmove %s currmovenumber %d\n", moveText(move, text), number);
}

void UciReporter::finalReport(search::Worker& main) {
    Move line[search::MaxVariation];
    const int length = search::principalVariation(main, line, search::MaxVariation);
    const int seldepth = search::selectiveDepth(main.pos);
    principalVariation(search::PvReport{search::nowMicros() - main.control.startTime, main.totalNodes(), main.rootScore,
                                        main.completedDepth / 2, seldepth, line, length, main.totalTbHits()});
    char text[6];
    io::say("bestmove %s\n", moveText(main.bestMove, text));
}

}  // namespace protocol
