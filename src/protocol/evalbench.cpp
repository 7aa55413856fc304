// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/evalbench.h"

#include <chrono>
#include <memory>
#include <string>

#include "board/board.h"
#include "eval/evaluate.h"
#include "protocol/io.h"
#include "protocol/position.h"
#include "protocol/session.h"

namespace protocol {

namespace {

// Openings, middlegames, endgames with pieces, and pawn endings.
constexpr const char* benchFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R b KQkq - 2 5",
    "rnbqk2r/ppp1ppbp/3p1np1/8/2PPP3/2N5/PP3PPP/R1BQKBNR w KQkq - 1 5",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 1 5",
    "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 2",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
    "r2q1rk1/pp1nbppp/2p1pn2/3p4/2PP1B2/2N1PN2/PPQ2PPP/R3KB1R w KQ - 0 9",
    "r1bq1rk1/ppp1npbp/3p1np1/3Pp3/2P1P3/2N2N2/PP2BPPP/R1BQ1RK1 w - - 1 9",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 w - - 2 12",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r2qr1k1/1b1nbppp/p2ppn2/1p6/3NPP2/1BN1B3/PPPQ2PP/2KR3R w - - 4 13",
    "2kr3r/ppp2ppp/2n1b3/2bqp3/8/2PP1NP1/PP3PBP/RNBQ1RK1 w - - 0 11",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPPQ2PP/2KR3R w - - 2 14",
    "3r1rk1/p4ppp/1qp1b3/2b1N3/4P3/2P1B3/PP2QPPP/R4RK1 b - - 3 17",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/5pk1/6p1/7p/2R4P/6P1/r4PK1/8 w - - 3 40",
    "8/8/4kpp1/3p1b2/p6P/2B5/6P1/6K1 b - - 2 47",
    "6k1/6p1/8/6KQ/1r6/q2b4/8/8 w - - 0 32",
    "5rk1/5ppp/8/3N4/8/8/5PPP/2B3K1 w - - 0 1",
    "8/8/1p1k4/5ppp/PPK1n3/6P1/7P/8 w - - 0 40",
    "8/3k4/8/8/8/2BN4/8/4K3 w - - 0 1",
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
    "8/8/8/8/5k2/8/4KP2/8 b - - 0 1",
    "8/p4pk1/1p4p1/8/8/1P4P1/P4PK1/8 w - - 0 30",
    "8/8/3k4/3p4/3P4/3K4/8/8 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1",
    "8/8/p1k5/1p6/1P1K4/P7/8/8 b - - 0 50",
    "r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4",
    "4r1k1/pp3ppp/8/3q4/3P4/8/PP3PPP/2R1Q1K1 b - - 0 25",
};
// Taken from the array, so a position added or removed needs no other change. With 34 positions,
// one pass makes 34 * 256 = 8704 evaluations.
constexpr int benchCount = int(sizeof benchFens / sizeof benchFens[0]);
constexpr int callsPerPosition = 256;

}  // namespace

// Runs whole passes over the positions, timing them with a steady clock that changes of the system
// time cannot disturb. The evaluations use the session's own tables, those of the main worker,
// while the board is a separate one.
void runEvalBench(Session& session) {
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    u64 calls = 0;
    // Sums every score returned. It grows with the number of passes, so checksums of two runs
    // compare only when their evaluation counts agree.
    i64 checksum = 0;
    double seconds = 0;
    // Its positions are set up in a position of its own.
    auto own = std::make_unique<Position>();
    // The time is looked at only after a full pass, so every position has the same weight in the
    // rate and a run may last somewhat over a second. At least one pass is made, and the loop ends
    // with `seconds` at 1.0 or more, which the division below relies on.
    do {
        for (int i = 0; i < benchCount; ++i) {
            eval::EvalTables& tables = session.setupTables();
            setUpPosition(*own, tables, (std::string("fen ") + benchFens[i]).c_str());
            Position& pos = *own;
            PlyState& p = *pos.curPly;
            // Looked up after set-up, when the key is that of the new position. No move is made in
            // the inner loop, so the same slot serves all 256 calls.
            eval::CacheEntry& slot = tables.cacheSlot(p.key);
            for (int n = 0; n < callsPerPosition; ++n) {
                // Emptied before each call; otherwise the calls after the first could be answered
                // from the entry just stored, and the rate would measure cache lookups.
                slot = eval::CacheEntry{};
                eval::evaluate(pos, tables, eval::WidestLow, eval::WidestHigh, 0);
                checksum += p.eval;
            }
            calls += callsPerPosition;
        }
        // The clock also covers setting up each position, a cost spread over its 256 evaluations.
        seconds = std::chrono::duration<double>(clock::now() - start).count();
    } while (seconds < 1.0);
    io::say(
        "info string evalbench %d positions, %llu evaluations in %.3f s, %.0f evaluations per second (checksum %lld)\n",
        benchCount, static_cast<unsigned long long>(calls), seconds, double(calls) / seconds,
        static_cast<long long>(checksum));
    // The loop worked on its own board, so the session's game still holds the earlier position
    // until this replaces it.
    session.setPosition("startpos");
}

}  // namespace protocol
