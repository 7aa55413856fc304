// SPDX-License-Identifier: GPL-3.0-or-later
// A test file's own position. Included once by a test file (never by another
// header), it gives that file a `setup` game and its `pos` that no other
// test file shares, so the files' tests cannot reach each other's position.
#pragma once

#include "board/board.h"
#include "support/engine.h"

namespace {
// The position these tests set up: their own.
[[maybe_unused]] test::Game setup;
[[maybe_unused]] Position& pos = setup.pos;
}  // namespace
