// SPDX-License-Identifier: GPL-3.0-or-later
// The scores the engine reports, as a front end reads them: every score is
// exact or marked as a bound, lies in the range of real scores, and a mate
// score has the sign of the side that mates.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/board.h"
#include "movegen/movegen.h"
#include "movegen/perft.h"
#include "search/score.h"
#include "support/engine.h"
#include "support/score_lines.h"

namespace {

using test::ScoreLine;

// The scored lines of one search, up to its "bestmove".
std::vector<ScoreLine> searchOnce(test::EngineProcess& engine, const std::string& position, const std::string& go) {
    std::vector<std::string> seen;
    const std::string best = test::searchBestMove(engine, position, go, 60000, &seen);
    const std::vector<ScoreLine> scored = test::scoredLines(seen);
    EXPECT_FALSE(scored.empty()) << position << " " << go;
    if (!scored.empty() && best.size() > 9) {
        // The last line is about the move played.
        EXPECT_EQ(scored.back().pv.substr(0, scored.back().pv.find(' ')), best.substr(9, best.find(' ', 9) - 9));
    }
    return scored;
}

// What holds for every scored line of a search: a score in the range of real
// scores; an exact mate whose variation ends in mate has the sign of the
// side that mates at its end; exact mates of one search agree in sign,
// except that a later move of the same depth may mate where an earlier one
// was mated; the last line is no bound.
void checkLines(test::Game& game, const std::string& position, const std::vector<ScoreLine>& lines) {
    constexpr int LongestMoves = (search::MateScore - search::LongestMate) / 2;
    int mateSign = 0, mateDepth = 0;
    for (const ScoreLine& s : lines) {
        SCOPED_TRACE(position + ": score " + (s.mate ? "mate " : "cp ") + std::to_string(s.value) + " " + s.bound +
                     " pv " + s.pv);
        if (s.mate) {
            EXPECT_NE(s.value, 0);
            EXPECT_LE(std::abs(s.value), LongestMoves);
        } else {
            EXPECT_LE(std::abs(s.value), search::TbWin);
        }
        if (!s.mate || !s.bound.empty()) continue;
        const int sign = s.value > 0 ? 1 : -1;
        if (mateSign && !(sign > mateSign && s.depth == mateDepth)) {
            EXPECT_EQ(sign, mateSign);
        }
        mateSign = sign;
        mateDepth = s.depth;
        int plies = 0;
        if (test::endsInMate(game, position, s.pv, plies)) {
            EXPECT_EQ(sign, plies % 2 == 1 ? 1 : -1) << plies << " plies";
        }
    }
    if (!lines.empty()) {
        EXPECT_EQ(lines.back().bound, "");
    }
}

// The colour mirror of a FEN without castling rights or en passant square.
std::string mirrored(const std::string& fen) {
    const std::size_t space = fen.find(' ');
    std::string placement = fen.substr(0, space), rest = fen.substr(space + 1);
    std::vector<std::string> ranks;
    for (std::size_t at = 0;;) {
        const std::size_t slash = placement.find('/', at);
        ranks.push_back(placement.substr(at, slash - at));
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    std::string out;
    for (auto r = ranks.rbegin(); r != ranks.rend(); ++r) {
        for (char c : *r) out += std::isalpha(static_cast<unsigned char>(c)) ? char(c ^ 0x20) : c;
        if (r + 1 != ranks.rend()) out += '/';
    }
    rest[0] = rest[0] == 'w' ? 'b' : 'w';
    return out + " " + rest;
}

}  // namespace

// Searches that fail low and high near a mate, stopped by their node limit
// at several points: the positions where a stop in an aspiration window's
// re-search reported the window's end as an exact score (a mate of the wrong
// side among them), their colour mirrors, and some quick mates. `sign` is
// the sign every last score has: the side to move is mated (-1), mates (+1).
TEST(ScoreReport, StoppedSearchesNearMateReportTrueScores) {
    test::Game game;
    const struct {
        const char* fen;
        int hash;
        int sign;
        std::vector<int> nodes;
    } cases[] = {
        {"6R1/8/2p5/3p4/2nP4/5kb1/1pK3p1/8 w - - 6 72", 16, -1, {20000, 120000, 130000, 135000, 400000}},
        {"8/6P1/5K1P/p7/P7/5k2/8/8 w - - 1 91", 4, 1, {20000, 40000, 60000, 150000, 400000}},
        {"8/8/8/8/8/5k2/1p6/5K2 b - - 0 1", 16, 1, {5000, 50000}},
        {"6k1/5ppp/8/8/8/8/r4PPP/1R4K1 w - - 0 1", 16, 1, {5000, 50000}},
    };
    for (const auto& c : cases)
        for (const std::string& fen : {std::string(c.fen), mirrored(c.fen)})
            for (int nodes : c.nodes) {
                SCOPED_TRACE(fen + " at " + std::to_string(nodes) + " nodes");
                test::EngineProcess engine;
                engine.send("setoption name Hash value " + std::to_string(c.hash));
                ASSERT_TRUE(engine.ready());
                const std::string position = "fen " + fen;
                const std::vector<ScoreLine> lines = searchOnce(engine, position, "go nodes " + std::to_string(nodes));
                checkLines(game, position, lines);
                ASSERT_FALSE(lines.empty());
                const ScoreLine& last = lines.back();
                EXPECT_EQ(last.bound, "");
                EXPECT_EQ(last.value > 0 ? 1 : -1, c.sign) << (last.mate ? "mate " : "cp ") << last.value;
                engine.send("quit");
                EXPECT_EQ(engine.wait(10000), 0);
            }
}

// Every scored line of fixed-node searches over a few hundred positions of
// varied games, with one thread and with two.
TEST(ScoreReport, EveryLineOfManySearchesIsSound) {
    test::Game game;
    test::Game playout;
    const std::vector<std::string> fens = test::playoutPositions(playout, 4, 60);
    for (int threads : {1, 2}) {
        test::EngineProcess engine;
        engine.send("setoption name Hash value 4");
        engine.send("setoption name Threads value " + std::to_string(threads));
        ASSERT_TRUE(engine.ready());
        int searched = 0;
        for (std::size_t i = threads - 1; i < fens.size(); i += 4) {
            Move moves[movegen::MaxMoves];
            game.set("fen " + fens[i]);
            if (movegen::legalMoves(game.pos, moves) == 0) continue;
            const std::string position = "fen " + fens[i];
            const int nodes = 3000 + int(i % 7) * 4000;
            checkLines(game, position, searchOnce(engine, position, "go nodes " + std::to_string(nodes)));
            ++searched;
        }
        EXPECT_GT(searched, 200);
        engine.send("quit");
        EXPECT_EQ(engine.wait(10000), 0);
    }
}

// Searches stopped at every stage, from at once to the ninth iteration, with
// one thread and with two: every line is sound as above, and the last one
// agrees with itself. It is exact, has a real depth and starts with the move
// played; with one thread its score, depth and variation are those of a line
// the search printed when it found them. A search stopped before any move
// had a score prints no score at all.
TEST(ScoreReport, LastLinesOfStoppedSearchesAgreeWithThemselves) {
    test::Game game;
    test::Game playout;
    const std::vector<std::string> fens = test::playoutPositions(playout, 2, 60);
    const int stages[] = {0, 1, 2, 4, 6, 8, 9};
    for (int threads : {1, 2}) {
        test::EngineProcess engine;
        engine.send("setoption name Hash value 4");
        engine.send("setoption name Threads value " + std::to_string(threads));
        ASSERT_TRUE(engine.ready());
        int searched = 0, unscored = 0;
        for (std::size_t i = threads - 1; i < fens.size(); i += 3) {
            Move moves[movegen::MaxMoves];
            game.set("fen " + fens[i]);
            if (movegen::legalMoves(game.pos, moves) == 0) continue;
            const std::string position = "fen " + fens[i];
            const int stage = stages[(i / 3) % std::size(stages)];
            SCOPED_TRACE(position + ", stopped at depth " + std::to_string(stage));
            std::vector<std::string> seen;
            engine.send("position " + position);
            engine.send("go infinite");
            if (stage > 0) engine.waitFor("info depth " + std::to_string(stage), 20000, &seen);
            engine.send("stop");
            const std::string best = test::expectBestMove(engine, 20000, &seen);
            const std::vector<ScoreLine> lines = test::scoredLines(seen);
            ++searched;
            checkLines(game, position, lines);
            if (lines.empty()) {
                ++unscored;
                continue;
            }
            const ScoreLine& last = lines.back();
            EXPECT_EQ(last.bound, "");
            EXPECT_GT(last.depth, 0);
            EXPECT_EQ(test::firstMove(last.pv), test::firstMove(best));
            if (threads == 1) {
                bool printed = false;
                for (std::size_t k = 0; k + 1 < lines.size() && !printed; ++k)
                    printed = lines[k].bound.empty() && lines[k].mate == last.mate && lines[k].value == last.value &&
                              lines[k].depth == last.depth && lines[k].pv == last.pv;
                EXPECT_TRUE(printed) << "last line: " << last.value << " depth " << last.depth << " pv " << last.pv;
            }
        }
        EXPECT_GT(searched, 80);
        // Most searches stopped at once still found a score.
        EXPECT_LT(unscored, searched / 2);
        engine.send("quit");
        EXPECT_EQ(engine.wait(10000), 0);
    }
}
