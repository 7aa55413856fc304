// SPDX-License-Identifier: GPL-3.0-or-later
// troskav_match: plays games between two UCI engines and keeps the clocks,
// the rules and the score itself. Every move an engine sends is checked with
// TROSKAV's own move generator; the games go to a PGN file and a summary with
// the Elo difference goes to standard output.
//
// Its parts, each a file of this folder: the options (options.*), the
// engines (engine.*, on the shared UCI process driver of tools/driver), the
// rules on boards of the tool's own (rules.*), the openings (openings.*),
// the game loop (game.*), the PGN (pgn.*), the score and summary (score.*),
// and here the threads that play the games and main.

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "match/engine.h"
#include "match/game.h"
#include "match/openings.h"
#include "match/options.h"
#include "match/pgn.h"
#include "match/score.h"

namespace match {

namespace {

// What every game thread shares.
struct Context {
    const Options* options;
    const vector<Opening>* openings;
    string engineName[2];
    int games;
};

std::mutex resultMutex;  // guards the tally, the PGN file and the game lines

string today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y.%m.%d", &tm);
    return buf;
}

void worker(const Context& c, std::atomic<int>& next, Tally& tally, std::FILE* pgn) {
    const Options& opt = *c.options;
    Engine engine[2];
    for (int i = 0; i < 2; ++i) {
        engine[i].command = opt.engine[i];
        engine[i].options = opt.engineOptions[i];
    }
    const auto board = std::make_unique<Position>();
    for (int k; (k = next++) < c.games;) {
        Game g;
        g.number = k + 1;
        g.opening = &(*c.openings)[std::size_t(k / 2) % c.openings->size()];
        g.firstIsWhite = k % 2 == 0;
        g.moves = g.opening->moves;
        g.sans = g.opening->sans;
        g.keys = g.opening->keys;
        g.facts = g.opening->facts;
        g.whiteName = c.engineName[g.firstIsWhite ? 0 : 1];
        g.blackName = c.engineName[g.firstIsWhite ? 1 : 0];
        g.date = today();
        playGame(*board, g, engine, opt);

        std::lock_guard<std::mutex> lock(resultMutex);
        tally.add(g);
        if (pgn) {
            std::fputs(pgnText(g, opt).c_str(), pgn);
            std::fflush(pgn);
        }
        std::printf("Game %d/%d (%s): %s - %s  %s  {%s}  engine 1 score %.1f/%d\n", g.number, c.games,
                    g.opening->source.c_str(), g.whiteName.c_str(), g.blackName.c_str(), g.result.c_str(),
                    g.reason.c_str(), tally.wins + 0.5 * tally.draws, tally.played);
        std::fflush(stdout);
    }
    for (Engine& e : engine) e.process.stop(true);
}

}  // namespace

}  // namespace match

int main(int argc, char** argv) {
    using namespace match;
    const Options opt = parseOptions(argc, argv);

    chess960Rules = opt.chess960;

    const vector<Opening> openings = loadOpenings(opt.openingsFile);
    if (openings.empty()) usageError("no usable opening");

    Context c;
    c.options = &opt;
    c.openings = &openings;
    c.games = opt.games > 0 ? opt.games : int(2 * openings.size());
    for (int i = 0; i < 2; ++i) {
        Engine probe;
        probe.command = opt.engine[i];
        probe.options = opt.engineOptions[i];
        string error;
        if (!startEngine(probe, error, true)) {
            std::fprintf(stderr, "troskav_match: engine %d (%s): %s\n", i + 1, opt.engine[i].c_str(), error.c_str());
            return 2;
        }
        c.engineName[i] = probe.name;
        probe.process.stop(true);
    }
    if (c.engineName[0] == c.engineName[1]) {
        c.engineName[0] += " (1)";
        c.engineName[1] += " (2)";
    }

    std::FILE* pgn = nullptr;
    if (opt.pgnFile == "-") pgn = stdout;
    else if (!opt.pgnFile.empty() && !(pgn = std::fopen(opt.pgnFile.c_str(), "w")))
        usageError("cannot write " + opt.pgnFile);

    const string odds = opt.tcText[0] == opt.tcText[1] ? "" : " (second engine " + opt.tcText[1] + ")";
    std::printf("%d games, %zu openings, tc %s%s%s, concurrency %d\n", c.games, openings.size(), opt.tcText[0].c_str(),
                odds.c_str(), opt.movesToGo ? (" movestogo " + std::to_string(opt.movesToGo)).c_str() : "",
                opt.concurrency);
    std::fflush(stdout);

    Tally tally;
    std::atomic<int> next{0};
    vector<std::thread> threads;
    for (int k = 0; k < std::min(opt.concurrency, c.games); ++k)
        threads.emplace_back(worker, std::cref(c), std::ref(next), std::ref(tally), pgn);
    for (std::thread& t : threads) t.join();
    if (pgn && pgn != stdout) std::fclose(pgn);

    printSummary(tally, c.engineName);
    return opt.failOnErrors && tally.faults() ? 1 : 0;
}
