#include "protocol/options.h"

#include <cstdlib>
#include <cstring>

namespace protocol {

int hashOptionValue(const char* line) {
    const char* name = std::strstr(line, "name ");
    const char* value = std::strstr(line, "value ");
    if (!name || !value || name > value) return -1;
    // The name runs up to "value "; compare its first four characters.
    const std::size_t nameLength = std::size_t(value - (name + 5));
    if (nameLength < 4 || std::strncmp(name + 5, "Hash", 4) != 0) return -1;
    char* end = nullptr;
    const long n = std::strtol(value + 6, &end, 10);
    if (end == value + 6 || n < MinHashMegabytes || n > MaxHashMegabytes) return -1;
    return int(n);
}

}  // namespace protocol
