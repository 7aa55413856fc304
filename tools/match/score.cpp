// SPDX-License-Identifier: GPL-3.0-or-later
#include "match/score.h"

#include <cmath>
#include <cstdio>

namespace match {

namespace {

// Elo difference of engine 1 over engine 2 with its 95% interval.
//
// Logistic model: a rating difference d gives the expected score
// E(d) = 1 / (1 + 10^(-d / 400)), so from the score fraction
// s = (W + D/2) / N the estimate is d = -400 * log10(1/s - 1).
// The interval maps s -/+ 1.96 * se through the same formula, where
// se = sqrt(v / N) and v = (W (1-s)^2 + D (1/2-s)^2 + L s^2) / N is the
// variance of one game's score.
// The Python tools compute the same with tools/game_results.py's
// elo_interval; this program keeps its own copy because it is a C++ program
// that runs (in CTest and in matches) where no Python need be installed. The
// CTest elo_agreement compares the two.
double eloOf(double s) {
    if (s <= 0) return -INFINITY;
    if (s >= 1) return INFINITY;
    return -400.0 * std::log10(1.0 / s - 1.0);
}

string eloText(double d) {
    if (std::isinf(d)) return d > 0 ? "+inf" : "-inf";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+.1f", d == 0 ? 0.0 : d);
    return buf;
}

}  // namespace

void printSummary(const Tally& t, const string (&engineName)[2]) {
    const int n = t.played;
    std::printf("\n=== Summary ===\n");
    std::printf("Engine 1: %s\nEngine 2: %s\n", engineName[0].c_str(), engineName[1].c_str());
    if (n == 0) {
        std::printf("Games: 0\n");
        return;
    }
    const double s = (t.wins + 0.5 * t.draws) / n;
    const double v = (t.wins * (1 - s) * (1 - s) + t.draws * (0.5 - s) * (0.5 - s) + t.losses * s * s) / n;
    const double se = std::sqrt(v / n);
    std::printf("Games: %d  engine 1: wins %d, draws %d, losses %d  score %.1f/%d (%.1f%%)\n", n, t.wins, t.draws,
                t.losses, t.wins + 0.5 * t.draws, n, 100 * s);
    std::printf("Elo difference (engine 1 - engine 2): %s  95%% interval [%s, %s]\n", eloText(eloOf(s)).c_str(),
                eloText(eloOf(s - 1.96 * se)).c_str(), eloText(eloOf(s + 1.96 * se)).c_str());
    for (int e = 0; e < 2; ++e)
        std::printf("Faults of engine %d (%s): illegal moves %d, time losses %d (hangs %d), crashes %d\n", e + 1,
                    engineName[e].c_str(), t.illegal[e], t.timeLosses[e], t.hangs[e], t.crashes[e]);
}

}  // namespace match
