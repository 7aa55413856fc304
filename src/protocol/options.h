// Reading "setoption" lines, apart from carrying them out, so that the
// parsing can be checked (and fuzzed) without touching the tables.
#pragma once

#include "board/types.h"

namespace protocol {

// The Hash option's range in MiB.
constexpr int MinHashMegabytes = 4;
constexpr int MaxHashMegabytes = 2048;

// The value of a "setoption name Hash value N" line (the name is matched on
// its first four characters, N must lie in the range); -1 for any other line
// or a value that is missing or out of range.
int hashOptionValue(const char* line);

}  // namespace protocol
