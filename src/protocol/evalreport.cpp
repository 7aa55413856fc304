// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/evalreport.h"

#include <cstdio>

#include "eval/evaluate.h"
#include "protocol/io.h"
#include "protocol/session.h"

namespace protocol {

namespace {

constexpr const char* keywords[eval::TermCount] = {"material", "imbalance", "psqt",     "pawns", "passed",
                                                   "mobility", "threats",   "outposts", "lines", "king",
                                                   "trapped",  "rounding",  "scaling"};

}  // namespace

const char* termKeyword(int term) { return keywords[term]; }

void showEvaluation(Session& session) {
    Position& pos = session.evaluatedGame();
    const int score = pos.curPly->eval;
    io::say("info string eval %d\n", pos.whiteToMove ? score : -score);

    const eval::Breakdown b = eval::explain(pos, session.setupTables());
    io::say("%-10s %8s %8s %8s %8s %8s %8s %8s\n", "term", "white-mg", "white-eg", "black-mg", "black-eg", "net-mg",
            "net-eg", "cp");
    char data[1024];
    int n =
        std::snprintf(data, sizeof data, "info string evalterms phase %d scale %d total %d", b.phase, b.scale, b.total);
    for (int t = 0; t < eval::TermCount; ++t) {
        const int cp = b.contribution(t);
        if (eval::termHasParts(t)) {
            const PackedScore w = b.side[t][White], k = b.side[t][Black], d = b.netParts(t);
            io::say("%-10s %8d %8d %8d %8d %8d %8d %8d\n", keywords[t], openingOf(w), endgameOf(w), openingOf(k),
                    endgameOf(k), openingOf(d), endgameOf(d), cp);
            n += std::snprintf(data + n, sizeof data - n, " %s %d %d %d %d %d", keywords[t], openingOf(w), endgameOf(w),
                               openingOf(k), endgameOf(k), cp);
        } else {
            io::say("%-10s %62d\n", keywords[t], cp);
            n += std::snprintf(data + n, sizeof data - n, " %s 0 0 0 0 %d", keywords[t], cp);
        }
    }
    io::say("%-10s %8d %8s %8d\n", "phase", b.phase, "scale", b.scale);
    io::say("%-10s %62d\n", "total", b.total);
    io::say("%s\n", data);
}

}  // namespace protocol
