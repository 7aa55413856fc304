// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/io.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/input.h"

namespace io {

// Turns the bytes of standard input into lines of bounded length and writes the replies. read()
// loops: scan() looks for a newline in the pending bytes, and when there is nothing to hand over
// yet fill() blocks for more. Two flags carry an overlong line across passes: skipping while its
// rest is still arriving, skippedLine once its newline has been passed, which read() reports as
// one TooLong. printable() turns input text into a form that can be echoed.
void LineReader::fill() {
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

char* LineReader::scan() {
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
        // Exactly 65535 bytes without a newline are kept, as the next byte may be that newline;
        // one more and the line can no longer fit.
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

ReadResult LineReader::read() {
    for (;;) {
        char* nl = scan();
        // Tested before nl, which may already belong to the following line; that line stays in the
        // buffer and the next call finds it again.
        if (skippedLine) {
            skippedLine = false;
            return ReadResult::TooLong;
        }
        if (nl || (inputEnded && end > begin && !skipping)) {
            // A last line without a newline still counts once input has ended. scan() has kept len
            // within MaxLineLength, so the terminating zero fits in current.
            std::size_t len = nl ? std::size_t(nl - (buffer + begin)) : end - begin;
            std::memcpy(current, buffer + begin, len);
            begin += len + (nl ? 1 : 0);
            if (len > 0 && current[len - 1] == '\r') --len;
            current[len] = 0;
            return ReadResult::Line;
        }
        if (inputEnded) return ReadResult::EndOfInput;
        fill();
    }
}

namespace {

// The length of the valid UTF-8 sequence of a printable character that
// starts `text` (non-ASCII), or 0.
std::size_t sequenceLength(std::string_view text) {
    // Reading past the end gives 0, which is no continuation byte, so a sequence cut short is
    // rejected.
    const auto byte = [&text](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(0);
    std::size_t length;
    unsigned low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) length = 3;
    else if (lead >= 0xf0 && lead <= 0xf4) length = 4;
    else return 0;
    if (lead == 0xe0) low = 0xa0;                        // no overlong form
    else if (lead == 0xed) high = 0x9f;                  // no surrogate
    else if (lead == 0xf0) low = 0x90;                   // no overlong form
    else if (lead == 0xf4) high = 0x8f;                  // nothing beyond U+10FFFF
    else if (lead == 0xc2 && byte(1) <= 0x9f) return 0;  // a C1 control
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
    return length;
}

}  // namespace

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += char(c);
            ++i;
        } else if (const std::size_t n = c >= 0x80 ? sequenceLength(text.substr(i)) : 0) {
            out.append(text.substr(i, n));
            i += n;
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
            ++i;
        }
    }
    return out;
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
