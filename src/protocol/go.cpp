#include "protocol/go.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "board/board.h"
#include "board/makemove.h"
#include "movegen/movegen.h"
#include "movegen/perft.h"
#include "protocol/io.h"
#include "protocol/position.h"
#include "protocol/report.h"
#include "protocol/uci.h"
#include "search/root.h"
#include "search/tt.h"

namespace protocol {

using namespace board;

namespace {

// Depth of a "go perft" line; 0 when the line asked for a search.
int perftDepth = 0;
// Limits front ends add to the clock: 0 = none.
i64 nodeLimit = 0;
i64 mateLimit = 0;
// Set while a "go ponder" search waits for "ponderhit"; the clock limits
// are then measured from `limitStart`.
u8 pondering = 0;
i64 limitStart = 0;
// Set once standard input has ended during a search.
bool inputClosed = false;

bool isMoveText(const char* t) {
    std::size_t n = std::strlen(t);
    return (n == 4 || n == 5) && t[0] >= 'a' && t[0] <= 'h' && t[1] >= '1' && t[1] <= '8' && t[2] >= 'a' &&
           t[2] <= 'h' && t[3] >= '1' && t[3] <= '8';
}

// A clock value in milliseconds as microseconds, kept far from overflow.
i64 clockMicros(i64 ms) {
    const i64 cap = 1000000000000LL;  // about 30 years
    return (ms > cap ? cap : ms < -cap ? -cap : ms) * 1000;
}

}  // namespace

i64 nowMicros() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() * 1000;
}

i64 processorMillis() { return i64(std::clock()) * 1000 / CLOCKS_PER_SEC; }

bool inputAvailable() { return io::lineWaiting(); }

void parseGo(const char* line) {
    lastInfoTime = 0;
    depthLimit = 255;
    hardLimit = NoLimit;
    perftDepth = 0;
    nodeLimit = mateLimit = 0;
    pondering = 0;
    search::restrictCount = 0;
    bool haveWtime = false, haveBtime = false;
    i64 wtime = 0, btime = 0, winc = 0, binc = 0, movesToGo = 0;

    char token[1024];
    const char* p = line;
    auto next = [&]() -> bool {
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
    // The value after a keyword; a keyword at the end of the line counts as absent.
    auto value = [&](i64& out) {
        if (!next()) return false;
        out = std::strtoll(token, nullptr, 10);
        return true;
    };
    next();  // the "go" itself
    while (next()) {
        i64 n;
        if (!std::strcmp(token, "depth")) {
            if (value(n)) depthLimit = n > 1 ? n : 1;
        } else if (!std::strcmp(token, "movetime")) {
            if (value(n)) hardLimit = clockMicros(n > 1 ? n : 1);
        } else if (!std::strcmp(token, "wtime")) {
            haveWtime = value(wtime);
        } else if (!std::strcmp(token, "btime")) {
            haveBtime = value(btime);
        } else if (!std::strcmp(token, "winc")) {
            value(winc);
        } else if (!std::strcmp(token, "binc")) {
            value(binc);
        } else if (!std::strcmp(token, "infinite")) {
        } else if (!std::strcmp(token, "movestogo")) {
            value(movesToGo);
        } else if (!std::strcmp(token, "nodes")) {
            if (value(n)) nodeLimit = n > 1 ? n : 1;
        } else if (!std::strcmp(token, "mate")) {
            // Mate scores reach 512 moves; a larger limit stops at any
            // proven mate (and keeps the score threshold from overflowing).
            if (value(n)) mateLimit = n > 1 ? (n < 512 ? n : 512) : 1;
        } else if (!std::strcmp(token, "ponder")) {
            pondering = 1;
        } else if (!std::strcmp(token, "searchmoves")) {
            // Moves follow until a word that is no move text.
            for (const char* save = p; next(); save = p) {
                if (!isMoveText(token)) {
                    p = save;
                    break;
                }
                Move m = moveFromText(token);
                if (std::strlen(token) == 5) {
                    const char* kinds = "nbrq";
                    const char* k = std::strchr(kinds, token[4]);
                    if (k) m |= Move(PromoKnight + (k - kinds)) << 12;
                }
                if (m && search::restrictCount < movegen::MaxMoves) search::restrictTo[search::restrictCount++] = m;
            }
        } else if (!std::strcmp(token, "perft")) {
            if (value(n)) perftDepth = n < 1 ? 1 : n > 64 ? 64 : int(n);
        } else {
            nyet("NYET: %s\n", token);
        }
    }
    normalLimit = softLimit = easyLimit = NoLimit;
    const bool given = whiteToMove ? haveWtime : haveBtime;
    if (!given) {
        untimed = 1;
        return;
    }
    const i64 t = clockMicros(whiteToMove ? wtime : btime);
    const i64 inc = clockMicros(whiteToMove ? winc : binc);
    hardLimit = t / 2 - 10000;
    if (hardLimit < 5000) hardLimit = 5000;
    // A clock this short cannot afford the usual floor: use a quarter of it.
    if (t < 30000) hardLimit = t > 0 ? t / 4 : 0;
    const i64 spread = movesToGo > 0 && movesToGo < 22 ? movesToGo : 22;
    normalLimit = hardLimit / spread + (inc > 0 ? inc : 0);
    if (normalLimit > hardLimit) normalLimit = hardLimit;
    if (normalLimit < 5000 && hardLimit >= 5000) normalLimit = 5000;
    easyLimit = normalLimit / 4;
    softLimit = normalLimit * 3 / 4;
    untimed = 0;
}

namespace {

// Records 0..current hold the game; their keys go into the repetition list.
void fillRepetitionList() {
    const int current = plyIndex();
    repTop = -1;
    for (int i = 0; i <= current; ++i) repKeys[++repTop] = plyStack[i].key;
    if (!untimed) return;
    // Without a clock a game position only counts once it has occurred
    // twice with the same side to move.
    for (int i = 0; i < current; ++i) {
        bool again = false;
        for (int j = i + 2; j < current && !again; j += 2) again = plyStack[j].key == repKeys[i];
        if (!again) repKeys[i] = 0;
    }
    for (int i = 1; i <= current; ++i) plyStack[i].move = 0;
}

void runSearch() {
    try {
        if (whiteToMove) search::rootSearch<White>();
        else search::rootSearch<Black>();
    } catch (const SearchStopped&) {
    }
    // A ponder search that ended by itself (a depth, node or mate limit, or
    // nothing left to search) still waits for "ponderhit" or "stop".
    try {
        while (pondering && pollInput && !inputClosed) {
            static char line[io::MaxLineLength + 1];
            switch (io::readLine(line)) {
                case io::ReadResult::Line: dispatch(line); break;
                case io::ReadResult::TooLong: break;
                case io::ReadResult::EndOfInput: inputClosed = true; break;
            }
        }
    } catch (const SearchStopped&) {
    }
}

void runPerft() {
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

}  // namespace

void goCommand() {
    if (perftDepth > 0) {
        runPerft();
        return;
    }
    newGamePending = 0;
    startTime = limitStart = nowMicros();
    startClock = processorMillis();
    search::rootScore = 0;
    search::completedDepth = 0;
    search::bestMove = 0;
    whiteNodes = blackNodes = nullNodes = 0;
    fillRepetitionList();

    plyStack[1] = *curPly;
    std::memset(static_cast<void*>(&plyStack[0]), 0, sizeof(PlyState));
    std::memset(static_cast<void*>(&plyStack[2]), 0, sizeof(PlyState) * (PlyStackSize - 2));
    curPly = &plyStack[1];

    search::advanceAge();
    search::lastIterScore = -30000;
    search::easyMove = 0;
    searching = 1;
    runSearch();
    search::prevDepth = search::completedDepth;
    searching = 0;
    pondering = 0;

    while (curPly > &plyStack[1]) {
        if (curPly->move) unmakeMove(curPly->move);
        else unmakeNull();
    }
    // A stop before the first move was scored must still name a legal move.
    if (!search::bestMove) {
        Move legal[movegen::MaxMoves];
        if (movegen::legalMoves(legal) > 0) search::bestMove = legal[0] & 0x7fff;
    }
    reportPV(nowMicros() - startTime, search::rootScore);
    reportBestMove();
    runPendingCommands();
}

void stopSearch() {
    if (searching) throw SearchStopped{};
}

void stopCommand() {
    if (!searching) return;
    pondering = 0;
    stopSearch();
}

void ponderHit() {
    if (!searching || !pondering) return;
    pondering = 0;
    limitStart = nowMicros();
}

void timeCheck(int n) {
    if (!searching) return;
    const i64 now = nowMicros();
    const i64 elapsed = now - startTime;
    if (n == depthLimit) stopSearch();
    if (elapsed - lastInfoTime > 1000000) reportProgress(elapsed);
    if (nodeLimit && i64(nodeCount()) >= nodeLimit) stopSearch();
    if (mateLimit && n > 0 && search::rootScore >= 30001 - 2 * mateLimit) stopSearch();
    if (!pondering) {
        const i64 used = now - limitStart;
        // The hard limit protects the clock at every check.
        if (used > hardLimit) stopSearch();
        if (n >= 8) {
            if (!search::scoreDropping && used >= normalLimit) stopSearch();
            if (search::easyMove && used >= easyLimit) stopSearch();
            if (!search::bestChallenged && used >= softLimit && !search::scoreDropping) stopSearch();
        }
    }
    while (pollInput && !inputClosed && inputAvailable()) {
        static char line[io::MaxLineLength + 1];
        switch (io::readLine(line)) {
            case io::ReadResult::Line: dispatch(line); break;
            case io::ReadResult::TooLong: break;
            case io::ReadResult::EndOfInput:
                inputClosed = true;
                // Nobody is left to send "stop": a search without limits ends now.
                if (pondering || (untimed && hardLimit == NoLimit && depthLimit == 255 && !nodeLimit && !mateLimit))
                    stopSearch();
                break;
        }
    }
}

}  // namespace protocol
