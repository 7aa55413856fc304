#include "protocol/engine.h"

#include "eval/evaluate.h"
#include "eval/gain.h"
#include "search/root.h"
#include "search/tt.h"

namespace protocol {

void evaluatePosition() { eval::evaluate(eval::WidestLow, eval::WidestHigh, 0); }

void resetSearchState() { search::resetRootState(); }

void clearSearchTables() {
    search::clearHashIfUsed();
    eval::clearEvalCache();
}

void clearGainTable() { eval::clearGain(); }

}  // namespace protocol
