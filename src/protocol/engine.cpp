#include "protocol/engine.h"

#include "board/attacks.h"
#include "eval/gain.h"

namespace protocol {

void evaluatePosition() { board::computeAttackFacts(); }

void resetSearchState() {}

void clearSearchTables() {}

void clearGainTable() { eval::clearGain(); }

}  // namespace protocol
