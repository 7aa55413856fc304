// SPDX-License-Identifier: GPL-3.0-or-later
// A test file's own in-process engine and the fixture of the suites that
// search with it. Included once by a test file (never by another header), it
// gives that file an engine no other test file shares.
#pragma once

#include <gtest/gtest.h>

#include "protocol/session.h"
#include "support/engine.h"

namespace {
// The engine these tests set up positions in and search with: their own.
[[maybe_unused]] protocol::Session& engine() {
    static protocol::Session instance;
    return instance;
}

// A suite that searches with that engine, started once for the suite as
// start-up starts the command loop's (test::startEngine).
class EngineSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::startEngine(engine()); }
};
}  // namespace
