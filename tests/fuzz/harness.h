// SPDX-License-Identifier: GPL-3.0-or-later
// What both fuzzing harnesses share: the engine set up in-process with
// rejections as exceptions, and an input cut into the lines the engine's
// line reader would hand over.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "protocol/position.h"
#include "protocol/session.h"
#include "protocol/uci.h"

namespace fuzz {

// The harnesses' session, never destroyed (as the program's).
inline protocol::Session& engine() {
    static protocol::Session* const session = new protocol::Session;
    return *session;
}

// Output goes nowhere; "NYET" and "quit" throw instead of ending the
// process; the table is small.
inline void startEngine() {
    if (!std::freopen("/dev/null", "w", stdout)) return;
    engine().keepRunningOnRejection();
    engine().setOption("setoption name Hash value 4");
    protocol::initEngine(engine());
}

// Of the first 64 lines of the input, those the line reader would hand
// over, as it hands them over: without the newline and a trailing carriage
// return. A line over 65535 characters or holding a NUL is left out.
inline std::vector<std::string> linesOf(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (int count = 0; start <= text.size() && count < 64; ++count) {
        const std::size_t nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        start = nl == std::string::npos ? text.size() + 1 : nl + 1;
        if (line.size() > 65535 || line.find('\0') != std::string::npos) continue;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace fuzz
