// SPDX-License-Identifier: GPL-3.0-or-later
// The mate distances the engine reports, against those of a retrograde
// solver of king and rook (or queen) against king written here: a reported
// mate is a forced mate never shorter than the shortest, its variation ends
// in checkmate within the moves it claims, a deep enough search finds the
// shortest, and "go mate N" finds a mate in N where the shortest is N. With
// one thread and two, with and without tablebases.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "board/board.h"
#include "support/engine.h"
#include "support/score_lines.h"

namespace {

// Distances to mate of king and rook, or king and queen, against the lone
// king over every placement: retrograde analysis from the mates, each
// position reached once. A position with Black to move is lost once every
// reply leads to a known win, at the longest of them; one with White to
// move wins at the first (shortest) loss it can reach.
class MateSolver {
public:
    explicit MateSolver(bool queen) : queen_(queen), white_(Size, -1), black_(Size, -1) { solve(); }
    // Plies to mate with White to move, -1 where White does not win (or the
    // position cannot occur).
    int whiteToMove(int wk, int wx, int bk) const { return white_[index(wk, wx, bk)]; }
    int blackToMove(int wk, int wx, int bk) const { return black_[index(wk, wx, bk)]; }
    // The longest win with White to move, in plies.
    int longest() const {
        int most = -1;
        for (int d : white_) most = d > most ? d : most;
        return most;
    }

private:
    static constexpr int Size = 64 * 64 * 64;
    static int index(int wk, int wx, int bk) { return (wk * 64 + wx) * 64 + bk; }
    static bool adjacent(int a, int b) {
        return a != b && std::abs(a % 8 - b % 8) <= 1 && std::abs(a / 8 - b / 8) <= 1;
    }
    // One step from `from` in direction `dir` (the first four are the
    // rook's), false off the board.
    static bool step(int from, int dir, int& to) {
        static const int df[8] = {1, -1, 0, 0, 1, 1, -1, -1}, dr[8] = {0, 0, 1, -1, 1, -1, 1, -1};
        const int f = from % 8 + df[dir], r = from / 8 + dr[dir];
        if (f < 0 || f > 7 || r < 0 || r > 7) return false;
        to = r * 8 + f;
        return true;
    }
    int directions() const { return queen_ ? 8 : 4; }
    // The white king or the white piece on wx attacks sq; the black king
    // blocks nothing, as it is the one that would stand on sq.
    bool attacked(int sq, int wk, int wx) const {
        if (adjacent(sq, wk)) return true;
        if (sq == wx) return false;
        for (int d = 0; d < directions(); ++d)
            for (int s = wx; step(s, d, s) && s != wk;)
                if (s == sq) return true;
        return false;
    }

    void solve() {
        std::vector<uint8_t> replies(Size, 0);    // Black's replies not yet known to lose
        std::vector<std::pair<bool, int>> queue;  // (White to move, index), by distance
        for (int i = 0; i < Size; ++i) {
            const int wk = i / 4096, wx = i / 64 % 64, bk = i % 64;
            if (wk == wx || wk == bk || wx == bk || adjacent(wk, bk)) continue;
            int n = 0;
            for (int d = 0; d < 8; ++d) {
                int to;
                // Taking the unguarded piece draws: that reply never loses.
                if (step(bk, d, to) && to != wk && !adjacent(to, wk) && (to == wx || !attacked(to, wk, wx))) ++n;
            }
            replies[i] = uint8_t(n);
            if (n == 0 && attacked(bk, wk, wx)) {
                black_[i] = 0;
                queue.push_back({false, i});
            }
        }
        for (std::size_t at = 0; at < queue.size(); ++at) {
            const auto [whiteMoves, i] = queue[at];
            const int wk = i / 4096, wx = i / 64 % 64, bk = i % 64;
            if (!whiteMoves) {
                // Every white move that leads here wins, unless the black
                // king stood in check before it.
                auto reach = [&](int k, int x) {
                    const int j = index(k, x, bk);
                    if (white_[j] < 0 && !attacked(bk, k, x)) {
                        white_[j] = int8_t(black_[i] + 1);
                        queue.push_back({true, j});
                    }
                };
                for (int d = 0; d < 8; ++d) {
                    int from;
                    if (step(wk, d, from) && from != wx && from != bk && !adjacent(from, bk)) reach(from, wx);
                }
                for (int d = 0; d < directions(); ++d)
                    for (int from = wx; step(from, d, from) && from != wk && from != bk;) reach(wk, from);
            } else {
                for (int d = 0; d < 8; ++d) {
                    int from;
                    if (!step(bk, d, from) || from == wk || from == wx || adjacent(from, wk)) continue;
                    const int j = index(wk, wx, from);
                    if (--replies[j] == 0) {
                        black_[j] = int8_t(white_[i] + 1);
                        queue.push_back({false, j});
                    }
                }
            }
        }
    }

    const bool queen_;
    std::vector<int8_t> white_, black_;
};

const MateSolver& solver(bool queen) {
    static const MateSolver rook(false), withQueen(true);
    return queen ? withQueen : rook;
}

int squareOf(const char* text) { return (text[0] - 'a') + 8 * (text[1] - '1'); }

// The pieces of a position of king and rook or queen against king, White to move.
struct Placement {
    bool queen = false;
    int wk = -1, wx = -1, bk = -1;
};
Placement placementOf(const std::string& fen) {
    Placement p;
    int rank = 7, file = 0;
    for (char c : fen.substr(0, fen.find(' '))) {
        if (c == '/') {
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else {
            const int sq = rank * 8 + file++;
            if (c == 'K') p.wk = sq;
            else if (c == 'k') p.bk = sq;
            else p.wx = sq, p.queen = c == 'Q';
        }
    }
    return p;
}
int whitePlies(const Placement& p) { return solver(p.queen).whiteToMove(p.wk, p.wx, p.bk); }
// Plies to mate after White's move `move` (Black to move then).
int pliesAfter(Placement p, const std::string& move) {
    const int from = squareOf(move.c_str()), to = squareOf(move.c_str() + 2);
    (from == p.wk ? p.wk : p.wx) = to;
    return solver(p.queen).blackToMove(p.wk, p.wx, p.bk);
}

const std::string Tables = TROSKAV_TEST_DATA "/syzygy";

struct Setting {
    int threads;
    bool tables;
};

class MateDistance : public ::testing::TestWithParam<Setting> {
protected:
    void SetUp() override {
        engine.send("setoption name Hash value 16");
        engine.send("setoption name Threads value " + std::to_string(GetParam().threads));
        if (GetParam().tables) engine.send("setoption name SyzygyPath value " + Tables);
        ASSERT_TRUE(engine.ready());
    }
    void TearDown() override {
        engine.send("quit");
        EXPECT_EQ(engine.wait(10000), 0);
    }
    // The scored lines of one search and its "bestmove" line.
    std::vector<test::ScoreLine> search(const std::string& position, const std::string& go, std::string& best) {
        std::vector<std::string> seen;
        engine.send("ucinewgame");
        best = test::searchBestMove(engine, position, go, 120000, &seen);
        return test::scoredLines(seen);
    }
    test::EngineProcess engine;
};

// Positions, White to move, each with the depth of its search and whether
// that depth finds the shortest mate. The first is mate in 6 by Rb2, where a
// mate read from the table at another ply than it was stored once gave
// "mate 5" with Kd2, after which the shortest mate is 7.
const struct {
    const char* fen;
    int depth;
    bool shortest;
} Cases[] = {
    {"8/8/8/8/8/8/8/1RK3k1 w - - 0 1", 24, true},  {"8/8/8/8/8/k7/8/K3R3 w - - 0 1", 22, true},
    {"1k6/8/8/8/8/2R5/8/K7 w - - 0 1", 24, true},  {"7k/8/8/8/8/8/6R1/K7 w - - 0 1", 24, true},
    {"8/8/1k6/8/8/8/4R3/K7 w - - 0 1", 22, false}, {"8/6k1/8/8/4R3/8/8/K7 w - - 0 1", 20, false},
    {"2k5/8/8/8/8/8/8/KQ6 w - - 0 1", 22, true},   {"8/8/4k3/8/8/8/8/K1Q5 w - - 0 1", 24, true},
};

}  // namespace

// The solver against facts known of these endings: the longest wins, and
// the first case.
TEST(MateSolver, KnowsTheLongestMatesOfTheseEndings) {
    EXPECT_EQ(solver(false).longest(), 31);  // king and rook: mate in 16
    EXPECT_EQ(solver(true).longest(), 19);   // king and queen: mate in 10
    EXPECT_EQ(whitePlies(placementOf(Cases[0].fen)), 11);
    EXPECT_EQ(pliesAfter(placementOf(Cases[0].fen), "b1b2"), 10);
    EXPECT_EQ(pliesAfter(placementOf(Cases[0].fen), "c1d2"), 12);
}

// Every mate a search reports for the side that mates, exact or as a lower
// bound, is at least the shortest; with one thread, the last line's
// variation, where it mates, mates within the plies it claims, and the last
// line gives the shortest mate where the depth suffices.
TEST_P(MateDistance, ReportedMatesAreForcedAndNeverShorterThanTheShortest) {
    test::Game game;
    const bool oneThread = GetParam().threads == 1;
    for (const auto& c : Cases) {
        const int shortest = (whitePlies(placementOf(c.fen)) + 1) / 2;
        ASSERT_GT(shortest, 0) << c.fen;
        const std::string position = std::string("fen ") + c.fen;
        SCOPED_TRACE(position + ", mate in " + std::to_string(shortest));
        std::string best;
        const std::vector<test::ScoreLine> lines = search(position, "go depth " + std::to_string(c.depth), best);
        ASSERT_FALSE(lines.empty());
        for (const test::ScoreLine& s : lines) {
            if (!s.mate || s.bound == "upperbound") continue;
            SCOPED_TRACE("mate " + std::to_string(s.value) + " " + s.bound + " depth " + std::to_string(s.depth) +
                         " pv " + s.pv);
            EXPECT_GE(s.value, shortest);
            // The variation of the last line, where it ends in mate, is as
            // long as the score says at most; where the depth reaches the
            // shortest mate, it mates. With several threads the variation is
            // walked through a table the others write too, and the depth
            // reached varies: there only the score is checked.
            if (!s.bound.empty() || &s != &lines.back() || !oneThread) continue;
            int plies = 0;
            const bool mates = test::endsInMate(game, position, s.pv, plies);
            if (mates) {
                EXPECT_LE(plies, 2 * s.value - 1);
            }
            if (c.shortest) {
                EXPECT_TRUE(mates);
            }
        }
        const test::ScoreLine& last = lines.back();
        EXPECT_EQ(last.bound, "");
        EXPECT_EQ(test::firstMove(last.pv), test::firstMove(best));
        if (c.shortest && oneThread) {
            EXPECT_TRUE(last.mate && last.value == shortest) << (last.mate ? "mate " : "cp ") << last.value;
            EXPECT_EQ(pliesAfter(placementOf(c.fen), test::firstMove(best)), 2 * shortest - 2) << best;
        }
    }
}

// "go mate N" with N the shortest mate plays a move that keeps it and says so.
TEST_P(MateDistance, MateLimitFindsTheShortestMate) {
    for (const auto& c : Cases) {
        if (!c.shortest) continue;
        const int shortest = (whitePlies(placementOf(c.fen)) + 1) / 2;
        const std::string position = std::string("fen ") + c.fen;
        SCOPED_TRACE(position + ", mate in " + std::to_string(shortest));
        std::string best;
        const std::vector<test::ScoreLine> lines = search(position, "go mate " + std::to_string(shortest), best);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines.back().mate && lines.back().value == shortest && lines.back().bound.empty())
            << lines.back().value << " " << lines.back().bound;
        EXPECT_EQ(pliesAfter(placementOf(c.fen), test::firstMove(best)), 2 * shortest - 2) << best;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, MateDistance,
                         ::testing::Values(Setting{1, false}, Setting{1, true}, Setting{2, false}, Setting{2, true}),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                             return std::to_string(info.param.threads) +
                                    (info.param.tables ? "ThreadsTables" : "Threads");
                         });
