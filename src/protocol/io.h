// Standard input and output of the protocol. Input is read from descriptor 0
// into our own buffer, so that "is a line waiting" and "read a line" always
// agree; every output line is one formatted write followed by a flush.
#pragma once

#include <cstddef>

namespace io {

// Longest line the engine accepts; longer lines are dropped whole.
constexpr std::size_t MaxLineLength = 65535;

enum class ReadResult { Line, TooLong, EndOfInput };

// Blocks until a line (without its newline and a trailing carriage return)
// is in `line` (room for MaxLineLength + 1 bytes), input ends, or an overlong
// line has been skipped.
ReadResult readLine(char* line);

// True when readLine would return without blocking. Never blocks.
bool lineWaiting();

// printf-style output of protocol text, flushed at once.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Redirects input to a file descriptor (for in-process tests).
void setInputDescriptor(int fd);

}  // namespace io
