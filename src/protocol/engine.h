// Engine-wide operations that the protocol layer triggers and that reach
// into the evaluation and the search.
#pragma once

namespace protocol {

// Full evaluation of curPly with the widest window and no move; fills the
// record's attack facts.
void evaluatePosition();
// Forgets what the previous searches of a game left for the next one.
void resetSearchState();
// Clears the transposition and PV tables, their age and the evaluation cache.
void clearSearchTables();
// Clears the table of the largest positional gain per piece and move.
void clearGainTable();

}  // namespace protocol
