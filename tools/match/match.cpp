// SPDX-License-Identifier: GPL-3.0-or-later
// troskav_match: plays games between two UCI engines and keeps the clocks,
// the rules and the score itself. Every move an engine sends is checked with
// TROSKAV's own move generator; the games go to a PGN file and a summary with
// the Elo difference goes to standard output.
//
// Layout of this file: options, engine processes, rules (on boards of the
// tool's own: one for the openings, one per game thread), openings, the game
// loop, PGN, summary, main.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/tables.h"
#include "movegen/movegen.h"
#include "movegen/perft.h"
#include "protocol/position.h"
#include "protocol/report.h"
#include "protocol/uci.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::string;
using std::vector;

// ---- Options ---------------------------------------------------------------

struct Options {
    // Index 0 is the first --engine given and 1 the second. The clock arrays below and
    // Game::faultEngine use the same numbering; colours are mapped onto it separately for each
    // game.
    string engine[2];
    vector<string> engineOptions[2];  // "Name=Value"
    string openingsFile;
    string pgnFile;
    int games = -1;  // -1: two per opening
    // The clock of each engine (first, second); --tc sets both, --tc2 the
    // second engine's alone (time odds).
    i64 baseMicros[2] = {10'000'000, 10'000'000};
    i64 incMicros[2] = {100'000, 100'000};
    // The clock as typed, used for the start line and the PGN tags. The default has to describe
    // the same clock as the two arrays above: 10 s is 10'000'000 µs and 0.1 s is 100'000 µs.
    string tcText[2] = {"10+0.1", "10+0.1"};
    int movesToGo = 0;
    int concurrency = 1;
    // 0 means no limit. The count covers plies played by the engines, so a long opening does not
    // use it up.
    int maxPlies = 0;
    // Extends how long playGame waits for an answer, not the time a side may use: an answer inside
    // the grace period still loses on time, but the engine is not restarted for it.
    i64 graceMicros = 1'000'000;
    // Overstepping within the margin is forgiven but still deducted, so a clock can drop below
    // zero: 50 ms left, 120 ms used and no increment leaves -70 ms.
    i64 marginMicros = 0;
    bool failOnErrors = false;
    bool chess960 = false;
};

const char* const UsageText =
    "Usage: troskav_match --engine CMD --engine CMD [options]\n"
    "Plays games between two UCI engines, each opening twice with colours swapped.\n"
    "\n"
    "  --engine CMD        engine command line (given twice: first, then second\n"
    "                      engine); run through /bin/sh, so arguments may follow\n"
    "  --option1 N=V       setoption for the first engine (repeatable)\n"
    "  --option2 N=V       setoption for the second engine (repeatable)\n"
    "  --option N=V        setoption for both engines (repeatable)\n"
    "  --openings FILE     one opening a line: a FEN (4 or 6 fields, optionally\n"
    "                      followed by \"moves m1 m2 ...\") or a move sequence from\n"
    "                      the start position (coordinate or SAN); '#' comments.\n"
    "                      Bad lines are reported and skipped. Default: a small\n"
    "                      built-in list\n"
    "  --games N           number of games (default: two per opening)\n"
    "  --tc BASE[+INC]     clock in seconds plus increment per move (default 10+0.1)\n"
    "  --tc2 BASE[+INC]    the second engine's clock, when it differs (time odds;\n"
    "                      give it after --tc)\n"
    "  --movestogo N       BASE is added to a side's clock after every N of its moves\n"
    "  --concurrency K     games played at once (default 1)\n"
    "  --pgn FILE          write the games to FILE (overwritten; - for stdout)\n"
    "  --maxplies N        adjudicate a draw after N plies played by the engines\n"
    "  --grace MS          wait this long past a flag fall before an engine counts\n"
    "                      as hung and is restarted (default 1000)\n"
    "  --margin MS         tolerate overstepping the clock by MS (default 0)\n"
    "  --fail-on-errors    exit with status 1 if any illegal move, time loss or\n"
    "                      crash happened\n"
    "  --chess960          play Chess960: the engines get UCI_Chess960=true, the\n"
    "                      openings' castling fields name rook files (or KQkq),\n"
    "                      castling is written as the king taking its own rook\n"
    "  --help              this text\n"
    "\n"
    "Exit status: 0 done, 1 faults seen with --fail-on-errors, 2 bad usage or an\n"
    "engine that does not start.\n";

// Being noreturn, it lets callers use it in the middle of a check and carry on as if the value
// were good. Status 2 is the one the usage text promises for bad usage.
[[noreturn]] void usageError(const string& message) {
    std::fprintf(stderr, "troskav_match: %s\n(see --help)\n", message.c_str());
    std::exit(2);
}

// Converts a decimal number of seconds to microseconds, "0.1" becoming 100'000. The whole text
// must be a number; on failure `micros` is left untouched.
bool parseSeconds(const string& text, i64& micros) {
    if (text.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // Written as !(v >= 0) so that NaN is refused along with negatives. The upper bound refuses
    // infinity and keeps the product below, at most 1e13, well inside an i64.
    if (*end || !(v >= 0) || v > 1e7) return false;
    micros = i64(std::llround(v * 1e6));
    return true;
}

// Returns a whole number from `min` to 100'000'000 or ends the program, so callers need no error
// path. The ceiling also catches the saturated value strtol gives on overflow and makes the cast
// to int lossless.
int parseCount(const string& text, const char* what, int min) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v < min || v > 100'000'000) usageError(string("bad value for ") + what + ": " + text);
    return int(v);
}

// Walks the arguments once. Switches without a value are handled first and `continue`; past them
// an argument is taken to have a value, so a new valueless switch has to be tested before the
// "missing value" check.
Options parseOptions(int argc, char** argv) {
    Options o;
    int engines = 0;
    for (int i = 1; i < argc; ++i) {
        const string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(UsageText, stdout);
            std::exit(0);
        }
        if (a == "--fail-on-errors") {
            o.failOnErrors = true;
            continue;
        }
        if (a == "--chess960") {
            o.chess960 = true;
            continue;
        }
        if (i + 1 >= argc) usageError("missing value after " + a);
        const string v = argv[++i];
        if (a == "--engine") {
            if (engines == 2) usageError("more than two --engine");
            o.engine[engines++] = v;
        } else if (a == "--option1" || a == "--option2" || a == "--option") {
            // The find comes first so that front() is not reached with an empty string.
            // startEngine relies on this check: it splits at the first '=' and needs a name before
            // it.
            if (v.find('=') == string::npos || v.front() == '=') usageError("option must be Name=Value: " + v);
            // The two negated tests send --option1 to the first list, --option2 to the second and
            // plain --option to both.
            if (a != "--option2") o.engineOptions[0].push_back(v);
            if (a != "--option1") o.engineOptions[1].push_back(v);
        } else if (a == "--openings") {
            o.openingsFile = v;
        } else if (a == "--pgn") {
            o.pgnFile = v;
        } else if (a == "--games") {
            o.games = parseCount(v, "--games", 1);
        } else if (a == "--tc" || a == "--tc2") {
            const auto plus = v.find('+');
            // Without a '+', `plus` is npos and substr returns the whole text, so "10" means base
            // 10 and increment 0. "10+" yields an empty increment, which parseSeconds refuses.
            const string base = v.substr(0, plus), inc = plus == string::npos ? "0" : v.substr(plus + 1);
            i64 baseMicros = 0, incMicros = 0;
            if (!parseSeconds(base, baseMicros) || !parseSeconds(inc, incMicros) || baseMicros <= 0)
                usageError("bad " + a + " (want seconds[+increment], e.g. 10+0.1): " + v);
            // --tc fills entries 0 and 1, --tc2 entry 1 alone. A --tc that comes after --tc2
            // therefore overwrites it, which is why the usage text asks for that order.
            for (int e = a == "--tc" ? 0 : 1; e < 2; ++e) {
                o.baseMicros[e] = baseMicros;
                o.incMicros[e] = incMicros;
                o.tcText[e] = v;
            }
        } else if (a == "--movestogo") {
            o.movesToGo = parseCount(v, "--movestogo", 1);
        } else if (a == "--concurrency") {
            o.concurrency = parseCount(v, "--concurrency", 1);
        } else if (a == "--maxplies") {
            o.maxPlies = parseCount(v, "--maxplies", 1);
        } else if (a == "--grace") {
            // Widened before multiplying: the largest count accepted, 100'000'000 ms, is 1e11 µs
            // and would not fit in an int.
            o.graceMicros = i64(parseCount(v, "--grace", 0)) * 1000;
        } else if (a == "--margin") {
            o.marginMicros = i64(parseCount(v, "--margin", 0)) * 1000;
        } else {
            usageError("unknown argument " + a);
        }
    }
    if (engines != 2) usageError("give two --engine commands");
    // Put at the front so that startEngine sends it before the user's own options.
    if (o.chess960)
        for (vector<string>& options : o.engineOptions) options.insert(options.begin(), "UCI_Chess960=true");
    return o;
}

// ---- Engine processes ------------------------------------------------------

struct Engine {
    string command;
    vector<string> options;
    string name;  // from "id name"
    // Also the id of the engine's process group, since spawnEngine makes the engine a group
    // leader. -1 means there is no process to signal or reap.
    pid_t pid = -1;
    int toEngine = -1, fromEngine = -1;
    string pending;  // bytes read but not yet split into lines
    // Set when a write fails, the output ends or the process is found dead. Lines already in
    // `pending` can still be read afterwards, and the process still has to go through
    // shutdownEngine.
    bool closed = false;
    string deathText;  // how it ended, once known
};

enum class Read { Line, Timeout, Closed };

// Tells what the last read or write found out and does not ask the system. An engine that died
// quietly between games still counts as running until the next sendLine or readLine notices.
bool running(const Engine& e) { return e.pid > 0 && !e.closed; }

// True once the process has ended; it stays unreaped (WNOWAIT) so its process
// group cannot be reused before shutdownEngine kills and reaps it.
bool processEnded(Engine& e) {
    siginfo_t info{};
    // With WNOHANG, waitid succeeds even when the child has not ended and then leaves si_pid at 0;
    // that is why `info` is zeroed first and si_pid tested.
    if (waitid(P_PID, id_t(e.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) return false;
    if (info.si_code == CLD_EXITED) e.deathText = "exited with status " + std::to_string(info.si_status);
    else e.deathText = "killed by signal " + std::to_string(info.si_status);
    return true;
}

// Kills what is left of the engine's process group and reaps the engine.
void shutdownEngine(Engine& e, bool polite) {
    // Makes the call harmless for an engine that was never started or has already been shut down.
    if (e.pid <= 0) return;
    if (polite && !e.closed) {
        const char quit[] = "quit\n";
        if (write(e.toEngine, quit, sizeof quit - 1) > 0) {
            // Up to 100 waits of 10 ms, about a second, for the engine to act on "quit" before it
            // is killed.
            for (int i = 0; i < 100 && !processEnded(e); ++i) usleep(10'000);
        }
    }
    // A negative pid signals the whole group, so helper processes started by the engine go too. It
    // must precede waitpid: once the engine is reaped, its id may be given to something else.
    kill(-e.pid, SIGKILL);
    waitpid(e.pid, nullptr, 0);
    close(e.toEngine);
    close(e.fromEngine);
    // Back to the state of an engine that was not started, which makes playGame start it again for
    // the next game. `name` and `deathText` are kept; spawnEngine clears the latter.
    e.pid = -1;
    e.toEngine = e.fromEngine = -1;
    e.pending.clear();
    e.closed = false;
}

// Connects the engine through two pipes, `in` to its standard input and `out` from its standard
// output; standard error stays shared with the tool. Close-on-exec matters because several game
// threads fork: an engine that inherited another's pipe ends would hold them open and hide its end
// of output.
bool spawnEngine(Engine& e) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    // Built before fork: the child of a threaded process may only make
    // async-signal-safe calls until exec.
    const string shellLine = "exec " + e.command;
    // The "exec" in front of the command makes the shell replace itself with the engine, so this
    // pid, its exit status and its signals belong to the engine and not to a shell around it.
    const pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
        return false;
    }
    if (pid == 0) {
        // Parent and child both set the group, so it exists whichever of them runs first. Without
        // the parent's call, an early kill of the group could find none.
        setpgid(0, 0);
        // The copies made by dup2 do not carry close-on-exec, so descriptors 0 and 1 survive the
        // exec while the original pipe ends vanish.
        dup2(in[0], 0);
        dup2(out[1], 1);
        execl("/bin/sh", "sh", "-c", shellLine.c_str(), static_cast<char*>(nullptr));
        // Reached when the shell itself could not be run. _exit skips the exit handlers and the
        // stdio buffers copied from the parent, which would otherwise be flushed twice.
        _exit(127);
    }
    setpgid(pid, pid);
    // The parent has to drop the child's ends. If it kept out[1] open, reading would not report
    // end of file after the engine had gone.
    close(in[0]);
    close(out[1]);
    e.pid = pid;
    e.toEngine = in[1];
    e.fromEngine = out[0];
    e.pending.clear();
    e.closed = false;
    e.deathText.clear();
    return true;
}

// Writes the whole line, going on after partial writes and interrupts. True means the bytes are in
// the pipe, not that the engine has read them. A dead reader shows up as a write error because
// main ignores SIGPIPE.
bool sendLine(Engine& e, const string& line) {
    if (!running(e)) return false;
    string text = line + "\n";
    const char* p = text.data();
    std::size_t left = text.size();
    while (left) {
        const ssize_t n = write(e.toEngine, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            e.closed = true;
            // processEnded stores the exit status or signal itself when it returns true; the
            // vaguer text is for an engine that closed its input but still runs.
            if (!processEnded(e)) e.deathText = "closed its input";
            return false;
        }
        p += n;
        left -= std::size_t(n);
    }
    return true;
}

// Next line from the engine, waiting until `deadline` at most. A process that
// ends or closes its output gives Closed.
Read readLine(Engine& e, string& line, Clock::time_point deadline) {
    // Each pass first serves a buffered line, then checks for the end, then the deadline, and then
    // waits for more bytes. A line already in `pending` is thus returned even when the deadline
    // has passed.
    for (;;) {
        const auto nl = e.pending.find('\n');
        // The second condition hands out a last line that had no newline, once no more bytes can
        // come. Both npos cases below then take the whole buffer.
        if (nl != string::npos || (e.closed && !e.pending.empty())) {
            line = e.pending.substr(0, nl);
            e.pending.erase(0, nl == string::npos ? string::npos : nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return Read::Line;
        }
        if (e.closed || e.pid <= 0) return Read::Closed;
        const auto now = Clock::now();
        if (now >= deadline) return Read::Timeout;
        // Rounded up: rounding down would turn the last fraction of a millisecond into polls with
        // no wait, spinning until the deadline.
        const i64 waitMs = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        pollfd p{e.fromEngine, POLLIN, 0};
        // Waits in slices of at most 200 ms, so that the check for a dead process below runs
        // regularly even under a deadline minutes away. The cap also keeps the cast to int in
        // range.
        const int r = poll(&p, 1, int(std::min<i64>(waitMs, 200)));
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) {
            // An engine whose output is held open by a helper process still
            // counts as gone once the engine itself has ended.
            if (processEnded(e)) e.closed = true;
            continue;
        }
        char buf[4096];
        const ssize_t n = r < 0 ? -1 : read(e.fromEngine, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // End of file, a read error and a failed poll are treated alike, as the loss of the
        // engine. The loop goes round once more so that buffered text is delivered before Closed.
        if (n <= 0) {
            e.closed = true;
            usleep(20'000);  // let a dying process finish so its status is known
            if (!processEnded(e)) e.deathText = "closed its output";
            continue;
        }
        e.pending.append(buf, std::size_t(n));
    }
}

string firstWord(const string& line) {
    std::istringstream in(line);
    string w;
    in >> w;
    return w;
}

string describeFailure(const Engine& e, Read r, const char* waitingFor, int seconds) {
    if (r == Read::Closed) return "engine " + (e.deathText.empty() ? string("ended") : e.deathText);
    return string("no ") + waitingFor + " within " + std::to_string(seconds) + " s";
}

// Waits for a line whose first word is `word`; other lines are skipped.
bool waitFor(Engine& e, const char* word, int seconds, string& error, vector<string>* seen = nullptr) {
    // One deadline covers the whole wait, so an engine that keeps sending other lines does not
    // extend it.
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    string line;
    for (;;) {
        const Read r = readLine(e, line, deadline);
        if (r != Read::Line) {
            error = describeFailure(e, r, word, seconds);
            return false;
        }
        if (firstWord(line) == word) return true;
        // Collects the lines before the awaited one; the awaited line itself is not added.
        if (seen) seen->push_back(line);
    }
}

// Starts the engine and runs uci / setoption / isready. With `checkOptions`
// it warns about option names the engine did not announce. The bounds allow
// for an engine that starts slowly: one run through an emulator (Wine needs
// seconds when its prefix is cold) on a busy machine.
bool startEngine(Engine& e, string& error, bool checkOptions) {
    if (!spawnEngine(e)) {
        error = string("cannot start: ") + std::strerror(errno);
        return false;
    }
    vector<string> lines;
    if (!sendLine(e, "uci") || !waitFor(e, "uciok", 60, error, &lines)) {
        // waitFor fills `error`, but a failed sendLine does not. An empty text therefore means the
        // write failed and the reason is in deathText, which is why callers pass in an empty
        // string.
        if (error.empty()) error = "engine " + e.deathText;
        shutdownEngine(e, false);
        return false;
    }
    vector<string> announced;
    for (const string& l : lines) {
        if (l.rfind("id name ", 0) == 0) e.name = l.substr(8);
        // Option names may contain spaces, so the name runs from column 12, after "option name ",
        // to " type ". "option name Clear Hash type button" has " type " at 22, and the 10
        // characters between are "Clear Hash".
        if (l.rfind("option name ", 0) == 0) announced.push_back(l.substr(12, l.find(" type ") - 12));
    }
    // Falls back to the command line when the engine sent no "id name", so game lines and PGN tags
    // are not left blank.
    if (e.name.empty()) e.name = e.command;
    for (const string& opt : e.options) {
        const auto eq = opt.find('=');
        // Splits at the first '=', so a value may itself contain one: "Path=a=b" sets Path to
        // "a=b".
        const string name = opt.substr(0, eq), value = opt.substr(eq + 1);
        bool known = false;
        for (const string& a : announced) known = known || a == name;
        // An unknown name brings a warning at most; the option is sent all the same.
        if (checkOptions && !known)
            std::fprintf(stderr, "warning: %s announces no option \"%s\"\n", e.name.c_str(), name.c_str());
        // The result can be ignored: if the engine is gone, the isready below fails and reports
        // it.
        sendLine(e, "setoption name " + name + " value " + value);
    }
    if (!sendLine(e, "isready") || !waitFor(e, "readyok", 30, error)) {
        if (error.empty()) error = "engine " + e.deathText;
        shutdownEngine(e, false);
        return false;
    }
    return true;
}

// ---- Rules, through the engine's own board and move generator --------------

// Chess960 rules for every board the tool sets up (--chess960).
bool chess960Rules = false;

// Sets up `pos` from a FEN (the start position when empty) and the
// coordinate moves after it; the rejection when the board refuses them.
board::Rejection setUp(Position& pos, const string& fen, const vector<string>& moves = {}) {
    // Set before setFen, so the rules are in place when the castling field is read.
    pos.chess960 = chess960Rules;
    if (fen.empty()) pos.setStartPosition();
    else if (board::Rejection r = pos.setFen(fen.c_str())) return r;
    string text;
    for (const string& m : moves) text += (text.empty() ? "" : " ") + m;
    // The moves go over as one text, such as "e2e4 e7e5", and a refusal of one of them comes back
    // as this function's result.
    return protocol::applyMoves(pos, text.c_str());
}

// What the game needs to know about the position on the board.
struct Facts {
    // Zero means the game is over: mate when inCheck is set, stalemate otherwise.
    int legalCount = 0;
    bool inCheck = false;
    bool whiteToMove = true;
    bool deadMaterial = false;
    // Counted in half-moves, so the fifty-move rule applies at 100.
    int rule50 = 0;
    u64 key = 0;  // repetition key
};

// Fills `list` with the legal moves (and the board's attack facts) and
// describes the position.
Facts currentFacts(Position& pos, Move* list) {
    using namespace board;
    Facts f;
    // Has to run before the king's checkers are read below, since it also fills in the attack
    // facts they come from.
    f.legalCount = movegen::legalMoves(pos, list);
    f.whiteToMove = pos.whiteToMove != 0;
    f.inCheck = (pos.whiteToMove ? pos.curPly->whiteKingCheckers : pos.curPly->blackKingCheckers) != 0;
    f.rule50 = pos.curPly->rule50;
    // The board records an en-passant square whenever an enemy pawn stands
    // beside the double-stepped pawn; for repetitions it only counts when the
    // capture is legal.
    f.key = pos.curPly->key;
    if (pos.curPly->ep) {
        bool epLegal = false;
        for (int i = 0; i < f.legalCount; ++i) epLegal = epLegal || moveKind(list[i]) == EnPassant;
        // XOR takes the en-passant file back out of the key, so the position matches a later one
        // that differs in nothing but the unusable square. The low three bits give the file: e6 is
        // square 44, and 44 & 7 is 4, the e-file.
        if (!epLegal) f.key ^= tables::epFileKey[pos.curPly->ep & 7];
    }
    // Dead positions by material: bare kings plus at most one minor piece,
    // or bishops only, all on squares of one colour.
    const Bitboard heavy = pos.pieceBB[WhitePawn] | pos.pieceBB[BlackPawn] | pos.pieceBB[WhiteRook] | pos.pieceBB[BlackRook] |
                           pos.pieceBB[WhiteQueen] | pos.pieceBB[BlackQueen];
    const int knights = popCount(pos.pieceBB[WhiteKnight] | pos.pieceBB[BlackKnight]);
    const Bitboard light = pos.pieceBB[WhiteLightBishop] | pos.pieceBB[BlackLightBishop];
    const Bitboard dark = pos.pieceBB[WhiteDarkBishop] | pos.pieceBB[BlackDarkBishop];
    const int minors = knights + popCount(light | dark);
    // `heavy` includes pawns. King and knight against king has minors 1 and is dead; one
    // light-squared bishop on each side has no knights and no dark bishop, so it is dead too; two
    // knights fail both tests and play goes on.
    f.deadMaterial = !heavy && (minors <= 1 || (knights == 0 && (!light || !dark)));
    return f;
}

string coordinate(Move m) {
    char text[8];
    return protocol::moveText(m, text);
}

// Squares count along the ranks from a1 = 0. Square 28 has 28 & 7 = 4, file e, and 28 >> 3 = 3,
// rank 4, so it is "e4".
string squareName(int s) { return {char('a' + (s & 7)), char('1' + (s >> 3))}; }

// SAN without the check suffix; `list` holds the legal moves of the position.
string sanOf(const Position& pos, Move m, const Move* list, int n) {
    const int from = moveFrom(m), to = moveTo(m), kind = moveKind(m);
    if (kind == Castling) return (to & 7) == 6 ? "O-O" : "O-O-O";
    if (kind == Castling960) return to > from ? "O-O" : "O-O-O";  // the king takes its own rook
    const int piece = pos.pieceAt[from] & 7;
    // In an en-passant capture the target square is empty, so it needs its own test. Castling has
    // already returned, which matters for the Chess960 form, whose target square holds the king's
    // own rook.
    const bool capture = pos.pieceAt[to] != 0 || kind == EnPassant;
    string san;
    if (piece == Pawn) {
        if (capture) san = string(1, char('a' + (from & 7))) + "x";
        san += squareName(to);
        // The move kind indexes the string directly: 4 to 7 give N, B, R and Q.
        if (isPromotion(m)) san += string("=") + "????NBRQ"[kind];
        return san;
    }
    // Indexed by the low three bits of the piece code. B appears twice because light-squared and
    // dark-squared bishops have separate codes.
    static const char letter[8] = {'?', '?', 'N', 'K', 'B', 'B', 'R', 'Q'};
    san = letter[piece];
    bool clash = false, sameFile = false, sameRank = false;
    for (int i = 0; i < n; ++i) {
        const int other = moveFrom(list[i]);
        // Leaves the pieces of the same letter that can legally reach the same square from
        // elsewhere. A pinned piece does not count, as its move is not in the list.
        if (other == from || moveTo(list[i]) != to || letter[pos.pieceAt[other] & 7] != letter[piece]) continue;
        clash = true;
        sameFile = sameFile || (other & 7) == (from & 7);
        sameRank = sameRank || (other >> 3) == (from >> 3);
    }
    if (clash) {
        // Prefers the file, then the rank, then both. Knights on b1 and f3 that can both reach d2
        // differ in file, giving "Nbd2"; rooks on a1 and a8 heading for a4 share the file but not
        // the rank, giving "R1a4".
        if (!sameFile) san += char('a' + (from & 7));
        else if (!sameRank) san += char('1' + (from >> 3));
        else san += squareName(from);
    }
    if (capture) san += 'x';
    return san + squareName(to);
}

// The legal move named by `text` (coordinate notation; SAN too when
// `allowSan`), or 0.
Move findMove(const Position& pos, const string& text, const Move* list, int n, bool allowSan) {
    // Coordinate text is tried against the whole list first. With allowSan off, as for engine
    // moves, a reply such as "Nf3" is not found and counts as illegal.
    for (int i = 0; i < n; ++i)
        if (coordinate(list[i]) == text) return list[i];
    if (!allowSan) return 0;
    // sanOf writes no check marks or annotations, so they are stripped here: "Nf3+!" becomes
    // "Nf3". Castling written with zeros is turned into letters; squares contain no zero, so
    // nothing else changes.
    string t = text;
    while (!t.empty() && std::strchr("+#!?", t.back())) t.pop_back();
    for (char& c : t)
        if (c == '0') c = 'O';
    for (int i = 0; i < n; ++i) {
        const string san = sanOf(pos, list[i], list, n);
        // Also accept a promotion written without '='.
        string bare = san;
        if (const auto eq = bare.find('='); eq != string::npos) bare.erase(eq, 1);
        // The text must equal the SAN in full. "Nd2" with two knights able to go there matches
        // neither "Nbd2" nor "Nfd2", so an ambiguous move is refused instead of guessed.
        if (san == t || bare == t) return list[i];
    }
    return 0;
}

// Plays the legal move `m` of `pos` (`list` are its legal moves); returns
// its full SAN and the facts of the new position.
string playOnBoard(Position& pos, Move m, const Move* list, int n, Facts& after) {
    // Must come before makeMove, because sanOf reads the moving piece and the captured one from
    // the position before the move.
    string san = sanOf(pos, m, list, n);
    pos.makeMove(m);
    // A scratch list for the replies. The caller's `list` still describes the old position
    // afterwards and has to be refilled before it is used again.
    Move next[movegen::MaxMoves];
    after = currentFacts(pos, next);
    if (after.inCheck) san += after.legalCount ? "+" : "#";
    return san;
}

// ---- Openings --------------------------------------------------------------

struct Opening {
    string fen;  // empty: the start position
    vector<string> moves;  // coordinate notation
    vector<string> sans;
    // Holds one more entry than `moves`, as the starting position has a key too.
    vector<u64> keys;  // repetition keys from the start through the moves
    Facts facts;  // of the position after the moves
    int fullMove = 1;
    string source;  // where it came from, for messages
};

const char* const BuiltinOpenings[] = {
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6",
    "e2e4 c7c5 g1f3 d7d6",
    "e2e4 e7e6 d2d4 d7d5",
    "e2e4 c7c6 d2d4 d7d5",
    "d2d4 d7d5 c2c4 e7e6",
    "d2d4 g8f6 c2c4 e7e6 g1f3",
    "d2d4 g8f6 c2c4 g7g6 b1c3",
    "c2c4 e7e5 b1c3 g8f6",
    "g1f3 d7d5 g2g3 g8f6",
    "e2e4 e7e5 g1f3 g8f6",
};

vector<string> words(const string& line) {
    std::istringstream in(line);
    vector<string> out;
    for (string w; in >> w;) out.push_back(w);
    return out;
}

// False for an empty string. Signs and blanks fail as well, so atoi can be applied to what passes.
bool allDigits(const string& s) { return !s.empty() && s.find_first_not_of("0123456789") == string::npos; }

// Checks the FEN fields that the board code reads and normalises them to six
// fields with the castling letters in KQkq order.
bool checkFenFields(vector<string> f, string& fen, int& fullMove, string& error) {
    // The list is a copy, so it can be completed and normalised here. A four-field position gets
    // half-move clock 0 and move number 1.
    if (f.size() == 4) f.push_back("0");
    if (f.size() == 5) f.push_back("1");
    if (f.size() != 6) return error = "a FEN needs 4 to 6 fields", false;
    // Ranks count from the top of the board as in the FEN, so rank 0 is the eighth; hence the 8 -
    // rank in the messages.
    int rank = 0, file = 0;
    for (char c : f[0]) {
        if (c == '/') {
            if (file != 8) return error = "rank " + std::to_string(8 - rank) + " does not hold 8 squares", false;
            ++rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else if (std::strchr("pnbrqkPNBRQK", c)) {
            ++file;
        } else {
            return error = string("bad character '") + c + "' in the placement", false;
        }
        if (file > 8) return error = "rank " + std::to_string(8 - rank) + " holds more than 8 squares", false;
    }
    // The loop checks a rank for 8 squares when it meets the slash after it, so the last rank is
    // checked here, along with the seven slashes.
    if (rank != 7 || file != 8) return error = "the placement needs 8 ranks of 8 squares", false;
    if (f[1] != "w" && f[1] != "b") return error = "side to move must be w or b", false;
    if (f[2] != "-" && chess960Rules) {
        // Rook files or KQkq; the board reads them and drops what is not there.
        if (f[2].size() > 4 || f[2].find_first_not_of("KQkqABCDEFGHabcdefgh") != string::npos)
            return error = "bad castling field " + f[2], false;
    } else if (f[2] != "-") {
        string ordered;
        for (char c : string("KQkq"))
            if (f[2].find(c) != string::npos) ordered += c;
        // Comparing sizes catches repeated and foreign letters: "KK" is rebuilt as "K", one
        // against two, and fails, while "qK" becomes "Kq" and passes.
        if (f[2].empty() || f[2].size() != ordered.size() || f[2].find_first_not_of("KQkq") != string::npos)
            return error = "bad castling field " + f[2], false;
        f[2] = ordered;
    }
    // The en-passant square lies behind the pawn that just moved, so it is on rank 6 when White is
    // to move and on rank 3 when Black is.
    const char want = f[1] == "w" ? '6' : '3';
    if (f[3] != "-" && !(f[3].size() == 2 && f[3][0] >= 'a' && f[3][0] <= 'h' && f[3][1] == want))
        return error = "bad en-passant field " + f[3], false;
    // The length limits keep the atoi calls below far from overflow.
    if (!allDigits(f[4]) || f[4].size() > 4 || !allDigits(f[5]) || f[5].size() > 5)
        return error = "bad move counters", false;
    fullMove = std::max(1, std::atoi(f[5].c_str()));
    // The board's half-move clock is one byte; past 100 only "at least 100"
    // matters.
    f[4] = std::to_string(std::min(std::atoi(f[4].c_str()), 150));
    fen = f[0] + " " + f[1] + " " + f[2] + " " + f[3] + " " + f[4] + " " + f[5];
    return true;
}

// The board's own position check, and a position with a move to play.
bool boardAccepts(Position& pos, const string& fen, string& error) {
    // A Rejection tests true when the board refused the position. On success `pos` is left holding
    // it.
    if (const board::Rejection r = setUp(pos, fen)) {
        string message = r.text;
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
        return error = "impossible position" + (message.empty() ? string() : " (" + message + ")"), false;
    }
    Move list[movegen::MaxMoves];
    if (movegen::legalMoves(pos, list) == 0) return error = "the side to move has no legal move", false;
    return true;
}

// Parses and checks one openings line on the board `pos`.
bool parseOpening(Position& pos, const string& line, Opening& o, string& error) {
    vector<string> w = words(line);
    std::size_t i = 0;
    // The leading words are optional, so the arguments of a UCI position command can be used as a
    // line as they stand.
    if (i < w.size() && w[i] == "position") ++i;
    if (i < w.size() && w[i] == "startpos") ++i;
    else if (i < w.size() && w[i] == "fen") ++i;
    if (i < w.size() && w[i].find('/') != string::npos) {
        vector<string> fields;
        // The last two fields are taken if they are numbers. In an EPD line, "w - - bm e4;" thus
        // stops after four fields, at "bm", and the operations are dealt with below.
        while (i < w.size() && fields.size() < 6 && w[i] != "moves" && w[i].find(';') == string::npos &&
               (fields.size() < 4 || allDigits(w[i])))
            fields.push_back(w[i++]);
        if (!checkFenFields(fields, o.fen, o.fullMove, error)) return false;
        if (!boardAccepts(pos, o.fen, error)) return false;
        if (i < w.size() && w[i] != "moves") {
            // EPD operations ("bm ...; id ...;") carry nothing a game needs.
            if (line.find(';') == string::npos) return error = "unexpected text after the FEN: " + w[i], false;
            i = w.size();
        }
    }
    if (i < w.size() && w[i] == "moves") ++i;

    setUp(pos, o.fen);  // accepted above
    Move list[movegen::MaxMoves];
    o.facts = currentFacts(pos, list);
    // The position before the first move goes in as well, so a return to it counts towards a
    // threefold repetition.
    o.keys.push_back(o.facts.key);
    for (; i < w.size(); ++i) {
        string t = w[i];
        // Move numbers ("1.", "12...", "3.e4") and a result are skipped.
        const auto digits = t.find_first_not_of("0123456789");
        // "3.e4" loses its first two characters and leaves "e4"; "12..." has nothing after the
        // dots and becomes empty, to be skipped below. "1-0" has no dot after its digit and is
        // left for the test for results.
        if (digits != string::npos && digits > 0 && t[digits] == '.') t.erase(0, t.find_first_not_of('.', digits));
        if (t.empty() || t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*") continue;
        if (o.moves.size() >= 400) return error = "opening longer than 400 plies", false;
        if (o.facts.legalCount == 0) return error = "the game is already over before " + t, false;
        const Move m = findMove(pos, t, list, o.facts.legalCount, true);
        if (!m) return error = "illegal move " + t, false;
        // Stored as coordinates even when the line used SAN, since setUp replays moves and engines
        // are sent them in that form.
        o.moves.push_back(coordinate(m));
        // The count is passed by value, so it still belongs to the old position while o.facts is
        // overwritten with the new one.
        o.sans.push_back(playOnBoard(pos, m, list, o.facts.legalCount, o.facts));
        // Refills `list`, which still holds the moves of the position before; the next findMove
        // would otherwise search the wrong ones.
        o.facts = currentFacts(pos, list);
        o.keys.push_back(o.facts.key);
    }
    // An engine has to be able to make the first move, so a line ending in mate or stalemate is
    // refused.
    if (o.facts.legalCount == 0) return error = "the game is over after the opening", false;
    return true;
}

vector<Opening> loadOpenings(const string& file) {
    vector<string> lines;
    vector<string> sources;
    if (file.empty()) {
        for (const char* l : BuiltinOpenings) {
            lines.push_back(l);
            sources.push_back("built-in opening " + std::to_string(lines.size()));
        }
    } else {
        std::ifstream in(file);
        if (!in) usageError("cannot read " + file);
        int number = 0;
        for (string l; std::getline(in, l);) {
            // Counts blank and comment lines too, so that the number in messages is the line's
            // real place in the file.
            ++number;
            const auto start = l.find_first_not_of(" \t\r");
            if (start == string::npos || l[start] == '#') continue;
            lines.push_back(l);
            sources.push_back(file + ":" + std::to_string(number));
        }
    }
    vector<Opening> out;
    const auto board = std::make_unique<Position>();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        Opening o;
        o.source = sources[k];
        string error;
        // A bad line is reported and left out without stopping the run; main gives up when nothing
        // is left.
        if (parseOpening(*board, lines[k], o, error)) out.push_back(std::move(o));
        else std::fprintf(stderr, "%s: skipped: %s\n", sources[k].c_str(), error.c_str());
    }
    return out;
}

// ---- Games -----------------------------------------------------------------

enum Fault { NoFault, IllegalMove, TimeLoss, Hang, Crash };

struct Game {
    int number = 0;  // 1-based
    // Points into the vector owned by main, which must therefore stay unchanged while games are
    // running.
    const Opening* opening = nullptr;
    bool firstIsWhite = true;  // engine 1 has White
    // `moves`, `sans` and `keys` start as copies from the opening and grow together in playMove,
    // `keys` staying one entry longer. `comments` starts empty, so its index is offset by the
    // number of opening moves.
    vector<string> moves;  // coordinate, opening moves included
    vector<string> sans;
    vector<string> comments;  // per engine move: score, depth, time
    vector<u64> keys;
    Facts facts;
    string whiteName, blackName;
    string date;
    string result = "*";
    string termination = "unterminated";
    string reason;
    int faultEngine = -1;  // 0 or 1
    Fault fault = NoFault;
};

// Sends the opening position with the full list of moves, for example "startpos moves e2e4 e7e5",
// not just the current position, so the engine can see repetitions.
string positionText(const Game& g) {
    string text = g.opening->fen.empty() ? "startpos" : "fen " + g.opening->fen;
    if (!g.moves.empty()) text += " moves";
    for (const string& m : g.moves) text += " " + m;
    return text;
}

// Checks `text` against the game's position, set up on `pos`, and plays it;
// false if illegal.
bool playMove(Position& pos, Game& g, const string& text) {
    // Every move in the list is legal, so the board cannot reject them.
    setUp(pos, g.opening->fen, g.moves);
    Move list[movegen::MaxMoves];
    const int n = movegen::legalMoves(pos, list);
    // A missing move, "(none)" or SAN matches nothing. The function then returns before appending,
    // so the record ends with the last legal move.
    const Move m = findMove(pos, text, list, n, false);
    if (!m) return false;
    g.moves.push_back(coordinate(m));
    g.sans.push_back(playOnBoard(pos, m, list, n, g.facts));
    g.keys.push_back(g.facts.key);
    return true;
}

// The "info" fields a PGN comment shows: "+0.31/12" or "-M4/20".
void noteInfo(const string& line, string& score, string& depth) {
    vector<string> w = words(line);
    // Later info lines overwrite earlier ones, and a line lacking one of the fields leaves its old
    // value, so the last reported score and depth remain. "depth 12 score cp 31" gives "12" and
    // "+0.31"; "score mate -4" gives "-M4".
    for (std::size_t i = 0; i + 1 < w.size(); ++i) {
        if (w[i] == "depth") depth = w[i + 1];
        if (w[i] == "score" && i + 2 < w.size()) {
            const long v = std::strtol(w[i + 2].c_str(), nullptr, 10);
            char buf[32];
            if (w[i + 1] == "cp") std::snprintf(buf, sizeof buf, "%+.2f", double(v) / 100);
            else std::snprintf(buf, sizeof buf, "%sM%ld", v < 0 ? "-" : "+", std::labs(v));
            score = buf;
        }
    }
}

struct Context {
    const Options* options;
    const vector<Opening>* openings;
    string engineName[2];
    int games;
};

// Gives the game to the other side and records the blame. If engine 2 loses while engine 1 has
// Black, (1 == 0) == false is true, so the loser is White and the result is "0-1".
void endGame(Game& g, int loserEngine, Fault fault, const string& termination, const string& reason) {
    const bool loserWhite = (loserEngine == 0) == g.firstIsWhite;
    g.result = loserWhite ? "0-1" : "1-0";
    g.faultEngine = loserEngine;
    g.fault = fault;
    g.termination = termination;
    g.reason = reason;
}

// Leaves `fault` and `faultEngine` at their defaults, so a draw is not charged to an engine.
void drawGame(Game& g, const string& kind, const string& termination = "normal") {
    g.result = "1/2-1/2";
    g.termination = termination;
    g.reason = "Draw by " + kind;
}

// Plays one game to its end with the two engines (engine[0] is engine 1).
void playGame(Position& board, Game& g, Engine* engine, const Options& opt) {
    const char* colour[2] = {g.firstIsWhite ? "White" : "Black", g.firstIsWhite ? "Black" : "White"};
    for (int i = 0; i < 2; ++i) {
        string error;
        // Covers the first game of a thread as well as a restart after a crash or hang. Option
        // warnings are off here because main's trial start has already printed them.
        if (!running(engine[i]) && !startEngine(engine[i], error, false)) {
            // An engine that cannot be started loses the game as a crash, and the match goes on.
            endGame(g, i, Crash, "abandoned", string(colour[i]) + " could not be restarted: " + error);
            return;
        }
    }
    // Both engines confirm that they are ready before a clock starts, so preparing for a new game
    // costs no thinking time.
    for (int i = 0; i < 2; ++i) {
        string error;
        if (!sendLine(engine[i], "ucinewgame") || !sendLine(engine[i], "isready") ||
            !waitFor(engine[i], "readyok", 30, error)) {
            // Read before shutdownEngine, which resets the state it depends on. An engine still
            // running here failed to answer in time; otherwise it has gone.
            const bool hung = running(engine[i]);
            if (error.empty()) error = "engine " + engine[i].deathText;
            endGame(g, i, hung ? Hang : Crash, hung ? "time forfeit" : "abandoned",
                    string(colour[i]) + " failed before the game: " + error);
            shutdownEngine(engine[i], false);
            return;
        }
    }

    // By colour: 0 White, 1 Black; each side keeps its engine's clock.
    const int whiteEngine = g.firstIsWhite ? 0 : 1;
    // Turns settings kept by engine into settings by colour: with engine 2 as White, base[0] comes
    // from opt.baseMicros[1].
    const i64 base[2] = {opt.baseMicros[whiteEngine], opt.baseMicros[1 - whiteEngine]};
    const i64 inc[2] = {opt.incMicros[whiteEngine], opt.incMicros[1 - whiteEngine]};
    i64 clock[2] = {base[0], base[1]};
    int movesMade[2] = {0, 0};
    int plies = 0;
    for (;;) {
        // `side` is the colour to move, taken from the board because an opening may leave Black to
        // move first; `idx` is the engine holding that colour. Clocks go by `side`, processes and
        // blame by `idx`.
        const int side = g.facts.whiteToMove ? 0 : 1;
        const int idx = (side == 0) == g.firstIsWhite ? 0 : 1;
        Engine& e = engine[idx];
        const char* who = side == 0 ? "White" : "Black";
        // UCI times are milliseconds. The floor of 1 covers a clock that the margin has let fall
        // to zero or below.
        string go = "go wtime " + std::to_string(std::max<i64>(1, clock[0] / 1000)) + " btime " +
                    std::to_string(std::max<i64>(1, clock[1] / 1000)) + " winc " +
                    std::to_string(inc[0] / 1000) + " binc " + std::to_string(inc[1] / 1000);
        // Moves left until the next time control: with 40 per control, 38 made gives 2, and 40
        // made gives 40 again.
        if (opt.movesToGo) go += " movestogo " + std::to_string(opt.movesToGo - movesMade[side] % opt.movesToGo);

        string score = "", depth = "", line, best;
        bool sent = sendLine(e, "position " + positionText(g));
        // Taken after the position line and before "go", so sending a long move list is not
        // charged to the engine.
        const auto start = Clock::now();
        sent = sent && sendLine(e, go);
        // With 10 s left, no margin and 1 s of grace, reading stops at 11 s. An answer at 10.5 s
        // is a time loss with the engine kept; no answer by 11 s is a hang.
        const auto deadline = start + std::chrono::microseconds(clock[side] + opt.marginMicros + opt.graceMicros);
        Read r = sent ? Read::Line : Read::Closed;
        while (sent) {
            r = readLine(e, line, deadline);
            if (r != Read::Line) break;
            const string w = firstWord(line);
            if (w == "info") noteInfo(line, score, depth);
            if (w == "bestmove") {
                std::istringstream in(line);
                in >> best >> best;
                // With nothing after "bestmove" the second extraction fails and leaves `best` as
                // it was. The replacement is not a move, so playMove refuses it and the reason
                // shows "(none)".
                if (best == "bestmove") best = "(none)";
                break;
            }
        }
        const i64 used = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        if (r == Read::Closed) {
            endGame(g, idx, Crash, "abandoned", string(who) + "'s engine " + (e.deathText.empty() ? "ended" : e.deathText));
            shutdownEngine(e, false);
            return;
        }
        if (r == Read::Timeout) {
            endGame(g, idx, Hang, "time forfeit",
                    string(who) + " loses on time (no bestmove " + std::to_string(opt.graceMicros / 1000) +
                        " ms after the flag fell; engine restarted)");
            // The engine must be stopped, not just marked as lost: a late bestmove left in its
            // pipe would otherwise be read as the answer to a later search.
            shutdownEngine(e, false);
            return;
        }
        // Comes before the legality check, so a move that is both late and illegal counts as a
        // time loss. The bestmove has been read by now, so the engine can be kept for the next
        // game.
        if (used > clock[side] + opt.marginMicros) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "%s loses on time (%.3f s used, %.3f s left)", who, double(used) / 1e6,
                          double(clock[side]) / 1e6);
            endGame(g, idx, TimeLoss, "time forfeit", buf);
            return;
        }
        if (!playMove(board, g, best)) {
            endGame(g, idx, IllegalMove, "rules infraction", string(who) + " plays an illegal move: " + best);
            return;
        }
        clock[side] += inc[side] - used;
        // The base time is added after the last move of each control, on top of what is left.
        // movesMade is counted here and stays at 0 without a move limit.
        if (opt.movesToGo && ++movesMade[side] % opt.movesToGo == 0) clock[side] += base[side];
        char comment[64];
        // Gives "+0.31/12 1.234s", or just "1.234s" when the engine reported neither score nor
        // depth.
        std::snprintf(comment, sizeof comment, "%s%s%s%s%.3fs", score.c_str(), depth.empty() ? "" : "/",
                      depth.c_str(), score.empty() && depth.empty() ? "" : " ", double(used) / 1e6);
        g.comments.push_back(comment);
        ++plies;

        const Facts& f = g.facts;
        int repeats = 0;
        // playMove has already appended the current key, so the count includes this occurrence and
        // 3 means a threefold repetition.
        for (u64 k : g.keys) repeats += k == f.key;
        // Tested before the draws, so a mating move that also brings the half-move clock to 100
        // still wins. The side to move is the one mated.
        if (f.legalCount == 0 && f.inCheck) {
            g.result = f.whiteToMove ? "0-1" : "1-0";
            g.termination = "normal";
            g.reason = string(f.whiteToMove ? "Black" : "White") + " mates";
            return;
        }
        if (f.legalCount == 0) return drawGame(g, "stalemate");
        if (f.deadMaterial) return drawGame(g, "insufficient material");
        if (repeats >= 3) return drawGame(g, "threefold repetition");
        if (f.rule50 >= 100) return drawGame(g, "the fifty-move rule");
        if (opt.maxPlies && plies >= opt.maxPlies) return drawGame(g, "adjudication after the ply limit", "adjudication");
    }
}

// ---- PGN -------------------------------------------------------------------

string pgnEscape(const string& s) {
    // Quotes and backslashes get a backslash in front, as PGN strings require; engine names and
    // FENs pass through here.
    string out;
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

string pgnText(const Game& g, const Options& opt) {
    std::ostringstream out;
    auto tag = [&](const char* name, const string& value) { out << '[' << name << " \"" << pgnEscape(value) << "\"]\n"; };
    tag("Event", "troskav_match");
    tag("Site", "?");
    tag("Date", g.date);
    tag("Round", std::to_string(g.number));
    tag("White", g.whiteName);
    tag("Black", g.blackName);
    tag("Result", g.result);
    if (opt.chess960) tag("Variant", "Chess960");
    if (!g.opening->fen.empty()) {
        tag("SetUp", "1");
        tag("FEN", g.opening->fen);
    }
    // Puts the moves per control in front when there are any, as in "40/10+0.1".
    auto control = [&opt](int e) { return opt.movesToGo ? std::to_string(opt.movesToGo) + "/" + opt.tcText[e] : opt.tcText[e]; };
    const int whiteEngine = g.firstIsWhite ? 0 : 1;
    if (opt.tcText[0] == opt.tcText[1]) {
        tag("TimeControl", control(0));
    } else {
        tag("WhiteTimeControl", control(whiteEngine));
        tag("BlackTimeControl", control(1 - whiteEngine));
    }
    tag("PlyCount", std::to_string(g.sans.size()));
    tag("Termination", g.termination);
    out << '\n';

    vector<string> tokens;
    // checkFenFields has joined the FEN with single spaces, so looking for " w " finds the side to
    // move.
    bool white = g.opening->fen.empty() || g.opening->fen.find(" w ") != string::npos;
    int number = g.opening->fullMove;
    bool numberBlack = true;  // at the start and after a comment: "3..."
    const std::size_t book = g.opening->moves.size();
    auto comment = [&](const string& text) {
        tokens.push_back("{" + text + "}");
        numberBlack = true;
    };
    for (std::size_t i = 0; i < g.sans.size(); ++i) {
        if (white) tokens.push_back(std::to_string(number) + ".");
        else if (numberBlack) tokens.push_back(std::to_string(number) + "...");
        numberBlack = false;
        tokens.push_back(g.sans[i]);
        // Marks the end of the opening. With no opening moves `book` is 0 and i + 1 does not match
        // it.
        if (i + 1 == book) comment("book");
        if (i >= book && i - book < g.comments.size()) comment(g.comments[i - book]);
        // The number goes up after Black's move. Starting at move 12 with Black to move gives
        // "12...", then "13." for White.
        if (!white) ++number;
        white = !white;
    }
    if (!g.reason.empty()) tokens.push_back("{" + g.reason + "}");
    tokens.push_back(g.result);

    std::size_t column = 0;
    for (const string& t : tokens) {
        // Breaks before a token that would take the line past 79 characters. Tokens stay whole, so
        // a longer comment gets a line to itself.
        if (column && column + 1 + t.size() > 79) {
            out << '\n';
            column = 0;
        } else if (column) {
            out << ' ';
            ++column;
        }
        out << t;
        column += t.size();
    }
    out << "\n\n";
    return out.str();
}

// ---- Score -----------------------------------------------------------------

struct Tally {
    int wins = 0, draws = 0, losses = 0;  // engine 1's view
    int illegal[2] = {0, 0}, timeLosses[2] = {0, 0}, hangs[2] = {0, 0}, crashes[2] = {0, 0};
    int played = 0;

    void add(const Game& g) {
        ++played;
        // Relies on playGame having set a result: a game still at "*" would fall through to the
        // win or loss branch. Comparing "1-0" with firstIsWhite turns the colour's result into
        // engine 1's.
        if (g.result == "1/2-1/2") ++draws;
        else if ((g.result == "1-0") == g.firstIsWhite) ++wins;
        else ++losses;
        if (g.faultEngine < 0) return;
        const int e = g.faultEngine;
        if (g.fault == IllegalMove) ++illegal[e];
        // A hang is counted both as a time loss and as a hang, so faults() below adds the time
        // losses and leaves `hangs` out to avoid counting it twice.
        if (g.fault == TimeLoss || g.fault == Hang) ++timeLosses[e];
        if (g.fault == Hang) ++hangs[e];
        if (g.fault == Crash) ++crashes[e];
    }
    int faults() const {
        int n = 0;
        for (int e = 0; e < 2; ++e) n += illegal[e] + timeLosses[e] + crashes[e];
        return n;
    }
};

// Elo difference of engine 1 over engine 2 with its 95% interval.
//
// Logistic model: a rating difference d gives the expected score
// E(d) = 1 / (1 + 10^(-d / 400)), so from the score fraction
// s = (W + D/2) / N the estimate is d = -400 * log10(1/s - 1).
// The interval maps s -/+ 1.96 * se through the same formula, where
// se = sqrt(v / N) and v = (W (1-s)^2 + D (1/2-s)^2 + L s^2) / N is the
// variance of one game's score.
// The Python tools compute the same with tools/game_results.py's
// elo_interval; this program keeps its own copy because it is a C++ program
// that runs (in CTest and in matches) where no Python need be installed. The
// CTest elo_agreement compares the two.
double eloOf(double s) {
    // The limits avoid dividing by zero and taking the logarithm of a number that is not positive;
    // the interval's ends can lie beyond 0 and 1. Inside them, s = 0.75 gives -400 * log10(1/3),
    // about +190.8.
    if (s <= 0) return -INFINITY;
    if (s >= 1) return INFINITY;
    return -400.0 * std::log10(1.0 / s - 1.0);
}

string eloText(double d) {
    if (std::isinf(d)) return d > 0 ? "+inf" : "-inf";
    char buf[32];
    // An even score comes out of eloOf as negative zero, which would print as "-0.0"; the test
    // replaces it with plain zero.
    std::snprintf(buf, sizeof buf, "%+.1f", d == 0 ? 0.0 : d);
    return buf;
}

void printSummary(const Tally& t, const Context& c) {
    const int n = t.played;
    std::printf("\n=== Summary ===\n");
    std::printf("Engine 1: %s\nEngine 2: %s\n", c.engineName[0].c_str(), c.engineName[1].c_str());
    if (n == 0) {
        std::printf("Games: 0\n");
        return;
    }
    // For 3 wins, 4 draws and 3 losses, s is 0.5, v is 0.15 and se about 0.122. The interval then
    // runs from a score of about 0.26 to 0.74, or about -182 to +182 Elo.
    const double s = (t.wins + 0.5 * t.draws) / n;
    const double v = (t.wins * (1 - s) * (1 - s) + t.draws * (0.5 - s) * (0.5 - s) + t.losses * s * s) / n;
    const double se = std::sqrt(v / n);
    std::printf("Games: %d  engine 1: wins %d, draws %d, losses %d  score %.1f/%d (%.1f%%)\n", n, t.wins, t.draws,
                t.losses, t.wins + 0.5 * t.draws, n, 100 * s);
    std::printf("Elo difference (engine 1 - engine 2): %s  95%% interval [%s, %s]\n", eloText(eloOf(s)).c_str(),
                eloText(eloOf(s - 1.96 * se)).c_str(), eloText(eloOf(s + 1.96 * se)).c_str());
    for (int e = 0; e < 2; ++e)
        std::printf("Faults of engine %d (%s): illegal moves %d, time losses %d (hangs %d), crashes %d\n", e + 1,
                    c.engineName[e].c_str(), t.illegal[e], t.timeLosses[e], t.hangs[e], t.crashes[e]);
}

// ---- Running the match -----------------------------------------------------

std::mutex resultMutex;  // guards the tally, the PGN file and the game lines

string today() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // Several game threads may be here at once, so the form that writes into a caller's buffer is
    // used; localtime shares a static one.
    localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y.%m.%d", &tm);
    return buf;
}

// One game thread, with its own pair of engine processes and its own board that last through its
// games. It shares the game counter, the tally and the output with the others.
void worker(const Context& c, std::atomic<int>& next, Tally& tally, std::FILE* pgn) {
    const Options& opt = *c.options;
    Engine engine[2];
    for (int i = 0; i < 2; ++i) {
        engine[i].command = opt.engine[i];
        engine[i].options = opt.engineOptions[i];
    }
    const auto board = std::make_unique<Position>();
    // The atomic increment hands each game number to one thread. Threads stop when the number
    // reaches c.games, so the counter ends above it.
    for (int k; (k = next++) < c.games;) {
        Game g;
        g.number = k + 1;
        // Two successive games share an opening and the parity of k swaps the colours: games 0 and
        // 1 use opening 0, games 2 and 3 opening 1. With 10 openings, game 20 starts over at
        // opening 0.
        g.opening = &(*c.openings)[std::size_t(k / 2) % c.openings->size()];
        g.firstIsWhite = k % 2 == 0;
        g.moves = g.opening->moves;
        g.sans = g.opening->sans;
        g.keys = g.opening->keys;
        g.facts = g.opening->facts;
        g.whiteName = c.engineName[g.firstIsWhite ? 0 : 1];
        g.blackName = c.engineName[g.firstIsWhite ? 1 : 0];
        g.date = today();
        playGame(*board, g, engine, opt);

        // Taken after the game, so games run in parallel, and held to the end of the pass, so the
        // score printed belongs to the game just added. Games are written in the order they
        // finish.
        std::lock_guard<std::mutex> lock(resultMutex);
        tally.add(g);
        if (pgn) {
            std::fputs(pgnText(g, opt).c_str(), pgn);
            // Flushed after each game, so the finished ones are in the file if the match is
            // interrupted.
            std::fflush(pgn);
        }
        std::printf("Game %d/%d (%s): %s - %s  %s  {%s}  engine 1 score %.1f/%d\n", g.number, c.games,
                    g.opening->source.c_str(), g.whiteName.c_str(), g.blackName.c_str(), g.result.c_str(),
                    g.reason.c_str(), tally.wins + 0.5 * tally.draws, tally.played);
        std::fflush(stdout);
    }
    for (Engine& e : engine) shutdownEngine(e, true);
}

}  // namespace

int main(int argc, char** argv) {
    const Options opt = parseOptions(argc, argv);
    // Without this, writing to an engine that has died would end the whole tool instead of giving
    // sendLine an error.
    signal(SIGPIPE, SIG_IGN);

    // Set before the openings are loaded, since checking and setting them up depends on it. The
    // threads start later and just read it.
    chess960Rules = opt.chess960;

    const vector<Opening> openings = loadOpenings(opt.openingsFile);
    if (openings.empty()) usageError("no usable opening");

    Context c;
    c.options = &opt;
    c.openings = &openings;
    c.games = opt.games > 0 ? opt.games : int(2 * openings.size());
    // A trial start of each engine gets its name, prints option warnings once and ends the run
    // before any game if an engine does not work. The game threads start processes of their own.
    for (int i = 0; i < 2; ++i) {
        Engine probe;
        probe.command = opt.engine[i];
        probe.options = opt.engineOptions[i];
        string error;
        if (!startEngine(probe, error, true)) {
            std::fprintf(stderr, "troskav_match: engine %d (%s): %s\n", i + 1, opt.engine[i].c_str(), error.c_str());
            return 2;
        }
        c.engineName[i] = probe.name;
        shutdownEngine(probe, true);
    }
    // Keeps the two apart in the PGN and the summary when an engine plays itself.
    if (c.engineName[0] == c.engineName[1]) {
        c.engineName[0] += " (1)";
        c.engineName[1] += " (2)";
    }

    std::FILE* pgn = nullptr;
    if (opt.pgnFile == "-") pgn = stdout;
    else if (!opt.pgnFile.empty() && !(pgn = std::fopen(opt.pgnFile.c_str(), "w"))) usageError("cannot write " + opt.pgnFile);

    const string odds = opt.tcText[0] == opt.tcText[1] ? "" : " (second engine " + opt.tcText[1] + ")";
    std::printf("%d games, %zu openings, tc %s%s%s, concurrency %d\n", c.games, openings.size(), opt.tcText[0].c_str(), odds.c_str(),
                opt.movesToGo ? (" movestogo " + std::to_string(opt.movesToGo)).c_str() : "", opt.concurrency);
    std::fflush(stdout);

    Tally tally;
    std::atomic<int> next{0};
    vector<std::thread> threads;
    // No more threads than games, as a spare one would find nothing to play.
    for (int k = 0; k < std::min(opt.concurrency, c.games); ++k)
        threads.emplace_back(worker, std::cref(c), std::ref(next), std::ref(tally), pgn);
    // The threads hold references to locals of main, so they must end before it goes on; after
    // that the tally can be read without the lock.
    for (std::thread& t : threads) t.join();
    if (pgn && pgn != stdout) std::fclose(pgn);

    printSummary(tally, c);
    return opt.failOnErrors && tally.faults() ? 1 : 0;
}
