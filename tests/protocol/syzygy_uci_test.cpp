// SPDX-License-Identifier: GPL-3.0-or-later
// The tablebase options through the real binary: loading and its reports,
// bad paths, search scores against the tables, won endings played out.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "movegen/perft.h"
#include "protocol/report.h"
#include "search/syzygy.h"
#include "search/tablebase.h"
#include "support/engine.h"
#include "support/own_game.h"

namespace {

#if TROSKAV_SYZYGY

namespace fs = std::filesystem;

using search::syzygy::Wdl;

const std::string Tables = TROSKAV_TEST_DATA "/syzygy";

// Lines up to the first that starts with `prefix` (included); fails the test
// on a time-out.
std::vector<std::string> linesUntil(test::EngineProcess& engine, const std::string& prefix, int timeoutMs = 60000) {
    std::vector<std::string> seen;
    const std::string last = engine.waitFor(prefix, timeoutMs, &seen);
    EXPECT_EQ(last.rfind(prefix, 0), 0u) << "waiting for " << prefix
                                         << ", last line: " << (seen.empty() ? "" : seen.back());
    return seen;
}

// An engine past "uci" with the test tables loaded.
void startWithTables(test::EngineProcess& engine) {
    engine.send("uci");
    linesUntil(engine, "uciok", 10000);
    engine.send("setoption name SyzygyPath value " + Tables);
    engine.send("isready");
    const std::vector<std::string> lines = linesUntil(engine, "readyok", 30000);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "info string found 10 tablebases, up to 4 pieces");
}

// The score of the last line that has one, in centipawns (mates as +-30000).
int lastScore(const std::vector<std::string>& lines) {
    static const std::regex score(" score (cp|mate) (-?\\d+) ");
    int value = 0;
    bool found = false;
    for (const std::string& line : lines) {
        std::smatch m;
        if (!std::regex_search(line, m, score)) continue;
        const int n = std::stoi(m[2]);
        value = m[1] == "cp" ? n : n > 0 ? 30000 : -30000;
        found = true;
    }
    EXPECT_TRUE(found);
    return value;
}

std::string bestMoveOf(const std::vector<std::string>& lines) {
    if (lines.empty() || lines.back().rfind("bestmove ", 0) != 0) return "";
    // "bestmove M" or "bestmove M ponder P": the move is the second word.
    const std::string rest = lines.back().substr(9);
    return rest.substr(0, rest.find(' '));
}

// The game position's legal moves as texts, and whether it is in check.
std::set<std::string> legalMoves(bool* inCheck = nullptr) {
    Position& pos = setup.pos;
    Move moves[movegen::MaxMoves];
    const int n = movegen::legalMoves(pos, moves);
    std::set<std::string> texts;
    char text[6];
    for (int i = 0; i < n; ++i) texts.insert(protocol::moveText(moves[i], text));
    if (inCheck) {
        pos.computeAttackFacts();
        *inCheck =
            (pos.whiteToMove ? board::checkersOf<White>(*pos.curPly) : board::checkersOf<Black>(*pos.curPly)) != 0;
    }
    return texts;
}

class SyzygyEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(search::syzygy::init(Tables).largest, 4); }
    static void TearDownTestSuite() { search::syzygy::init(""); }
};

TEST_F(SyzygyEngine, OptionsAreListedAndEveryLoadIsReportedOnce) {
    test::EngineProcess engine;
    engine.send("uci");
    const std::vector<std::string> uci = linesUntil(engine, "uciok", 10000);
    const std::vector<std::string> expected = {
        "option name SyzygyPath type string default <empty>",
        "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
        "option name Syzygy50MoveRule type check default true",
        "option name SyzygyProbeLimit type spin default 7 min 0 max 7",
    };
    for (const std::string& option : expected) EXPECT_EQ(std::count(uci.begin(), uci.end(), option), 1) << option;
    const struct {
        std::string command, answer;
    } cases[] = {
        {"setoption name SyzygyPath value " + Tables, "info string found 10 tablebases, up to 4 pieces"},
        {"setoption name SyzygyPath value <empty>", "info string no tablebases found in <empty>"},
        {"setoption name syzygypath value " + Tables + ":" + Tables, "info string found 10 tablebases, up to 4 pieces"},
        {"setoption name SyzygyPath value", "info string no tablebases found in <empty>"},
    };
    for (const auto& c : cases) {
        engine.send(c.command);
        engine.send("isready");
        const std::vector<std::string> lines = linesUntil(engine, "readyok", 30000);
        ASSERT_EQ(lines.size(), 2u) << c.command;
        EXPECT_EQ(lines[0], c.answer);
    }
    // The other options say nothing.
    for (const char* set : {"setoption name SyzygyProbeDepth value 3", "setoption name Syzygy50MoveRule value false",
                            "setoption name SyzygyProbeLimit value 0"})
        engine.send(set);
    engine.send("isready");
    EXPECT_EQ(engine.readLine(10000), "readyok");
    engine.send("quit");
    EXPECT_EQ(engine.wait(10000), 0);
}

TEST_F(SyzygyEngine, BadPathsGiveOneLineAndTheEnginePlaysOn) {
    // A folder of truncated copies of the tables.
    const fs::path truncated = fs::temp_directory_path() / ("troskav-truncated-" + std::to_string(::getpid()));
    fs::create_directories(truncated);
    for (const auto& entry : fs::directory_iterator(Tables)) {
        const fs::path copy = truncated / entry.path().filename();
        fs::copy_file(entry.path(), copy, fs::copy_options::overwrite_existing);
        fs::resize_file(copy, fs::file_size(copy) / 2);
    }
    const struct {
        std::string name, path;
    } cases[] = {
        {"missing folder", Tables + "/no-such-folder"},
        {"a file", Tables + "/KRvK.rtbw"},
        {"truncated copies", truncated.string()},
        {"a 10,000-character path", std::string(10000, 'x')},
    };
    test::EngineProcess engine;
    engine.send("uci");
    linesUntil(engine, "uciok", 10000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.send("setoption name SyzygyPath value " + c.path);
        engine.send("isready");
        const std::vector<std::string> lines = linesUntil(engine, "readyok", 30000);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].rfind("info string no tablebases found in ", 0), 0u) << lines[0];
        EXPECT_LT(lines[0].size(), 2000u);
        const std::string fen = "8/8/8/8/8/2k5/8/R3K3 w - - 0 1";
        engine.send("position fen " + fen);
        engine.send("go depth 4");
        const std::string best = bestMoveOf(linesUntil(engine, "bestmove", 30000));
        setup.set("fen " + fen);
        EXPECT_TRUE(legalMoves().count(best)) << best;
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(10000), 0);
    fs::remove_all(truncated);
}

// Copies of the test tables damaged in the ways a hostile or broken file
// is: the header overwritten, random bytes behind the magic number, flipped
// bytes (all over, and only in the second half where the compressed data
// lies), a truncation that keeps the library's length rule, and tables of
// four pieces under five-piece names. KQvK stays good each time. Every
// damaged file the engine leaves out is named; then searches of endings
// from every table's material (probing thousands of positions, through
// whatever damaged tables were kept) each end with a legal move, and the
// engine quits cleanly.
TEST_F(SyzygyEngine, DamagedTablesNeverCrashTheEngine) {
    std::vector<fs::path> originals;
    for (const auto& entry : fs::directory_iterator(Tables)) originals.push_back(entry.path());
    std::sort(originals.begin(), originals.end());
    using Bytes = std::vector<char>;
    const auto read = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    };
    std::mt19937 random(20261225);
    const auto flip = [&random](Bytes& b, std::size_t from, int count) {
        for (int i = 0; i < count; ++i) b[from + random() % (b.size() - from)] ^= char(1 + random() % 255);
    };
    const struct {
        const char* name;
        std::function<void(Bytes&)> damage;
        int rounds = 1;     // each with other random bytes
        bool named = true;  // some damaged file is certainly left out
    } cases[] = {
        {"header bytes 4-63 set to 0xff",
         [](Bytes& b) { std::fill(b.begin() + 4, b.begin() + std::min<std::size_t>(64, b.size()), char(0xff)); }},
        {"random bytes behind the magic",
         [&](Bytes& b) {
             for (std::size_t i = 4; i < b.size(); ++i) b[i] = char(random());
         }},
        {"2000 flipped bytes", [&](Bytes& b) { flip(b, 4, 2000); }},
        {"200 flipped bytes in the second half", [&](Bytes& b) { flip(b, b.size() / 2, 200); }},
        {"5 flipped bytes in the second half", [&](Bytes& b) { flip(b, b.size() / 2, 5); }, 30, false},
        {"truncated to 16 more than a multiple of 64",
         [](Bytes& b) { b.resize(std::max<std::size_t>(80, b.size() / 2 / 64 * 64 + 16)); }},
    };
    const char* const fens[] = {
        "8/8/2k5/8/8/7r/8/3QK3 w - - 0 1",     // KQvKR
        "8/8/8/4k3/8/8/8/3QK3 b - - 0 1",      // KQvK
        "8/8/8/8/8/2k5/8/R3K3 w - - 0 1",      // KRvK
        "8/8/8/8/8/5k2/4p3/1R2K3 w - - 0 1",   // KRvKP
        "8/8/8/8/4k3/8/4P3/4K3 w - - 0 1",     // KPvK
        "8/8/8/3pP3/8/8/2k5/K7 w - d6 0 2",    // KPvKP
        "8/8/8/4k3/8/8/8/2B1K1N1 w - - 0 1",   // KBNvK
        "8/8/3k4/8/2n5/2K5/8/1B6 w - - 0 1",   // KBvKN
        "8/8/4k3/8/3P4/1r6/8/R3K3 w - - 0 1",  // KRPvKR, to reach the four-piece tables
    };
    test::EngineProcess engine;
    engine.send("uci");
    linesUntil(engine, "uciok", 10000);
    const fs::path folder = fs::temp_directory_path() / ("troskav-damaged-" + std::to_string(::getpid()));
    const auto search = [&](const std::string& what) {
        SCOPED_TRACE(what);
        engine.send("setoption name SyzygyPath value " + folder.string());
        engine.send("isready");
        const std::vector<std::string> lines = linesUntil(engine, "readyok", 60000);
        EXPECT_EQ(lines.size(), 2u);
        for (const char* fen : fens) {
            engine.send(std::string("position fen ") + fen);
            engine.send("go depth 7");
            const std::string best = bestMoveOf(linesUntil(engine, "bestmove", 60000));
            setup.set(std::string("fen ") + fen);
            EXPECT_TRUE(legalMoves().count(best)) << fen << ": " << best;
        }
        return lines.empty() ? std::string() : lines[0];
    };
    for (const auto& c : cases) {
        for (int round = 0; round < c.rounds; ++round) {
            fs::remove_all(folder);
            fs::create_directories(folder);
            for (const fs::path& original : originals) {
                Bytes bytes = read(original);
                if (original.filename().string().rfind("KQvK.", 0) != 0) c.damage(bytes);
                std::ofstream(folder / original.filename(), std::ios::binary)
                    .write(bytes.data(), std::streamsize(bytes.size()));
            }
            const std::string report = search(c.name);
            EXPECT_EQ(report.rfind("info string found ", 0), 0u) << c.name << ": " << report;
            if (c.named) {
                EXPECT_NE(report.find("; left out " + (folder / "K").string()), std::string::npos)
                    << c.name << ": " << report;
            }
            if (round == 0) std::printf("[ damaged  ] %s: %s\n", c.name, report.c_str());
        }
    }
    // Four-piece tables under five-piece names: the first 80 bytes of one,
    // and a whole one.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const Bytes krkr = read(fs::path(Tables) / "KQvKR.rtbw");
    std::ofstream(folder / "KRPvKR.rtbw", std::ios::binary).write(krkr.data(), 80);
    std::ofstream(folder / "KQPvKR.rtbw", std::ios::binary).write(krkr.data(), std::streamsize(krkr.size()));
    fs::copy_file(fs::path(Tables) / "KQvKR.rtbz", folder / "KQPvKR.rtbz");
    const std::string report = search("misnamed");
    EXPECT_EQ(report.rfind("info string no tablebases found in ", 0), 0u) << report;
    for (const char* name : {"KRPvKR.rtbw: ", "KQPvKR.rtbw: ", "KQPvKR.rtbz: "})
        EXPECT_NE(report.find((folder / name).string()), std::string::npos) << name << report;
    std::printf("[ damaged  ] misnamed: %s\n", report.c_str());
    engine.send("quit");
    EXPECT_EQ(engine.wait(30000), 0);
    fs::remove_all(folder);
}

// The private folder of links (TMPDIR/troskav-syzygy-PID-XXXXXX) goes
// however the engine ends: "quit", the end of its input, or SIGTERM, SIGINT
// or SIGHUP in the middle of a search. One that a killed engine left (its
// process gone) is removed when the next engine makes its own; one of a
// process that still runs, and other names, are left alone.
TEST_F(SyzygyEngine, NoPrivateFolderOutlivesTheEngine) {
    const fs::path temp = fs::temp_directory_path() / ("troskav-tmp-" + std::to_string(::getpid()));
    fs::create_directories(temp);
    const char* saved = std::getenv("TMPDIR");
    const std::string before = saved ? saved : "";
    ::setenv("TMPDIR", temp.c_str(), 1);
    const auto foldersOf = [&](int pid) {
        int n = 0;
        for (const auto& e : fs::directory_iterator(temp))
            n += e.path().filename().string().rfind("troskav-syzygy-" + std::to_string(pid) + "-", 0) == 0;
        return n;
    };
    // A process that has ended, for a stale folder's name.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const fs::path stale = temp / ("troskav-syzygy-" + std::to_string(gone) + "-AbC123");
    const fs::path live = temp / ("troskav-syzygy-" + std::to_string(::getpid()) + "-AbC123");
    const fs::path other = temp / ("troskav-syzygy-" + std::to_string(gone) + "-x");
    for (const fs::path& f : {stale, live, other}) fs::create_directories(f);
    fs::create_symlink(fs::path(Tables) / "KQvK.rtbw", stale / "KQvK.rtbw");
    const struct {
        const char* how;
        int signal;  // 0: "quit" (or the end of input, with close)
        bool close;
    } endings[] = {{"quit", 0, false},
                   {"end of input", 0, true},
                   {"SIGTERM", SIGTERM, false},
                   {"SIGINT", SIGINT, false},
                   {"SIGHUP", SIGHUP, false}};
    for (const auto& e : endings) {
        SCOPED_TRACE(e.how);
        test::EngineProcess engine;
        engine.send("setoption name SyzygyPath value " + Tables);
        ASSERT_TRUE(engine.ready());
        const int pid = engine.pid();
        EXPECT_EQ(foldersOf(pid), 1);
        EXPECT_FALSE(fs::exists(stale));
        engine.send("position fen 8/8/8/8/8/5k2/4p3/1R2K3 w - - 0 1");
        EXPECT_EQ(test::searchInfinite(engine, 2, 30000).rfind("info depth 2", 0), 0u);
        if (e.signal) {
            ::kill(pid, e.signal);
            EXPECT_EQ(engine.wait(30000), -1);
        } else if (e.close) {
            engine.closeInput();
            EXPECT_EQ(engine.wait(30000), 0);
        } else {
            engine.send("quit");
            EXPECT_EQ(engine.wait(30000), 0);
        }
        EXPECT_EQ(foldersOf(pid), 0);
    }
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(other));
    fs::remove_all(temp);
    if (saved) ::setenv("TMPDIR", before.c_str(), 1);
    else ::unsetenv("TMPDIR");
}

// Table files that change under a running engine never hang it, and no
// private folder outlives it however it ends:
// - a FIFO named like a table is refused at once (an open for reading would
//   wait for a writer for ever, with the loader's lock held);
// - a distance-to-zero file emptied, or swapped for a damaged one, between
//   the load and the first root probe that maps it is checked again there
//   and left out (the library called exit() on the empty one with the lock
//   held, which deadlocked the exit, and crashed on the damaged one);
// - every table truncated in the middle of a search: the engine plays on,
//   or at worst dies of the fault, but never waits;
// - output closed early (`| head -3`): the engine dies of SIGPIPE.
// Every wait is bounded as a front end's: 30 s for "readyok" on a cold,
// busy machine, 60 s for a "bestmove" of a shallow search, 30 s for the end.
TEST_F(SyzygyEngine, TablesThatChangeUnderTheEngineNeverHangIt) {
    const fs::path base = fs::temp_directory_path() / ("troskav-changing-" + std::to_string(::getpid()));
    const fs::path temp = base / "tmp", tables = base / "tables";
    const char* saved = std::getenv("TMPDIR");
    const std::string before = saved ? saved : "";
    ::setenv("TMPDIR", temp.c_str(), 1);
    const auto privateFolders = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(temp))
            n += e.path().filename().string().rfind("troskav-syzygy-", 0) == 0;
        return n;
    };
    const auto freshTables = [&] {
        fs::remove_all(base);
        fs::create_directories(temp);
        fs::create_directories(tables);
        for (const auto& entry : fs::directory_iterator(Tables))
            fs::copy_file(entry.path(), tables / entry.path().filename());
    };
    // A copy of KRvK.rtbz with every byte behind its header drawn at random.
    const auto damagedCopy = [&](const fs::path& to) {
        std::ifstream in(fs::path(Tables) / "KRvK.rtbz", std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        std::mt19937 random(5);
        for (std::size_t i = 64; i < bytes.size(); ++i) bytes[i] = char(random());
        std::ofstream(to, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    };
    const std::string krk = "fen 8/8/8/8/8/2k5/8/R3K3 w - - 0 1";
    const struct {
        const char* name;
        std::function<void()> beforeLoad, afterLoad;
        const char* report;  // what the load's line names as left out, or ""
    } cases[] = {
        {"FIFO",
         [&] {
             fs::remove(tables / "KQvKR.rtbw");
             ASSERT_EQ(::mkfifo((tables / "KQvKR.rtbw").c_str(), 0600), 0);
         },
         [] {}, "KQvKR.rtbw: not a file"},
        {"emptied DTZ", [] {}, [&] { fs::resize_file(tables / "KRvK.rtbz", 0); }, ""},
        {"damaged DTZ swapped in", [] {},
         [&] {
             damagedCopy(tables / "KRvK.new");
             fs::rename(tables / "KRvK.new", tables / "KRvK.rtbz");
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshTables();
        c.beforeLoad();
        test::EngineProcess engine;
        engine.send("setoption name SyzygyPath value " + tables.string());
        engine.send("isready");
        std::vector<std::string> lines;
        ASSERT_EQ(engine.waitFor("readyok", 30000, &lines), "readyok");
        ASSERT_EQ(lines.size(), 3u);  // the banner, the load's line, "readyok"
        EXPECT_NE(lines[1].find(c.report), std::string::npos) << lines[1];
        EXPECT_EQ(privateFolders(), 1);
        c.afterLoad();
        // Searched without the root's distances, or with them: a legal move.
        const std::string best = test::searchBestMove(engine, krk, "go depth 10", 60000);
        setup.set(krk);
        EXPECT_TRUE(legalMoves().count(best.substr(9, 4))) << best;
        ASSERT_TRUE(engine.ready());
        engine.send("quit");
        EXPECT_EQ(engine.wait(30000), 0);
        EXPECT_EQ(privateFolders(), 0);
    }
    {
        SCOPED_TRACE("every table truncated during a search");
        freshTables();
        // The engine's own fault handler, not the address sanitizer's, must
        // see the bus error (the sanitizer build only).
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        const std::string sanitizerBefore = sanitizer ? sanitizer : "";
        ::setenv("ASAN_OPTIONS", (sanitizerBefore + ":handle_segv=0:handle_sigbus=0").c_str(), 1);
        test::EngineProcess engine;
        if (sanitizer) ::setenv("ASAN_OPTIONS", sanitizerBefore.c_str(), 1);
        else ::unsetenv("ASAN_OPTIONS");
        engine.send("setoption name SyzygyPath value " + tables.string());
        ASSERT_TRUE(engine.ready());
        engine.send("position fen 8/8/4k3/8/3P4/1r6/8/R3K3 w - - 0 1");
        EXPECT_EQ(test::searchInfinite(engine, 2, 30000).rfind("info depth 2", 0), 0u);
        for (const auto& entry : fs::directory_iterator(tables)) fs::resize_file(entry.path(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        engine.send("stop");
        const std::string last = engine.waitFor("bestmove", 60000);
        EXPECT_TRUE(last.rfind("bestmove ", 0) == 0 || last == "<eof>") << last;
        engine.send("quit");
        const auto start = std::chrono::steady_clock::now();
        engine.wait(30000);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25)) << "it ended by itself";
        EXPECT_EQ(privateFolders(), 0);
        std::printf("[ truncated ] %s\n", last == "<eof>" ? "the engine died of the fault" : "the engine played on");
    }
    {
        SCOPED_TRACE("output closed");
        freshTables();
        const std::string command = "(printf 'setoption name SyzygyPath value " + tables.string() +
                                    "\\nisready\\nposition fen 8/8/4k3/8/3P4/1r6/8/R3K3 w - - 0 1\\ngo depth 40\\n'; "
                                    "sleep 3; echo quit) | timeout 60 " TROSKAV_BINARY " | head -3 > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(privateFolders(), 0);
    }
    fs::remove_all(base);
    if (saved) ::setenv("TMPDIR", before.c_str(), 1);
    else ::unsetenv("TMPDIR");
}

TEST_F(SyzygyEngine, SearchesAgreeWithTheTables) {
    const char* const positions[] = {
        "8/8/8/4k3/8/8/8/3QK3 b - - 0 1",    "8/8/8/8/8/2k5/8/R3K3 w - - 0 1",    "8/8/8/4k3/8/8/8/2B1K1N1 w - - 0 1",
        "8/8/8/8/4k3/8/4P3/4K3 w - - 0 1",   "8/8/8/8/4k3/8/4P3/4K3 b - - 0 1",   "8/8/8/3pP3/8/8/2k5/K7 w - d6 0 2",
        "8/8/8/8/8/5k2/4p3/1R2K3 b - - 0 1", "8/8/8/8/8/5k2/4p3/1R2K3 w - - 0 1", "8/8/3k4/8/8/2K5/8/1Q3r2 w - - 0 1",
        "8/8/3k4/8/8/2K5/8/1Q3r2 b - - 0 1", "8/8/3k4/8/2n5/2K5/8/1B6 w - - 0 1", "8/8/8/4k3/8/8/8/3QK3 w - - 96 80",
    };
    test::EngineProcess engine;
    startWithTables(engine);
    for (const char* fen : positions) {
        SCOPED_TRACE(fen);
        setup.set(std::string("fen ") + fen);
        search::syzygy::RootProbe probe;
        ASSERT_TRUE(search::syzygy::probeRoot(search::tablebasePosition(setup.pos), probe));
        search::syzygy::markBest(probe, true);
        const Wdl result = search::syzygy::effective(probe.wdl, true);
        std::set<std::string> kept;
        for (int i = 0; i < probe.count; ++i) {
            const search::syzygy::RootMove& m = probe.moves[i];
            std::string s = {char('a' + m.from % 8), char('1' + m.from / 8), char('a' + m.to % 8),
                             char('1' + m.to / 8)};
            if (m.promotion != search::syzygy::Promotion::None) s += " qrbn"[int(m.promotion)];
            if (m.keeps) kept.insert(s);
        }
        engine.send(std::string("position fen ") + fen);
        engine.send("go depth 10");
        const std::vector<std::string> lines = linesUntil(engine, "bestmove", 8000);
        const int score = lastScore(lines);
        if (result == Wdl::Win) EXPECT_GT(score, 0);
        else if (result == Wdl::Loss) EXPECT_LT(score, 0);
        else EXPECT_LT(std::abs(score), 100);
        EXPECT_TRUE(kept.count(bestMoveOf(lines))) << bestMoveOf(lines);
        // The reports count the probes.
        static const std::regex hits(" nps \\d+ tbhits \\d+ score ");
        EXPECT_TRUE(std::regex_search(lines[lines.size() - 2], hits)) << lines[lines.size() - 2];
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(10000), 0);
}

// At a root the tables know, every score the search reports (every line of
// a MultiPV search, every depth) says what the tables say: a draw (a cursed
// win under the fifty-move rule included) is cp 0, a win or a loss a score
// of the tablebase band or a mate of the right sign; the figures of
// UCI_ShowWDL are certain.
TEST_F(SyzygyEngine, EveryReportedScoreCarriesTheTablesVerdict) {
    const struct {
        const char* fen;
        bool rule50;
        int multiPV;
        int verdict;  // 1 win, 0 draw, -1 loss, side to move's view
    } cases[] = {
        {"8/8/8/4k3/8/8/8/2B1K3 w - - 0 1", true, 1, 0},    // KBvK
        {"8/8/3k4/8/2n5/2K5/8/1B6 w - - 0 1", true, 3, 0},  // KBvKN
        {"8/8/8/8/8/2k5/8/R3K3 w - - 0 1", true, 1, 1},     // KRvK
        {"8/8/8/8/8/2k5/8/R3K3 b - - 0 1", true, 2, -1},
        {"8/8/8/4k3/8/8/8/2B1K1N1 w - - 0 1", true, 3, 1},    // KBNvK
        {"8/8/8/4k3/8/8/8/2B1K1N1 w - - 90 70", true, 1, 0},  // a cursed win
        {"8/8/8/4k3/8/8/8/2B1K1N1 w - - 90 70", false, 1, 1},
        {"8/8/8/8/8/5k2/4p3/1R2K3 b - - 0 1", true, 1, -1},  // KRvKP
        {"7k/8/5K2/8/8/8/8/6Q1 w - - 0 1", true, 1, 1},      // KQvK, a short mate
    };
    test::EngineProcess engine;
    startWithTables(engine);
    engine.send("setoption name UCI_ShowWDL value true");
    static const std::regex scored(" score (cp|mate) (-?\\d+) wdl (\\d+) (\\d+) (\\d+) ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        engine.send(std::string("setoption name Syzygy50MoveRule value ") + (c.rule50 ? "true" : "false"));
        engine.send("setoption name MultiPV value " + std::to_string(c.multiPV));
        engine.send(std::string("position fen ") + c.fen);
        engine.send("go depth 12");
        const std::vector<std::string> lines = linesUntil(engine, "bestmove", 30000);
        int reports = 0;
        for (const std::string& line : lines) {
            if (line.find(" score ") == std::string::npos) continue;
            std::smatch m;
            ASSERT_TRUE(std::regex_search(line, m, scored)) << line;
            ++reports;
            const int n = std::stoi(m[2]);
            const bool mate = m[1] == "mate";
            const int figures[3] = {std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])};
            if (c.verdict == 0) {
                EXPECT_TRUE(!mate && n == 0) << line;
            } else {
                const int signedScore = c.verdict * n;
                EXPECT_TRUE(mate ? signedScore > 0 : signedScore > search::TbWinBound && signedScore <= search::TbWin)
                    << line;
            }
            EXPECT_EQ(figures[1 - c.verdict], 1000) << line;
        }
        EXPECT_GE(reports, 2 * c.multiPV);
    }
    engine.send("quit");
    EXPECT_EQ(engine.wait(10000), 0);
}

// The engine plays both sides from `fen` until the game ends; returns how:
// "mate", "stalemate", "fifty moves" or "too long", and the plies played.
std::string playOut(test::EngineProcess& engine, const std::string& fen, int& plies,
                    std::vector<int>* scores = nullptr) {
    std::string moves;
    for (plies = 0; plies < 300; ++plies) {
        setup.set("fen " + fen + (moves.empty() ? "" : " moves" + moves));
        bool inCheck = false;
        const std::set<std::string> legal = legalMoves(&inCheck);
        if (legal.empty()) return inCheck ? "mate" : "stalemate";
        if (setup.pos.curPly->rule50 >= 100) return "fifty moves";
        engine.send("position fen " + fen + (moves.empty() ? "" : " moves" + moves));
        engine.send("go nodes 40000");
        const std::vector<std::string> lines = linesUntil(engine, "bestmove", 8000);
        const std::string best = bestMoveOf(lines);
        if (!legal.count(best)) return "illegal move " + best + " after" + moves;
        if (scores) scores->push_back(lastScore(lines));
        moves += " " + best;
    }
    return "too long";
}

TEST_F(SyzygyEngine, WonEndingsAreMatedWithinTheFiftyMoveRule) {
    for (const char* fen : {"8/8/8/8/3k4/8/8/R3K3 w - - 0 1",        // KRvK, mate in 16
                            "8/8/3k4/8/8/2K5/2Q5/6r1 w - - 0 1"}) {  // KQvKR, no capture at hand
        SCOPED_TRACE(fen);
        test::EngineProcess engine;
        startWithTables(engine);
        int plies = 0;
        EXPECT_EQ(playOut(engine, fen, plies), "mate") << plies << " plies";
        engine.send("quit");
        EXPECT_EQ(engine.wait(10000), 0);
    }
}

TEST_F(SyzygyEngine, DrawnBishopAgainstKnightIsNeverAWin) {
    test::EngineProcess engine;
    startWithTables(engine);
    int plies = 0;
    std::vector<int> scores;
    const std::string end = playOut(engine, "8/8/3k4/8/2n5/2K5/8/1B6 w - - 0 1", plies, &scores);
    // Short of a blunder the game is drawn by the fifty-move rule (or a
    // capture leaves bare kings, which the engine plays on as a draw).
    EXPECT_NE(end, "mate");
    for (const int s : scores) EXPECT_EQ(s, 0);  // the tables' draw, whatever the search thought
    engine.send("quit");
    EXPECT_EQ(engine.wait(10000), 0);
}

#endif

}  // namespace
