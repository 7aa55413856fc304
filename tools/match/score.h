// SPDX-License-Identifier: GPL-3.0-or-later
// The score of a match: wins, draws and losses from the first engine's point
// of view, each engine's faults, and the summary with the Elo difference.
#pragma once

#include "match/game.h"
#include "match/match.h"

namespace match {

struct Tally {
    int wins = 0, draws = 0, losses = 0;  // engine 1's view
    int illegal[2] = {0, 0}, timeLosses[2] = {0, 0}, hangs[2] = {0, 0}, crashes[2] = {0, 0};
    int played = 0;

    void add(const Game& g) {
        ++played;
        if (g.result == "1/2-1/2") ++draws;
        else if ((g.result == "1-0") == g.firstIsWhite) ++wins;
        else ++losses;
        if (g.faultEngine < 0) return;
        const int e = g.faultEngine;
        if (g.fault == IllegalMove) ++illegal[e];
        if (g.fault == TimeLoss || g.fault == Hang) ++timeLosses[e];
        if (g.fault == Hang) ++hangs[e];
        if (g.fault == Crash) ++crashes[e];
    }
    int faults() const {
        int n = 0;
        for (int e = 0; e < 2; ++e) n += illegal[e] + timeLosses[e] + crashes[e];
        return n;
    }
};

// The summary of the match so far on standard output, the engines named as
// in the game lines.
void printSummary(const Tally& t, const string (&engineName)[2]);

}  // namespace match
