// SPDX-License-Identifier: GPL-3.0-or-later
// Evaluation benchmark: full evaluations per second over a fixed set of
// varied positions.
#pragma once

namespace protocol {

class Session;

// Evaluates the built-in positions in a loop for about a second (the
// evaluation cache is bypassed, so every call is a full evaluation) and
// prints the rate. Leaves the initial position set up.
void runEvalBench(Session& session);

}  // namespace protocol
