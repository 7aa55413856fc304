// SPDX-License-Identifier: GPL-3.0-or-later
// The UCI process driver that the match tool and the engine tests share,
// against small shell scripts that end, hide behind helpers and refuse
// input as a faulty engine would.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>

#include <chrono>
#include <string>

#include "driver/uci_process.h"

namespace {

using driver::Clock;
using driver::Read;

Clock::time_point in(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

// A stand-in engine: a shell script.
bool startScript(driver::UciProcess& p, const std::string& script) { return p.start({"/bin/sh", "-c", script}); }

}  // namespace

// Line ends of either system, a last line without its newline, and an
// ending that is named with its status.
TEST(UciProcess, LinesAndTheEnd) {
    driver::UciProcess p;
    ASSERT_TRUE(startScript(p, "printf 'id name x\\r\\nuciok\\nlast'; exit 3"));
    std::string line;
    for (const char* expected : {"id name x", "uciok", "last"}) {
        ASSERT_EQ(p.readLine(line, in(30000)), Read::Line);
        EXPECT_EQ(line, expected);
    }
    EXPECT_EQ(p.readLine(line, in(30000)), Read::Closed);
    EXPECT_FALSE(p.running());
    EXPECT_EQ(p.deathText(), "exited with status 3");
    EXPECT_FALSE(p.send("isready"));
    EXPECT_EQ(p.wait(in(30000)), 3);
}

// An engine that has ended counts as gone even while a helper it started
// holds its output open; stopping it ends the helper with it.
TEST(UciProcess, AnEndedEngineIsGoneWhateverHoldsItsOutput) {
    driver::UciProcess p;
    ASSERT_TRUE(startScript(p, "sleep 60 & echo started; exit 0"));
    std::string line;
    ASSERT_EQ(p.readLine(line, in(30000)), Read::Line);
    EXPECT_EQ(line, "started");
    const auto start = Clock::now();
    EXPECT_EQ(p.readLine(line, in(30000)), Read::Closed);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(p.deathText(), "exited with status 0");
    p.stop(false);
    EXPECT_EQ(p.pid(), -1);
}

// A write to an engine that closed its input fails and says so; what it
// wrote before can still be read.
TEST(UciProcess, AnEngineThatClosedItsInput) {
    driver::UciProcess p;
    ASSERT_TRUE(startScript(p, "exec 0<&-; echo closed; sleep 60"));
    std::string line;
    ASSERT_EQ(p.readLine(line, in(30000)), Read::Line);
    EXPECT_FALSE(p.send("uci"));
    EXPECT_FALSE(p.running());
    EXPECT_EQ(p.deathText(), "closed its input");
    EXPECT_EQ(p.wait(in(0)), -1);  // still running: killed
}

// Signals that interrupt the driver's waits (a timer, a child ending)
// neither lose a line nor end the wait early.
TEST(UciProcess, InterruptedWaitsGoOn) {
    struct sigaction action {
    }, saved{};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: the calls see EINTR
    ASSERT_EQ(sigaction(SIGALRM, &action, &saved), 0);
    const itimerval every{{0, 1000}, {0, 1000}}, off{};
    setitimer(ITIMER_REAL, &every, nullptr);
    driver::UciProcess p;
    const bool started = startScript(p, "read command; sleep 0.3; echo \"$command\"; sleep 0.3; echo done");
    std::string first, second;
    const bool sent = started && p.send("isready");
    const Read a = p.readLine(first, in(30000)), b = p.readLine(second, in(30000));
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &saved, nullptr);
    ASSERT_TRUE(sent);
    EXPECT_EQ(a, Read::Line);
    EXPECT_EQ(first, "isready");
    EXPECT_EQ(b, Read::Line);
    EXPECT_EQ(second, "done");
    EXPECT_EQ(p.wait(in(30000)), 0);
}
