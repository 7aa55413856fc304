// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/strength.h"

#include <algorithm>
#include <cmath>

#include "search/root.h"
#include "search/score.h"

namespace search {

namespace {

// The levels at a few ratings; strengthLevel interpolates between them
// (the node caps geometrically). The scale is the reference's UCI_Elo at its
// own time control, 60 s + 0.6 s (tools/strength_calibration.py), and the top
// of the range is where full strength measured there. Up to about 2000 a
// level errs by its choice among several lines; above, where searching more
// lines costs more than the errors they allow, it searches one line under a
// node cap. A node cap plays about the same at any time control: about
// 100,000 nodes plays near 2000 and about 1.7 million near 2200, 50 below
// the top (each doubling of the cap worth about 50 points between them);
// from there the cap rises to none at the top. Full strength searches about 2 million nodes in a typical move at
// 60 s + 0.6 s, but less at shorter time controls, where the upper levels all
// play at that control's full strength. Below 1350, where the reference has
// no levels, the figures are extrapolated. (Halfway between 1350 and 1850
// the levels played weaker than the ends at 60 s + 0.6 s, where the depth
// cap matters most: 1600 is the level that was near 1700 before, with one
// ply more.)
struct Anchor {
    int elo;
    StrengthLevel level;
};
// A node cap of NoNodeCap or more is none.
constexpr i64 NoNodeCap = i64(1) << 30;
constexpr Anchor Anchors[] = {
    {1000, {6, 1, 33000, 180, 650}},     {1350, {5, 4, 33000, 105, 355}},
    {1600, {4, 7, 49400, 67, 227}},      {1850, {4, 8, 60000, 50, 170}},
    {2000, {1, 250, 96000, 0, 0}},       {MaxElo - 50, {1, 250, 1724000, 0, 0}},  // a cap measured near 2200
    {MaxElo, {1, 250, NoNodeCap, 0, 0}},
};
static_assert(Anchors[0].elo == MinElo && Anchors[std::size(Anchors) - 1].elo == MaxElo);

int lerp(int a, int b, double t) { return int(std::lround(a + (b - a) * t)); }

// Scores beyond this are mates or tablebase results: as good (or bad) as
// it gets for the choice.
constexpr int DecisiveScore = 3000;

// xorshift64*: a fresh draw in [0, 1).
double draw(u64& s) {
    if (s == 0) s = 0x9e3779b97f4a7c15ULL;
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return double((s * 0x2545f4914f6cdd1dULL) >> 11) / double(1ULL << 53);
}

}  // namespace

StrengthLevel strengthLevel(int elo) {
    elo = std::clamp(elo, MinElo, MaxElo);
    std::size_t i = 1;
    while (i + 1 < std::size(Anchors) && Anchors[i].elo < elo) ++i;
    const Anchor& lo = Anchors[i - 1];
    const Anchor& hi = Anchors[i];
    const double t = double(elo - lo.elo) / double(hi.elo - lo.elo);
    StrengthLevel l;
    l.lines = lerp(lo.level.lines, hi.level.lines, t);
    l.depth = lerp(lo.level.depth, hi.level.depth, t);
    l.spread = lerp(lo.level.spread, hi.level.spread, t);
    l.maxLoss = lerp(lo.level.maxLoss, hi.level.maxLoss, t);
    // (Judged after rounding: the power may fall a hair short of NoNodeCap.)
    const i64 nodes =
        std::llround(double(lo.level.nodes) * std::pow(double(hi.level.nodes) / double(lo.level.nodes), t));
    l.nodes = nodes >= NoNodeCap ? 0 : nodes;
    return l;
}

void limitStrength(SearchControl& c, int elo) {
    c.limitedElo = 0;
    if (elo <= 0 || c.limits.unlimited()) return;
    const StrengthLevel l = strengthLevel(elo);
    c.limitedElo = std::clamp(elo, MinElo, MaxElo);
    c.multiPV = std::max(c.multiPV, l.lines);
    c.limits.depth = std::min<i64>(c.limits.depth, l.depth);
    if (l.nodes > 0) c.limits.nodes = c.limits.nodes ? std::min(c.limits.nodes, l.nodes) : l.nodes;
}

int pickLine(const int* scores, int count, const StrengthLevel& level, const double* draws) {
    if (count <= 1) return 0;
    auto clamped = [](int s) { return std::clamp(s, -DecisiveScore, DecisiveScore); };
    int best = clamped(scores[0]);
    for (int i = 1; i < count; ++i) best = std::max(best, clamped(scores[i]));
    // Each line is judged by its score plus an exponentially distributed
    // misjudgement: mostly small, now and then large, both larger at a
    // lower level. Lines beyond the level's largest loss are never played.
    int chosen = 0;
    double chosenValue = -1e18;
    for (int i = 0; i < count; ++i) {
        const int s = clamped(scores[i]);
        if (best - s > level.maxLoss) continue;
        const double value = s - double(level.spread) * std::log(1.0 - draws[i]);
        if (value > chosenValue) {
            chosenValue = value;
            chosen = i;
        }
    }
    return chosen;
}

void choosePlayedLine(Worker& main, u64& random) {
    main.playedLine = nullptr;
    const SearchControl& c = main.control;
    if (c.limitedElo == 0) return;
    const RootMove* ranked[movegen::MaxMoves];
    // A single-line search keeps no ranked lines: its best move is played.
    const int count = c.multiPV > 1 ? rankedLines(main, ranked, c.multiPV) : 0;
    if (count == 0) return;
    int scores[movegen::MaxMoves];
    double draws[movegen::MaxMoves];
    for (int i = 0; i < count; ++i) {
        scores[i] = ranked[i]->exactScore;
        draws[i] = draw(random);
    }
    const RootMove& played = *ranked[pickLine(scores, count, strengthLevel(c.limitedElo), draws)];
    main.playedLine = &played;
    main.bestMove = played.move;
    main.rootScore = played.exactScore;
}

}  // namespace search
