// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input and output of the protocol. Input is read from standard
// input into the engine's own line buffer, which drops overlong lines whole;
// every output line is one formatted write followed by a flush.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace io {

// Longest line the engine accepts; longer lines are dropped whole.
constexpr std::size_t MaxLineLength = 65535;

enum class ReadResult { Line, TooLong, EndOfInput };

// Blocks until a line (without its newline and a trailing carriage return)
// is in `line` (room for MaxLineLength + 1 bytes), input ends, or an overlong
// line has been skipped.
ReadResult readLine(char* line);

// Text from the input as a reply may show it: printable ASCII and valid
// UTF-8 sequences of printable characters stay as they are, every other byte
// (a control character, a C1 control, a byte of no valid sequence) becomes
// \xNN.
std::string printable(std::string_view text);

// printf-style output of protocol text, flushed at once.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace io
