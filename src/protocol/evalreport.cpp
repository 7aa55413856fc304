// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/evalreport.h"

#include <cstdio>

#include "board/movetext.h"
#include "eval/evaluate.h"
#include "protocol/io.h"
#include "protocol/session.h"

namespace protocol {

namespace {

// Indexed by term number, so the order must follow the terms of eval. A list that is too short
// still compiles and leaves null pointers at its end.
constexpr const char* keywords[eval::TermCount] = {"material", "imbalance", "psqt",     "pawns", "passed",
                                                   "mobility", "threats",   "outposts", "lines", "king",
                                                   "trapped",  "rounding",  "scaling"};

// Indexed by fact number in the same way; the words appear once for each side.
constexpr const char* factKeywords[eval::FactCount] = {"passed", "isolated", "doubled", "backward", "outposts"};

// "info string evalfacts white <kind> <squares>... black ...": every kind for
// each side, in the order of eval::Fact, then "trapped" with each shut-in
// piece as its square and the squares of what shuts it in, joined by "/".
void showFacts(const eval::Breakdown& b) {
    char data[1024];
    // `n` is the length so far: each later print starts on the terminator of the one before and
    // extends the same line.
    int n = std::snprintf(data, sizeof data, "info string evalfacts");
    for (const Colour c : {White, Black}) {
        const eval::SideFacts& f = b.facts[c];
        n += std::snprintf(data + n, sizeof data - n, " %s", c == White ? "white" : "black");
        for (int k = 0; k < eval::FactCount; ++k) {
            n += std::snprintf(data + n, sizeof data - n, " %s", factKeywords[k]);
            n += board::squareList(f.squares[k], " ", data + n, sizeof data - n);
        }
        n += std::snprintf(data + n, sizeof data - n, " trapped");
        for (int t = 0; t < f.trapCount; ++t) {
            // The piece's square becomes a set of one so that the same list function can print it.
            // The separator comes before each square, so a piece on h7 shut in by one on g6 gives
            // " h7/g6".
            n += board::squareList(bit(f.traps[t].square), " ", data + n, sizeof data - n);
            n += board::squareList(f.traps[t].by, "/", data + n, sizeof data - n);
        }
    }
    io::say("%s\n", data);
}

}  // namespace

// `term` indexes the table unchecked and must lie from 0 to eval::TermCount - 1.
const char* termKeyword(int term) { return keywords[term]; }

// Prints the score stored by the evaluation first, then asks eval::explain for the breakdown that
// the table and both data lines share.
void showEvaluation(Session& session) {
    Position& pos = session.evaluatedGame();
    const int score = pos.curPly->eval;
    // The stored score is from the side to move's view, and the printed one from White's: 30 with
    // Black to move is shown as -30.
    io::say("info string eval %d\n", pos.whiteToMove ? score : -score);

    const eval::Breakdown b = eval::explain(pos, session.setupTables());
    io::say("%-10s %8s %8s %8s %8s %8s %8s %8s\n", "term", "white-mg", "white-eg", "black-mg", "black-eg", "net-mg",
            "net-eg", "cp");
    char data[1024];
    // The tools' line is built up in the same loop as the table but printed after it, so that it
    // comes out in one piece.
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
            // The width 62 spans the seven number columns, 7 * 8 digits and 6 spaces between them,
            // which puts the value under "cp".
            io::say("%-10s %62d\n", keywords[t], cp);
            // Zeros stand in for the four parts, so every keyword is followed by five numbers and
            // a tool can read all terms alike.
            n += std::snprintf(data + n, sizeof data - n, " %s 0 0 0 0 %d", keywords[t], cp);
        }
    }
    io::say("%-10s %8d %8s %8d\n", "phase", b.phase, "scale", b.scale);
    io::say("%-10s %62d\n", "total", b.total);
    io::say("%s\n", data);
    showFacts(b);
}

}  // namespace protocol
