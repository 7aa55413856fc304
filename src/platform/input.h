// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input as a stream of bytes, whether it is a pipe from a front
// end, a file, or a console with a person typing. Line handling (the
// buffer, "\n" and "\r\n", overlong lines) is the protocol's business.
#pragma once

#include <cstddef>

namespace platform {

// Reads at most `size` bytes into `buffer`, blocking until some are there;
// returns how many, or 0 when input has ended (or failed for good).
std::size_t readInput(char* buffer, std::size_t size);

}  // namespace platform
