#include "protocol/go.h"

#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "movegen/movegen.h"
#include "movegen/perft.h"
#include "protocol/io.h"
#include "protocol/position.h"

namespace protocol {

namespace {

constexpr i64 NoLimit = 0x0fffffffffffffffLL;

i64 depthLimit = 255;
i64 hardLimit = NoLimit;
// Depth of a "go perft" line; 0 when the line asked for a search.
int perftDepth = 0;

}  // namespace

const char* moveText(Move move, char* out) {
    if (!move) {
        std::strcpy(out, "NULL");
        return out;
    }
    out[0] = char('a' + ((move >> 6) & 7));
    out[1] = char('1' + ((move >> 9) & 7));
    out[2] = char('a' + (move & 7));
    out[3] = char('1' + ((move >> 3) & 7));
    const int kind = moveKind(move);
    out[4] = kind >= 4 ? "0123nbrq"[kind] : 0;
    out[5] = 0;
    return out;
}

void parseGo(const char* line) {
    depthLimit = 255;
    hardLimit = NoLimit;
    perftDepth = 0;
    char token[1024];
    auto next = [&](const char*& p) -> bool {
        while (*p == ' ' || *p == '\t') ++p;
        std::size_t len = 0;
        while (p[len] && p[len] != ' ' && p[len] != '\t') ++len;
        if (len == 0) return false;
        if (len >= sizeof token) nyet("NYET: token longer than %zu characters\n", sizeof token - 1);
        std::memcpy(token, p, len);
        token[len] = 0;
        p += len;
        return true;
    };
    const char* p = line;
    next(p);  // "go"
    while (next(p)) {
        // A keyword whose value is missing counts as absent.
        auto value = [&](i64& out) {
            const char* save = p;
            if (!next(p)) {
                p = save;
                return false;
            }
            out = std::strtoll(token, nullptr, 10);
            return true;
        };
        i64 n;
        if (!std::strcmp(token, "depth")) {
            if (value(n)) depthLimit = n > 1 ? n : 1;
        } else if (!std::strcmp(token, "movetime")) {
            if (value(n)) hardLimit = (n > 1 ? n : 1) * 1000;
        } else if (!std::strcmp(token, "wtime") || !std::strcmp(token, "btime") || !std::strcmp(token, "winc") ||
                   !std::strcmp(token, "binc")) {
            value(n);
        } else if (!std::strcmp(token, "infinite")) {
        } else if (!std::strcmp(token, "perft")) {
            if (value(n)) perftDepth = n < 1 ? 1 : n > 64 ? 64 : int(n);
        } else {
            nyet("NYET: %s\n", token);
        }
    }
}

void goCommand() {
    if (perftDepth > 0) {
        Move moves[movegen::MaxMoves];
        u64 counts[movegen::MaxMoves];
        int n = movegen::perftDivide(perftDepth, moves, counts);
        u64 total = 0;
        char text[6];
        for (int i = 0; i < n; ++i) {
            io::say("%s: %llu\n", moveText(moves[i], text), static_cast<unsigned long long>(counts[i]));
            total += counts[i];
        }
        io::say("\nNodes searched: %llu\n", static_cast<unsigned long long>(total));
    }
}

void stopSearch() {
    if (searching) throw SearchStopped{};
}

void timeCheck(int) {}

}  // namespace protocol
