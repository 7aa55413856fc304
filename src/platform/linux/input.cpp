// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input on a POSIX system: descriptor 0, whatever it is connected to.
#include "platform/input.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

std::size_t readInput(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = read(0, buffer, size);
        if (n > 0) return std::size_t(n);
        if (n < 0 && errno == EINTR) continue;
        return 0;  // end of file, or an error that ends input alike
    }
}

}  // namespace platform
