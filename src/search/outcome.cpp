// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/outcome.h"

#include <algorithm>
#include <cmath>

#include "board/tables.h"
#include "search/score.h"
#include "search/settings.h"

namespace search {

using namespace board;

namespace {

// The model: with s the score and m the material over 58 (clamped to
// 17..78 first), the side to move wins with probability
// 1 / (1 + exp((a(m) - s) / b(m))) and loses with 1 / (1 + exp((a(m) + s) / b(m))),
// the rest is a draw; a and b are polynomials in m of degree up to 3. Fitted
// by tools/wdl_fit.py to 78 self-play games at 10 s + 0.1 s (19 more held
// out): degree 1 predicted the held-out games best.
constexpr double CentreTerms[4] = {183.66, -106.15, 0.0, 0.0};
constexpr double WidthTerms[4] = {39.30, 2.75, 0.0, 0.0};

double cubic(const double* c, double m) { return ((c[3] * m + c[2]) * m + c[1]) * m + c[0]; }

}  // namespace

int modelMaterial(const Position& pos) {
    auto count = [&pos](int kind) {
        return popCount(pos.pieceBB[pieceOf(White, kind)] | pos.pieceBB[pieceOf(Black, kind)]);
    };
    return count(Pawn) + 3 * (count(Knight) + count(LightBishop) + count(DarkBishop)) + 5 * count(Rook) +
           9 * count(Queen);
}

WdlFigures wdlOf(int score, int material) {
    if (score > TbWinBound) return {1000, 0, 0};
    if (score < -TbWinBound) return {0, 0, 1000};
    const double m = double(std::clamp(material, 17, 78)) / 58.0;
    // The centre stays positive, so that the win and loss curves never overlap.
    const double a = std::max(cubic(CentreTerms, m), 1.0);
    const double b = std::max(cubic(WidthTerms, m), 1.0);
    const double s = double(score);
    const int win = int(std::lround(1000.0 / (1.0 + std::exp((a - s) / b))));
    int loss = int(std::lround(1000.0 / (1.0 + std::exp((a + s) / b))));
    loss = std::min(loss, 1000 - win);
    return {win, 1000 - win - loss, loss};
}

int verdictScore(RootVerdict verdict, int dtz, int score) {
    const int band = TbWin - std::clamp(dtz, 0, TbWin - TbWinBound - 1);
    switch (verdict) {
        case RootVerdict::Draw: return 0;
        case RootVerdict::Win: return score > TbWinBound ? score : band;
        case RootVerdict::Loss: return score < -TbWinBound ? score : -band;
        default: return score;
    }
}

void settleReport(const Worker& main, PvReport& r) {
    const int settled = verdictScore(main.tbVerdict, main.tbVerdictDtz, r.score);
    // A score the verdict replaced is what the tables know, not a bound.
    if (settled != r.score) r.bound = Bound::Exact;
    r.score = settled;
    if (!main.control.settings.showWdl) return;
    WdlFigures f;
    switch (main.tbVerdict) {
        case RootVerdict::Win: f = {1000, 0, 0}; break;
        case RootVerdict::Draw: f = {0, 1000, 0}; break;
        case RootVerdict::Loss: f = {0, 0, 1000}; break;
        default: f = wdlOf(r.score, modelMaterial(main.pos));
    }
    r.hasWdl = true;
    r.win = f.win;
    r.draw = f.draw;
    r.loss = f.loss;
}

}  // namespace search
