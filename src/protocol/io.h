// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input and output of the protocol. Input is read from standard
// input into the session's line reader, which drops overlong lines whole;
// every output line is one formatted write followed by a flush.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace io {

// Longest line the engine accepts; longer lines are dropped whole.
constexpr std::size_t MaxLineLength = 65535;

enum class ReadResult { Line, TooLong, EndOfInput };

// Standard input, line by line: it keeps the pending bytes and the line it
// hands over. A session has one.
class LineReader {
public:
    // Blocks until a line is in line() (without its newline and a trailing
    // carriage return), input ends, or an overlong line has been skipped.
    ReadResult read();
    const char* line() const { return current; }

private:
    // Blocks until more input is in the buffer or input has ended.
    void fill();
    // Drops the parts of an overlong line that are buffered. Returns the
    // position of the next newline in the buffer, or nullptr.
    char* scan();

    // Pending input: bytes [begin, end) of `buffer`. It holds at least one
    // full line of the largest accepted length plus room for the next read.
    static constexpr std::size_t BufferSize = 4 * (MaxLineLength + 1);
    char buffer[BufferSize];
    std::size_t begin = 0, end = 0;
    bool inputEnded = false;
    // Set while the rest of an overlong line is being thrown away.
    bool skipping = false;
    // Set once an overlong line has been thrown away completely.
    bool skippedLine = false;
    char current[MaxLineLength + 1] = "";
};

// Text from the input as a reply may show it: printable ASCII and valid
// UTF-8 sequences of printable characters stay as they are, every other byte
// (a control character, a C1 control, a byte of no valid sequence) becomes
// \xNN.
std::string printable(std::string_view text);

// printf-style output of protocol text, flushed at once.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace io
