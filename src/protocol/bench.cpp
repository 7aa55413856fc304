// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/bench.h"

#include <cstdio>
#include <memory>
#include <string>

#include "board/board.h"
#include "protocol/go.h"
#include "protocol/io.h"
#include "protocol/position.h"
#include "protocol/report.h"
#include "protocol/session.h"
#include "protocol/uci.h"
#include "search/root.h"
#include "search/tt.h"

namespace protocol {

namespace {

// Openings, middlegames, endgames, positions in check and near promotion.
const char* const benchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkb1r/pp1p1ppp/4pn2/2p5/2PP4/5N2/PP2PPPP/RNBQKB1R w KQkq - 0 4",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqk2r/ppp1bppp/4pn2/3p4/2PP4/2N2N2/PP2PPPP/R1BQKB1R w KQkq - 4 5",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P3/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - - 2 10",
    "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 9 13",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPPQ2PP/2KR3R w - - 0 13",
    "rnb1kb1r/pp3ppp/4pn2/q1pp4/3P4/2P1PN2/PP1N1PPP/R1BQKB1R w KQkq - 1 6",
    "r1bqr1k1/ppp2pbp/2np1np1/4p3/2PPP3/2N1BN1P/PP2BPP1/R2QK2R w KQ - 1 9",
    "3r1rk1/p4ppp/1qp1bn2/4p3/4P3/1BN2Q1P/PPP2PP1/3RR1K1 b - - 4 18",
    "r1bq1rk1/pp3ppp/2nbpn2/3p4/2PP4/2NBPN2/PP3PPP/R1BQ1RK1 b - - 0 8",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "r1b1k2r/ppq2ppp/2n1pn2/2bp4/2P5/P1N1PN2/1PQ1BPPP/R1B1K2R b KQkq - 2 8",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "8/8/1p1k4/p1p2p2/P1P2P2/1P1K4/8/8 w - - 0 1",
    "8/5pk1/6p1/7p/7P/6P1/5PK1/8 w - - 0 1",
    "8/8/8/4k3/8/2K5/3P4/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/r4PPP/1R4K1 w - - 0 1",
    "8/p4pk1/1p4p1/3R4/8/1P4P1/P4PK1/2r5 b - - 3 35",
    "6k1/1p3pp1/p6p/3B4/2P5/1P3bPP/P4P2/6K1 w - - 0 30",
    "2r3k1/5pp1/p3p2p/1p1qP3/3P4/P4Q1P/1P3PP1/2R3K1 w - - 0 28",
    "8/6pk/8/3Q4/8/6P1/5PKP/1q6 b - - 0 40",
    "8/3k4/8/8/3PK3/8/8/8 w - - 0 1",
    "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1",
    "r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    "4k3/4r3/8/8/8/8/3q4/4K3 w - - 0 1",
    "8/1P4k1/8/8/8/8/6K1/8 w - - 0 1",
    "8/8/8/8/8/5k2/1p6/5K2 b - - 0 1",
    "2k5/4P3/2K5/8/8/8/8/8 w - - 0 1",
    "r5k1/1P3ppp/8/8/8/8/5PPP/6K1 w - - 0 1",
};

}  // namespace

void runBench(Session& session, int depth) {
    if (depth <= 0) depth = DefaultBenchDepth;
    // The same search whatever the session's options: one line at full
    // strength, no clock, a table of its own size (the tablebase options are
    // the session's). The session's settings stay as they are.
    search::Settings settings = session.settings();
    settings.hashMegabytes = 16;
    settings.multiPV = 1;
    settings.limitStrength = false;
    settings.showWdl = false;
    settings.moveOverheadMs = 0;
    session.applyHashSize(settings.hashMegabytes);
    // Its own position, always standard chess, so that the count does not
    // depend on UCI_Chess960; it outlives every search of the bench.
    auto pos = std::make_unique<Position>();
    search::ThreadPool& pool = session.pool();
    search::SilentReporter silent;
    u64 total = 0;
    const i64 start = search::coarseMicros();
    int index = 0;
    char go[32];
    std::snprintf(go, sizeof go, "go depth %d", depth);
    for (const char* fen : benchPositions) {
        if (session.taskStop().load()) break;
        // Every position as in a new game.
        pool.wait();
        pool.newGame();
        setUpPosition(*pos, session.setupTables(), ("fen " + std::string(fen)).c_str());
        search::GoRequest request;
        int perft = 0;
        parseGo(*pos, go, request, perft);
        // One thread, so that the count is the same on every run.
        pool.start(*pos, request, settings, silent, 1);
        // A "stop" that came while the search started ends it here.
        if (session.taskStop().load()) pool.stop();
        pool.wait();
        if (session.taskStop().load()) break;
        const u64 nodes = pool.searchedNodes();
        total += nodes;
        char text[board::MoveTextSize];
        io::say("position %2d: bestmove %-5s nodes %10llu  %s\n", ++index, moveText(pool.playedMove(), text),
                static_cast<unsigned long long>(nodes), fen);
    }
    const i64 millis = (search::coarseMicros() - start) / 1000;
    session.applyHashSize();
    // The bench has used the tables: the session's game starts afresh.
    session.newGame();
    // A stopped bench has no total.
    if (session.taskStop().load()) return;
    session.taskEnding();
    io::say("%llu nodes %llu nps\n", static_cast<unsigned long long>(total),
            static_cast<unsigned long long>(millis > 0 ? total * 1000 / u64(millis) : 0));
}

}  // namespace protocol
