// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/io.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/input.h"

namespace io {

namespace {

// Pending input: bytes [begin, end) of `buffer`. It holds at least one full
// line of the largest accepted length plus room for the next read.
constexpr std::size_t BufferSize = 4 * (MaxLineLength + 1);
char buffer[BufferSize];
std::size_t begin = 0, end = 0;
bool inputEnded = false;
// Set while the rest of an overlong line is being thrown away.
bool skipping = false;
// Set once an overlong line has been thrown away completely.
bool skippedLine = false;

// Blocks until more input is in the buffer or input has ended.
void fill() {
    if (inputEnded) return;
    if (begin > 0) {
        std::memmove(buffer, buffer + begin, end - begin);
        end -= begin;
        begin = 0;
    }
    const std::size_t n = platform::readInput(buffer + end, BufferSize - end);
    end += n;
    inputEnded = n == 0;  // end of file, or an error that ends input alike
}

// Drops the parts of an overlong line that are buffered. Returns the position
// of the next newline in the buffer, or nullptr.
char* scan() {
    for (;;) {
        char* nl = static_cast<char*>(std::memchr(buffer + begin, '\n', end - begin));
        if (skipping) {
            if (!nl) {
                begin = end = 0;
                return nullptr;
            }
            begin = std::size_t(nl - buffer) + 1;
            skipping = false;
            skippedLine = true;
            continue;
        }
        if (!nl && end - begin > MaxLineLength) {
            begin = end = 0;
            skipping = true;
            return nullptr;
        }
        if (nl && std::size_t(nl - (buffer + begin)) > MaxLineLength) {
            begin = std::size_t(nl - buffer) + 1;
            skippedLine = true;
            continue;
        }
        return nl;
    }
}

}  // namespace

ReadResult readLine(char* line) {
    for (;;) {
        char* nl = scan();
        if (skippedLine) {
            skippedLine = false;
            return ReadResult::TooLong;
        }
        if (nl || (inputEnded && end > begin && !skipping)) {
            std::size_t len = nl ? std::size_t(nl - (buffer + begin)) : end - begin;
            std::memcpy(line, buffer + begin, len);
            begin += len + (nl ? 1 : 0);
            if (len > 0 && line[len - 1] == '\r') --len;
            line[len] = 0;
            return ReadResult::Line;
        }
        if (inputEnded) return ReadResult::EndOfInput;
        fill();
    }
}

void say(const char* format, ...) {
    // The command loop and the search thread both write: one line at a time.
    static std::mutex outputMutex;
    std::lock_guard<std::mutex> lock(outputMutex);
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}

}  // namespace io
