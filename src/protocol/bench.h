// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmark: a fixed search over built-in positions, for comparing speed
// and for checking that a change leaves the search's node count alone.
#pragma once

namespace protocol {

class Session;

constexpr int DefaultBenchDepth = 11;

// Searches every bench position to `depth` plies (0 = the default) from a
// new game with a 16 MiB table, on one thread, with one line, at full
// strength and without win-draw-loss figures, in standard chess, with
// settings and a position of its own (the session's are left alone; its game
// starts afresh after it); prints one line per position, then
// "<nodes> nodes <nps> nps".
void runBench(Session& session, int depth);

}  // namespace protocol
