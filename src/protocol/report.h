// SPDX-License-Identifier: GPL-3.0-or-later
// Text the engine writes about a search: progress, principal variation,
// depth and current move, best move. The search makes the reports; this
// only puts them in the protocol's words.
#pragma once

#include "board/movetext.h"
#include "board/types.h"
#include "search/reporter.h"

namespace protocol {

// The board's move text ("e2e4", "e7e8q", "NULL" for 0), in which every
// report names its moves.
using board::moveText;
// "cp N" or "mate N"; `out` needs 24 bytes.
const char* scoreText(int score, char* out);

// The info lines of a search in the protocol's words.
class UciReporter : public search::Reporter {
public:
    // Called when a search starts (the processor time is measured from here).
    void start();
    void depthStarted(int plies) override;
    void currentMove(Move move, int number) override;
    void principalVariation(const search::PvReport& report) override;
    void progress(const search::ProgressReport& report) override;
    void bestMove(const search::BestMoveReport& report) override;

private:
    i64 startClock = 0;
};

}  // namespace protocol
