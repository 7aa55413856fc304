// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/report.h"

#include <cstdio>

#include "protocol/go.h"
#include "protocol/io.h"
#include "search/reporter.h"
#include "search/score.h"
#include "search/syzygy.h"

namespace protocol {

// Formats what the search reports as UCI info and bestmove lines and sends them through io::say().
// speedAt() and tbHitsText() supply the fields that progress() and principalVariation() share.
// start() has to run before progress(), which measures processor time from the clock value stored
// there. scoreText() and tbHitsText() write into the caller's buffer and return it, so they can
// stand directly among the arguments.
const char* scoreText(int score, char* out) {
    if (search::isMateScore(score)) std::snprintf(out, 24, "mate %d", search::mateInMoves(score));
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
    // Whole-number division comes first, so the speed is a multiple of 1000: 1234567 nodes in 1000
    // ms give 1234000. Below one millisecond it is 0, which avoids dividing by zero.
    s.nps = s.millis > 0 ? s.nodes / s.millis * 1000 : 0;
    return s;
}

// " tbhits N" when tablebases are loaded, else nothing: the count means
// nothing without tables, and front ends need not see it.
const char* tbHitsText(u64 hits, char* out) {
    out[0] = 0;
    // The longest 64-bit count has 20 digits, so the text needs 29 of the 32 bytes, its zero
    // included.
    if (search::syzygy::largest() > 0) std::snprintf(out, 32, " tbhits %llu", static_cast<unsigned long long>(hits));
    return out;
}

}  // namespace

void UciReporter::start() { startClock = processorMillis(); }

void UciReporter::progress(const search::ProgressReport& r) {
    Speed s = speedAt(r.elapsed, r.nodes);
    // Processor time per thousand of elapsed time: 4000 ms of it within 1000 ms give 4000, so
    // several busy threads push the value above 1000.
    const long long cpu =
        s.millis > 0 ? static_cast<long long>(double(processorMillis() - startClock) * 1000.0 / double(s.millis)) : 0;
    char hits[32];
    io::say("info time %lld nodes %lld nps %lld%s hashfull %d cpuload %lld\n", s.millis, s.nodes, s.nps,
            tbHitsText(r.tbHits, hits), r.hashfull, cpu);
}

void UciReporter::principalVariation(const search::PvReport& r) {
    Speed s = speedAt(r.elapsed, r.nodes);
    // Six characters a move cover a blank and a move such as e7e8q; r.length must therefore stay
    // within MaxVariation.
    char variation[search::MaxVariation * 6 + 8];
    std::size_t len = 0;
    char text[board::MoveTextSize];
    if (r.length == 0) len = std::size_t(std::snprintf(variation, sizeof variation, "%s", moveText(0, text)));
    for (int i = 0; i < r.length; ++i)
        len += std::size_t(
            std::snprintf(variation + len, sizeof variation - len, i ? " %s" : "%s", moveText(r.moves[i], text)));
    char scoreBuffer[24];
    char lineText[24] = "";
    if (r.line > 0) std::snprintf(lineText, sizeof lineText, " multipv %d", r.line);
    char hits[32];
    char wdl[40] = "";
    if (r.hasWdl) std::snprintf(wdl, sizeof wdl, " wdl %d %d %d", r.win, r.draw, r.loss);
    const char* bound = r.bound == search::Bound::Lower   ? " lowerbound"
                        : r.bound == search::Bound::Upper ? " upperbound"
                                                          : "";
    // The optional fields bring their own leading blank, so an empty one leaves no double space.
    // The bound comes straight after the score it qualifies.
    io::say("info%s time %lld nodes %lld nps %lld%s %s %s%s%s depth %d seldepth %d pv %s\n", lineText, s.millis,
            s.nodes, s.nps, tbHitsText(r.tbHits, hits), "score", scoreText(r.score, scoreBuffer), bound, wdl, r.depth,
            r.selectiveDepth, variation);
}

void UciReporter::depthStarted(int plies) { io::say("info depth %d\n", plies); }

void UciReporter::currentMove(Move move, int number) {
    char text[board::MoveTextSize];
    io::say("info currmove %s currmovenumber %d\n", moveText(move, text), number);
}

void UciReporter::bestMove(const search::BestMoveReport& r) {
    // Both texts are arguments of one call, so each needs a buffer of its own.
    char text[board::MoveTextSize], reply[board::MoveTextSize];
    if (r.ponder) io::say("bestmove %s ponder %s\n", moveText(r.move, text), moveText(r.ponder, reply));
    else io::say("bestmove %s\n", moveText(r.move, text));
}

}  // namespace protocol
