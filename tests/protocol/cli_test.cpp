// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/engine.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What the engine writes on standard error for a command line.
std::string errorsOf(const std::string& args) {
    std::string text;
    if (FILE* p = popen(("'" TROSKAV_BINARY "' " + args + " 2>&1 >/dev/null </dev/null").c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
        pclose(p);
    }
    return text;
}

}  // namespace

TEST(CommandLine, HelpVersionAndUnknownArguments) {
    test::RunResult help = test::runEngine("", {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(contains(help.output, "usage: troskav")) << help.output;
    EXPECT_TRUE(contains(help.output, "man troskav")) << help.output;
    test::RunResult version = test::runEngine("", {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "TROSKAV " TROSKAV_VERSION " w32\n");
    // Each rejected command line names the argument at fault, then gives the
    // usage.
    const struct {
        const char* args;
        const char* named;
    } rejected[] = {
        {"--frobnicate", "unknown argument '--frobnicate'"},
        {"bench x", "bench takes a depth in plies, not 'x'"},
        {"-h", "unknown argument '-h'"},
        {"bench 5 6", "unexpected argument '6' after 'bench'"},
        {"--version now", "unexpected argument 'now' after '--version'"},
    };
    for (const auto& [bad, named] : rejected) {
        std::vector<std::string> args;
        std::string word;
        for (const char* c = bad;; ++c) {
            if (*c == ' ' || !*c) {
                args.push_back(word);
                word.clear();
                if (!*c) break;
            } else {
                word += *c;
            }
        }
        test::RunResult r = test::runEngine("uci\n", args);
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_EQ(r.output, "") << bad;  // the usage goes to standard error
        const std::string errors = errorsOf(bad);
        EXPECT_EQ(errors.rfind(std::string("troskav: ") + named + "\n", 0), 0u) << errors;
        EXPECT_TRUE(contains(errors, "usage: troskav")) << errors;
    }
}

// An engine that cannot have the memory it starts with (25 MB of address
// space) says so on its output and ends with status 1, instead of aborting
// (bounded by 30 s, though it ends at once).
TEST(CommandLine, StartingWithoutMemorySaysSo) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
    FILE* run =
        ::popen("ulimit -v 25000 && echo quit | timeout 30 " TROSKAV_BINARY " 2>/dev/null; echo status $?", "r");
    ASSERT_NE(run, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, run)) output += buffer;
    ::pclose(run);
    EXPECT_EQ(output, "info string not enough memory for the engine\nstatus 1\n");
}

// The bench node count is what commits quote: it must not vary between runs.
TEST(CommandLine, BenchIsDeterministic) {
    test::RunResult first = test::runEngine("", {"bench", "7"});
    test::RunResult second = test::runEngine("", {"bench", "7"});
    EXPECT_EQ(first.status, 0);
    auto lines1 = test::lines(first.output), lines2 = test::lines(second.output);
    ASSERT_GE(lines1.size(), 32u);
    ASSERT_EQ(lines1.size(), lines2.size());
    for (std::size_t i = 1; i + 1 < lines1.size(); ++i) EXPECT_EQ(lines1[i], lines2[i]);
    const std::string last1 = lines1.back(), last2 = lines2.back();
    EXPECT_EQ(last1.substr(0, last1.find(" nodes")), last2.substr(0, last2.find(" nodes")));
    EXPECT_TRUE(contains(last1, " nodes ") && contains(last1, " nps")) << last1;
    // The UCI command gives the same count (it runs as a search does, so the
    // end of input waits for it where "quit" would end it).
    test::RunResult uci = test::runEngine("bench 7\n");
    EXPECT_EQ(test::lines(uci.output).back().substr(0, last1.find(" nodes")), last1.substr(0, last1.find(" nodes")));
}

// Peak memory is the table and a few MiB more.
TEST(CommandLine, PeakMemoryIsTheTableAndLittleMore) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' shadow memory is not the engine's";
#endif
    constexpr long MiB = 1024;
    // Once ready, a table is resident (a search must not pay for its pages),
    // and nothing else costs much.
    test::EngineProcess idle;
    idle.send("setoption name Hash value 1024");
    ASSERT_TRUE(idle.ready(120000));
    EXPECT_GE(idle.peakKilobytes(), 1024 * MiB);
    EXPECT_LT(idle.peakKilobytes(), (1024 + 64 + 16) * MiB);
    // The default table that start-up begins to make resident may be in the
    // peak before a smaller size replaces it.
    test::EngineProcess searched;
    searched.send("setoption name Hash value 16");
    searched.send("position startpos");
    searched.send("go depth 9");
    test::expectBestMove(searched, 60000);
    const long peak = searched.peakKilobytes();
    EXPECT_GT(peak, 16 * MiB);
    EXPECT_LE(peak, (64 + 16) * MiB);
}
