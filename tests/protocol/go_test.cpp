// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "board/board.h"
#include "movegen/perft.h"
#include "protocol/go.h"
#include "protocol/report.h"
#include "search/limits.h"
#include "support/engine.h"
#include "support/own_game.h"

namespace {

using Clock = std::chrono::steady_clock;

long long millisSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Legal moves of a position, as move texts.
std::vector<std::string> legalMoveTexts(const std::string& position) {
    setup.set(position);
    Move moves[512];
    int n = movegen::legalMoves(pos, moves);
    std::vector<std::string> texts;
    char text[6];
    for (int i = 0; i < n; ++i) texts.push_back(protocol::moveText(moves[i], text));
    return texts;
}

bool isLegal(const std::string& position, const std::string& move) {
    for (const std::string& m : legalMoveTexts(position))
        if (m == move) return true;
    return false;
}

// The words of a "bestmove M [ponder P]" line: M, and P or "".
std::string bestMoveOf(const std::string& line) {
    if (line.rfind("bestmove ", 0) != 0) return "";
    const std::string rest = line.substr(9);
    return rest.substr(0, rest.find(' '));
}
std::string ponderMoveOf(const std::string& line) {
    const std::size_t at = line.find(" ponder ");
    return at == std::string::npos ? "" : line.substr(at + 8);
}

// A position text followed by one more move.
std::string after(const std::string& position, const std::string& move) {
    return position + (position.find(" moves") == std::string::npos ? " moves " : " ") + move;
}

const std::regex infoLine(
    "info depth \\d+|"
    "info currmove [a-h][1-8][a-h][1-8][nbrq]? currmovenumber \\d+|"
    "info time \\d+ nodes \\d+ nps \\d+ hashfull \\d+ cpuload \\d+|"
    "info( multipv \\d+)? time \\d+ nodes \\d+ nps \\d+ score (cp|mate) -?\\d+( lowerbound| upperbound)? depth \\d+ "
    "seldepth \\d+ pv( [a-h][1-8][a-h][1-8][nbrq]?)+|"
    "info string .*");

// Runs one go line and checks what comes back.
std::string runGo(test::EngineProcess& engine, const std::string& position, const std::string& go,
                  int timeoutMs = 20000) {
    std::vector<std::string> seen;
    const std::string best = test::searchBestMove(engine, position, go, timeoutMs, &seen);
    for (std::size_t i = 0; i + 1 < seen.size(); ++i)
        if (seen[i] != "TROSKAV " TROSKAV_VERSION " w32") {
            EXPECT_TRUE(std::regex_match(seen[i], infoLine)) << seen[i];
        }
    const std::string move = bestMoveOf(best);
    // A ponder move is a legal reply to the best move.
    const std::string ponder = ponderMoveOf(best);
    if (!ponder.empty() && !move.empty()) {
        EXPECT_TRUE(isLegal(after(position, move), ponder)) << best;
    }
    return move;
}

}  // namespace

// With one search thread and with four.
class GoWithThreads : public ::testing::TestWithParam<int> {};

TEST_P(GoWithThreads, EveryKindOfLimitEndsWithALegalMove) {
    test::EngineProcess engine;
    engine.send("setoption name Threads value " + std::to_string(GetParam()));
    ASSERT_TRUE(engine.ready());
    const struct {
        const char* position;
        const char* go;
    } cases[] = {
        {"startpos", "go depth 6"},
        {"startpos moves e2e4 e7e5 g1f3", "go movetime 200"},
        {"startpos moves d2d4", "go wtime 3000 btime 3000 winc 0 binc 0 movestogo 20"},
        {"fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", "go nodes 20000"},
        {"fen 8/8/8/8/8/5k2/1p6/5K2 b - - 0 1", "go depth 8 searchmoves b2b1q b2b1r"},
        // Illegal searchmoves are left out; with none left the root is not restricted.
        {"fen 8/8/8/8/8/5k2/1p6/5K2 b - - 0 1", "go depth 8 searchmoves b2b1 e2e4 b2b1r f3f2"},
        {"fen 8/8/8/8/8/5k2/1p6/5K2 b - - 0 1", "go depth 8 searchmoves a1a2 b2b1 f3e3e"},
        {"startpos", "go depth 6 searchmoves e2e5 e1g1 e7e5"},
        {"startpos", "go wtime 0 btime 0"},
        {"startpos", "go wtime -50 btime 100"},
        {"startpos", "go wtime 5 btime 99999999999999999"},
        {"startpos", "go depth"},  // a keyword without its value is absent: stopped below
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        if (std::string(c.go) == "go depth") {
            engine.send(std::string("position ") + c.position);
            engine.send(c.go);
            engine.send("stop");
            std::string best = engine.waitFor("bestmove ", 5000);
            EXPECT_TRUE(isLegal(c.position, bestMoveOf(best))) << best;
            continue;
        }
        const std::string move = runGo(engine, c.position, c.go);
        EXPECT_TRUE(isLegal(c.position, move)) << move;
        const std::string go = c.go;
        if (go.find("searchmoves b2b1q") != std::string::npos) {
            EXPECT_TRUE(move == "b2b1q" || move == "b2b1r");
        }
        // The only legal one of the list.
        if (go.find("searchmoves b2b1 e2e4") != std::string::npos) {
            EXPECT_EQ(move, "b2b1r");
        }
        // None legal: the mate in one of the whole position.
        if (go.find("searchmoves a1a2") != std::string::npos) {
            EXPECT_EQ(move, "b2b1q");
        }
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(5000), 0);
}

// With UCI_Chess960 the searches start from Chess960 positions and answer
// with legal moves, castling written as the king taking its own rook.
// movetime holds whatever else the go line says: the search ends by it or by
// the clock's own hard limit, whichever comes first, and the clock's shares
// for the moves to come do not end it sooner. White to move; hard limits in
// milliseconds (-1: none).
TEST(Go, MovetimeHoldsBesideAClock) {
    setup.set("startpos");
    const struct {
        const char* go;
        i64 overhead;
        i64 hard;
        bool clockShares;  // the normal, soft and easy limits apply
    } cases[] = {
        {"go movetime 400", 0, 400, false},
        {"go wtime 1000000 movetime 400", 0, 400, false},
        {"go wtime 100000 movetime 400", 0, 400, false},
        {"go movetime 400 wtime 100000 btime 100000 winc 1000 binc 1000", 0, 400, false},
        {"go wtime 100000 winc 1000 movestogo 5 movetime 400", 100, 400, false},
        {"go wtime 600 movetime 5000", 0, 290, false},  // the clock's hard limit comes first
        {"go wtime 600 movetime 5000", 100, 190, false},
        {"go btime 600 movetime 400", 0, 400, false},  // Black's clock is not White's
        {"go wtime 100000 movetime", 0, 49990, true},  // movetime without its value is absent
        {"go wtime 100000", 0, 49990, true},
        {"go depth 5", 0, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.go << " overhead " << c.overhead);
        search::GoRequest go;
        int perft = -1;
        ASSERT_FALSE(protocol::parseGo(pos, c.go, go, perft));
        ASSERT_EQ(perft, 0);
        for (int threads : {1, 4}) {
            const search::Limits l = search::limitsFor(go, c.overhead, White, threads);
            EXPECT_EQ(l.hard, c.hard < 0 ? search::NoLimit : c.hard * 1000);
            EXPECT_EQ(l.normal != search::NoLimit, c.clockShares);
        }
    }
    // The lines that hung or ran for seconds end on time.
    test::EngineProcess engine;
    ASSERT_TRUE(engine.ready());
    for (const char* go : {"go wtime 1000000 movetime 400", "go wtime 100000 movetime 400"}) {
        SCOPED_TRACE(go);
        const auto start = Clock::now();
        runGo(engine, "startpos", go);
        const long long took = millisSince(start);
        EXPECT_GE(took, 390);
        EXPECT_LT(took, 2500);  // 400 ms and a busy machine's delays
    }
}

TEST(Go, Chess960BestMovesAreLegal) {
    test::EngineProcess engine;
    engine.send("setoption name UCI_Chess960 value true");
    engine.send("isready");
    ASSERT_EQ(engine.waitFor("readyok", 30000), "readyok");
    const struct {
        const char* position;
        const char* go;
        const char* only;  // the moves searchmoves allows, or ""
    } cases[] = {
        {"fen nrkbbnrq/pppppppp/8/8/8/8/PPPPPPPP/NRKBBNRQ w GBgb - 0 1", "go depth 8", ""},
        {"fen bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1 moves e2e4 e7e5", "go depth 8", ""},
        {"fen 2r3kr/ppqb1ppp/2n1pn2/3p4/3P4/2NBPN2/PPQB1PPP/2R3KR w HChc - 6 10", "go depth 8", ""},
        {"fen rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1", "go depth 8 searchmoves b1h1 b1a1", "b1h1 b1a1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        // The checks here read the position under the same rules.
        test::Chess960Rules rules(setup.pos);
        const std::string move = runGo(engine, c.position, c.go);
        EXPECT_TRUE(isLegal(c.position, move)) << move;
        if (*c.only) {
            EXPECT_NE(std::string(c.only).find(move), std::string::npos) << move;
        }
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(5000), 0);
}

// A mate limit stops the search once a mate that short is proven; a limit
// beyond the longest mate a score can hold stops at any proven mate.
TEST(Go, MateInTwoIsFoundAndStops) {
    test::EngineProcess engine;
    ASSERT_TRUE(engine.ready());
    const std::string position = "fen 2k5/8/1K6/8/8/8/8/7R w - - 0 1";
    for (const char* limit : {"2", "600", "99999999999999999999"}) {
        SCOPED_TRACE(limit);
        engine.send("position " + position);
        const auto start = Clock::now();
        engine.send(std::string("go mate ") + limit);
        std::vector<std::string> seen;
        std::string best = engine.waitFor("bestmove ", 20000, &seen);
        EXPECT_LT(millisSince(start), 10000);  // it stops once the mate is proven
        EXPECT_TRUE(isLegal(position, bestMoveOf(best))) << best;
        ASSERT_GE(seen.size(), 2u);
        EXPECT_NE(seen[seen.size() - 2].find("score mate 2 "), std::string::npos) << seen[seen.size() - 2];
    }
}

TEST(Go, DeepIterationsOverMatesAndStalematesEnd) {
    // Mate in one, with stalemating moves beside it: nodes without a legal
    // move on the principal variation, searched to a great depth, must not
    // grow a tree of their own.
    test::EngineProcess engine;
    const std::string position = "fen 7k/5Q2/6K1/8/8/8/8/8 w - - 0 1";
    const auto start = Clock::now();
    const std::string best = runGo(engine, position, "go depth 120", 30000);
    EXPECT_LT(millisSince(start), 20000);
    EXPECT_TRUE(best == "f7g7" || best == "f7f8") << best;
    engine.send("quit");
    EXPECT_EQ(engine.wait(5000), 0);
}

TEST(Go, InfiniteSearchAnswersIsreadyAndStops) {
    test::EngineProcess engine;
    ASSERT_TRUE(engine.ready());
    engine.send("position startpos");
    test::searchInfinite(engine, 4, 10000);
    for (int i = 0; i < 20; ++i) engine.send("isready");
    for (int i = 0; i < 20; ++i) EXPECT_EQ(engine.waitFor("readyok", 2000), "readyok");
    engine.send("go depth 1");  // ignored while searching
    const auto stopSent = Clock::now();
    engine.send("stop");
    std::string best = engine.waitFor("bestmove ", 2000);
    EXPECT_LT(millisSince(stopSent), 500);
    EXPECT_TRUE(isLegal("startpos", bestMoveOf(best))) << best;
    // Nothing else follows: the ignored "go" started no search.
    engine.send("isready");
    EXPECT_EQ(engine.readLine(2000), "readyok");
}

// "go infinite" waits for "stop" however its search ends: at its last
// depth, reached at once in a mate in one, or without a legal move. The
// engine serves "isready" meanwhile.
TEST(Go, InfiniteSearchHoldsItsMoveUntilStop) {
    test::EngineProcess engine;
    ASSERT_TRUE(engine.ready());
    const struct {
        const char* position;
        const char* go;
        std::vector<std::string> moves;
    } cases[] = {
        {"fen 7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", "go infinite", {"f7f8", "f7g7"}},
        {"fen 7k/5Q2/6K1/8/8/8/8/8 w - - 0 1", "go depth 3 infinite", {"f7f8", "f7g7"}},
        {"fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go infinite", {"NULL"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.position) + " " + c.go);
        engine.send(std::string("position ") + c.position);
        engine.send(c.go);
        std::vector<std::string> seen;
        EXPECT_EQ(engine.waitFor("bestmove", 1500, &seen), "<timeout>");
        engine.send("isready");
        EXPECT_EQ(engine.waitFor("readyok", 2000, &seen), "readyok");
        engine.send("stop");
        const std::string best = engine.waitFor("bestmove ", 2000, &seen);
        EXPECT_NE(std::find(c.moves.begin(), c.moves.end(), bestMoveOf(best)), c.moves.end()) << best;
    }
    // The mate in one reached the last depth while it was held.
    engine.send("position fen 7k/5Q2/6K1/8/8/8/8/8 w - - 0 1");
    engine.send("go infinite");
    EXPECT_NE(engine.waitFor("info depth 125", 5000), "<timeout>");
    EXPECT_EQ(engine.waitFor("bestmove", 300), "<timeout>");
    engine.send("stop");
    EXPECT_NE(engine.waitFor("bestmove ", 2000), "<timeout>");
    // A held search with a depth ends at the end of input, as one without
    // limits does: nobody is left to say "stop".
    engine.send("go depth 3 infinite");
    EXPECT_EQ(engine.waitFor("bestmove", 1000), "<timeout>");
    engine.closeInput();
    EXPECT_NE(engine.waitFor("bestmove ", 10000), "<timeout>");
    EXPECT_EQ(engine.wait(10000), 0);
}

// "searchmoves" holds even when "stop" comes before the first depth ends:
// the move is one of the list, and no score is made up for it (a last line,
// if any, has a real depth).
TEST(Go, SearchmovesHoldWhenStoppedAtOnce) {
    test::EngineProcess engine;
    ASSERT_TRUE(engine.ready());
    for (int threads : {1, 2}) {
        engine.send("setoption name Threads value " + std::to_string(threads));
        ASSERT_TRUE(engine.ready());
        for (int i = 0; i < 40; ++i) {
            engine.send("position startpos\ngo searchmoves d2d4 c2c3\nstop");
            std::vector<std::string> seen;
            const std::string best = engine.waitFor("bestmove ", 5000, &seen);
            const std::string move = bestMoveOf(best);
            EXPECT_TRUE(move == "d2d4" || move == "c2c3") << best;
            for (const std::string& line : seen) {
                EXPECT_EQ(line.find(" depth 0 "), std::string::npos) << line;
                if (line.find(" score ") != std::string::npos) {
                    EXPECT_NE(line.find(" pv " + move), std::string::npos) << line;
                }
            }
        }
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(5000), 0);
}

// A large table is made ready before "readyok", so that the first searches
// after a Hash change and after a new game run at their usual speed instead
// of paying for the first touch of every page (which once left a search with
// a thousand nodes and its move seconds late).
TEST(Go, SearchesAfterALargeHashRunAtFullSpeed) {
    test::EngineProcess engine;
    engine.send("setoption name Hash value 2048");
    ASSERT_TRUE(engine.ready(120000));
    auto search = [&](const char* when) {
        SCOPED_TRACE(when);
        engine.send("position startpos");
        std::vector<std::string> seen;
        const auto start = Clock::now();
        engine.send("go movetime 100");
        ASSERT_EQ(engine.waitFor("bestmove ", 10000, &seen).rfind("bestmove ", 0), 0u);
        EXPECT_LT(millisSince(start), 5000);
        long long nodes = 0;
        for (const std::string& line : seen) {
            const std::size_t at = line.find(" nodes ");
            if (at != std::string::npos) nodes = std::stoll(line.substr(at + 7));
        }
        // Several hundred thousand at full speed; a table paid for during the
        // search gave about a thousand.
        EXPECT_GT(nodes, 3000);
    };
    search("first search");
    search("second search");
    engine.send("ucinewgame");
    ASSERT_TRUE(engine.ready(120000));
    search("after a new game");
    engine.send("quit");
    EXPECT_EQ(engine.wait(10000), 0);
}

// While pondering no bestmove may come, even when the search is over.
TEST(Go, PonderWaitsForPonderhitOrStop) {
    test::EngineProcess engine;
    ASSERT_TRUE(engine.ready());
    engine.send("position startpos moves e2e4");
    engine.send("go ponder depth 3 wtime 5000 btime 5000");
    std::vector<std::string> seen;
    EXPECT_EQ(engine.waitFor("bestmove", 500, &seen), "<timeout>");
    engine.send("isready");
    EXPECT_EQ(engine.waitFor("readyok", 2000), "readyok");
    engine.send("ponderhit");
    test::expectBestMove(engine, 2000);
    // "stop" ends a ponder search at once; "ponderhit" lets the clock run.
    engine.send("go ponder wtime 5000 btime 5000");
    engine.waitFor("info depth 2", 2000);
    engine.send("stop");
    test::expectBestMove(engine, 1000);
    engine.send("go ponder wtime 400 btime 400");
    engine.waitFor("info depth 2", 2000);
    const auto hit = Clock::now();
    engine.send("ponderhit");
    test::expectBestMove(engine, 2000);
    EXPECT_LT(millisSince(hit), 400);
}

// "go perft" and "bench" in a session run where "stop", "isready" and
// "quit" are served: "isready" is answered while they run, "stop" ends them
// without their total, and whole lines come out as they run.
TEST(Go, PerftAndBenchInASessionAreServedAndStopped) {
    static const std::regex wholeLine(
        "readyok|[a-h][1-8][a-h][1-8][nbrq]?: \\d+||Nodes searched: \\d+|\\d+ nodes \\d+ nps|"
        "position +\\d+: bestmove ([a-h][1-8][a-h][1-8][nbrq]?|NULL) +nodes +\\d+  [-/0-9a-zA-Z ]+");
    test::EngineProcess engine;
    ASSERT_TRUE(engine.ready());
    std::vector<std::string> seen;
    for (const char* task : {"go perft 12", "bench 40"}) {
        SCOPED_TRACE(task);
        engine.send(task);
        EXPECT_TRUE(engine.ready(10000));
        engine.send("stop");
        EXPECT_TRUE(engine.ready(10000));
    }
    // Finished tasks still give their total, and the commands of a script
    // that follow a task wait for it.
    engine.send("go perft 3\nposition startpos moves e2e4\ngo perft 2\nposition startpos");
    EXPECT_EQ(engine.waitFor("Nodes searched", 20000, &seen), "Nodes searched: 8902");
    EXPECT_EQ(engine.waitFor("Nodes searched", 20000, &seen), "Nodes searched: 600");
    engine.send("bench 2");
    engine.waitFor("position 36", 60000, &seen);
    const std::string total = engine.readLine(20000);
    seen.push_back(total);
    EXPECT_TRUE(std::regex_match(total, std::regex("\\d+ nodes \\d+ nps"))) << total;
    // A setoption during a bench ends it first.
    engine.send("bench 40");
    engine.send("setoption name Hash value 8");
    EXPECT_TRUE(engine.ready(10000));
    runGo(engine, "startpos", "go depth 5");
    for (const std::string& line : seen) {
        if (line.rfind("TROSKAV", 0) != 0) {
            EXPECT_TRUE(std::regex_match(line, wholeLine)) << line;
        }
    }
    // Stopped tasks left no total behind.
    int totals = 0;
    for (const std::string& line : seen)
        totals += line.rfind("Nodes searched", 0) == 0 || line.find(" nps") != std::string::npos;
    EXPECT_EQ(totals, 3);
    // "quit" ends a long perft at once.
    engine.send("go perft 12");
    EXPECT_TRUE(engine.ready(10000));
    engine.send("quit");
    EXPECT_EQ(engine.wait(5000), 0);
}

// The bench searches with settings of its own: the session's options change
// neither its count nor are changed by it.
TEST(Go, BenchKeepsItsSettingsAndTheSessionsOptions) {
    test::EngineProcess engine;
    ASSERT_TRUE(engine.ready());
    auto benchTotal = [&] {
        engine.send("bench 3");
        engine.waitFor("position 36", 60000);
        const std::string total = engine.readLine(20000);
        return total.substr(0, total.find(" nodes"));
    };
    const std::string plain = benchTotal();
    engine.send("setoption name MultiPV value 3\nsetoption name UCI_ShowWDL value true");
    engine.send("setoption name UCI_LimitStrength value true\nsetoption name Move Overhead value 50");
    EXPECT_EQ(benchTotal(), plain);
    // The options still hold for the game's searches (at full strength, whose
    // lines are all reported).
    engine.send("setoption name UCI_LimitStrength value false");
    std::vector<std::string> seen;
    test::searchBestMove(engine, "startpos", "go depth 4", 20000, &seen);
    bool thirdLine = false;
    for (const std::string& line : seen)
        thirdLine =
            thirdLine || (line.find(" multipv 3 ") != std::string::npos && line.find(" wdl ") != std::string::npos);
    EXPECT_TRUE(thirdLine);
    engine.send("quit");
    EXPECT_EQ(engine.wait(5000), 0);
}

TEST(Go, QuitDuringASearchEndsWithStatusZero) {
    test::EngineProcess engine;
    ASSERT_TRUE(engine.ready());
    engine.send("position startpos");
    test::searchInfinite(engine, 3, 10000);
    engine.send("quit");
    EXPECT_EQ(engine.wait(3000), 0);
}

TEST(Go, NoLegalMove) {
    test::EngineProcess engine;
    ASSERT_TRUE(engine.ready());
    // Checkmated and stalemated sides have nothing to play.
    for (const char* position :
         {"fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}) {
        engine.send(std::string("position ") + position);
        engine.send("go depth 5");
        std::vector<std::string> seen;
        EXPECT_EQ(engine.waitFor("bestmove ", 5000, &seen), "bestmove NULL");
        ASSERT_GE(seen.size(), 2u);
        EXPECT_NE(seen[seen.size() - 2].find(" pv NULL"), std::string::npos) << seen[seen.size() - 2];
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, GoWithThreads, ::testing::Values(1, 4));

// Two engines play short games through pipes with a clock kept here, as a
// front end does: every move must be legal and in time.
TEST(Go, SelfPlayGamesAreLegalAndInTime) {
    const char* openings[] = {"",          "e2e4 e7e5", "d2d4 d7d5", "c2c4 e7e5", "g1f3 d7d5",
                              "e2e4 c7c5", "d2d4 g8f6", "e2e4 e7e6", "b1c3 d7d5", "f2f4 d7d5"};
    for (int game = 0; game < 10; ++game) {
        SCOPED_TRACE(game);
        test::EngineProcess white, black;
        std::string moves = openings[game];
        long long clock[2] = {600, 600};
        const long long increment = 10;
        // As a front end does, the clocks start once both engines are ready.
        for (test::EngineProcess* e : {&white, &black}) {
            e->send("ucinewgame");
            e->send("isready");
            ASSERT_EQ(e->waitFor("readyok", 30000), "readyok");
        }
        for (int ply = 0; ply < 40; ++ply) {
            const std::string position = "startpos" + (moves.empty() ? "" : " moves " + moves);
            if (legalMoveTexts(position).empty()) break;
            const int side = pos.whiteToMove ? 0 : 1;
            test::EngineProcess& engine = side == 0 ? white : black;
            engine.send("position " + position);
            const auto start = Clock::now();
            engine.send("go wtime " + std::to_string(clock[0]) + " btime " + std::to_string(clock[1]) + " winc " +
                        std::to_string(increment) + " binc " + std::to_string(increment));
            const std::string best = engine.waitFor("bestmove ", int(clock[side]) + 1000);
            clock[side] -= millisSince(start);
            ASSERT_GT(clock[side], 0) << "lost on time at ply " << ply;
            clock[side] += increment;
            ASSERT_EQ(best.rfind("bestmove ", 0), 0u) << best;
            const std::string move = bestMoveOf(best);
            ASSERT_TRUE(isLegal(position, move)) << position << " " << move;
            moves += (moves.empty() ? "" : " ") + move;
        }
    }
}
