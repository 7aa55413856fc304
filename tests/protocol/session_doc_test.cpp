// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "support/engine.h"

namespace {

// Times and speeds differ from run to run; everything else must match.
std::string withoutTimes(const std::string& line) {
    static const std::regex varying("(time|nps|hashfull|cpuload) \\d+");
    return std::regex_replace(line, varying, "$1 _");
}

}  // namespace

// The example session of the protocol page (doc/protocol.md), replayed
// against the real binary.
TEST(ProtocolDoc, ExampleSessionIsWhatTheEngineSays) {
    std::ifstream in(TROSKAV_PROTOCOL_DOC);
    ASSERT_TRUE(in) << TROSKAV_PROTOCOL_DOC;
    std::vector<std::string> session;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line == "<!-- session -->") inside = true;
        else if (line == "<!-- end of session -->") inside = false;
        else if (inside && (line.rfind("> ", 0) == 0 || line.rfind("< ", 0) == 0 || line == "< "))
            session.push_back(line);
        // A build without the tablebase library lists no Syzygy options.
        if (!TROSKAV_SYZYGY && !session.empty() && session.back().rfind("< option name Syzygy", 0) == 0)
            session.pop_back();
    }
    ASSERT_GT(session.size(), 10u);
    test::EngineProcess engine;
    for (const std::string& step : session) {
        if (step[0] == '>') {
            engine.send(step.substr(2));
        } else {
            const std::string expected = step.size() > 2 ? step.substr(2) : "";
            EXPECT_EQ(withoutTimes(engine.readLine(10000)), withoutTimes(expected));
        }
    }
    EXPECT_EQ(engine.wait(5000), 0);
}
