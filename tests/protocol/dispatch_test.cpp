// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "protocol/io.h"
#include "protocol/uci.h"
#include "support/engine.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct ProtocolCase {
    const char* input;
    const char* expected;  // a line the output must contain; "" for none
    const char* absent;    // text the output must not contain; "" for none
    int status;
};

}  // namespace

// Which command a line names: exact words must be the whole line, prefix
// words may run on, and "bench" takes its depth after a blank. Only the
// commands that serve or end a running search run during one.
TEST(Dispatch, CommandTable) {
    const struct {
        const char* line;
        const char* command;  // nullptr: the line is ignored
    } cases[] = {
        {"quit", "quit"},
        {"quit now", nullptr},
        {"quitx", nullptr},
        {"stop", "stop"},
        {"stop ", nullptr},
        {"isready", "isready"},
        {"isready now", nullptr},
        {"ucinewgame", "ucinewgame"},
        {"ucinewgame x", nullptr},
        {"ponderhit", "ponderhit"},
        {"ponderhit ", nullptr},
        {"uci", "uci"},
        {"uci ", nullptr},
        {"ucix", nullptr},
        {"d", "d"},
        {"d ", nullptr},
        {"eval", "eval"},
        {"eval ", nullptr},
        {"evalbench", "evalbench"},
        {"evalbench 3", nullptr},
        {"bench", "bench"},
        {"bench 9", "bench"},
        {"bench ", "bench"},
        {"benchx", nullptr},
        {"go", "go"},
        {"go depth 3", "go"},
        {"gofoo", "go"},
        {"position", "position"},
        {"positionXstartpos", "position"},
        {"position startpos", "position"},
        {"setoption", "setoption"},
        {"setoption name Hash value 8", "setoption"},
        {"setoptionx", "setoption"},
        {"", nullptr},
        {" uci", nullptr},
        {"UCI", nullptr},
        {"g", nullptr},
        {"positio", nullptr},
        {"setoptio", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.line + "\"");
        const protocol::Command* command = protocol::findCommand(c.line);
        if (!c.command) {
            EXPECT_EQ(command, nullptr) << command->word;
            continue;
        }
        ASSERT_NE(command, nullptr);
        EXPECT_STREQ(command->word, c.command);
        const std::string word = c.command;
        const bool duringSearch = word == "quit" || word == "stop" || word == "isready" || word == "ucinewgame" ||
                                  word == "setoption" || word == "ponderhit";
        EXPECT_EQ(command->duringSearch, duringSearch);
    }
}

// How the dispatcher matches lines: exact words, prefixes, and what ends the
// program with which status.
TEST(Dispatch, MatchingRulesAndExitStatus) {
    const ProtocolCase cases[] = {
        {"uci\nquit\n", "id name TROSKAV " TROSKAV_VERSION " w32\n", "", 0},
        {"uci\n",
         "option name Hash type spin default 64 min 4 max 2048\noption name Threads type spin default 1 min 1 max "
         "512\n",
         "", 0},
        {"uci\n", "option name Clear Hash type button\noption name UCI_Chess960 type check default false\n", "", 0},
        {"isready\n", "readyok\n", "", 0},
        {"isready\r\n", "readyok\n", "", 0},
        {"uci \n", "", "uciok", 0},  // exact word only
        {"isready now\n", "", "readyok", 0},
        {"quit now\nisready\n", "readyok\n", "", 0},       // not a quit
        {"quit\nisready\n", "", "readyok", 0},             // nothing after quit is read
        {"", "TROSKAV " TROSKAV_VERSION " w32\n", "", 0},  // end of input is a normal end
        {"position startpos moves e2e4\ngo perft 1\n", "Nodes searched: 20\n", "", 0},
        {"gofoo perft 1\n", "Nodes searched: 20\n", "", 0},  // "go" is a prefix
        {"positionXstartpos moves e2e4\ngo perft 1\n", "Nodes searched: 20\n", "", 0},
        {"position\ngo perft 1\n", "Nodes searched: 20\n", "", 0},
        {"position nonsense moves e2e4\ngo perft 1\n", "Nodes searched: 20\n", "", 0},  // keeps the position
        {"go perft\nisready\n", "readyok\n", "Nodes searched", 0},  // a keyword without its value is absent
        {"setoption name Hash value 3000\nsetoption name Hashes value 16\nsetoption value 8 name Hash\nisready\n",
         "readyok\n", "", 0},
        {"ucinewgame\nposition startpos moves e2e4 e7e5\ngo perft 2\n", "Nodes searched: 835\n", "", 0},
        // Unknown options are named; known ones (any case, buttons without a value) are not.
        {"setoption name Style value solid\n", "info string unknown option Style\n", "", 0},
        {"setoption name multipv value 3\nsetoption name Move Overhead value 0\nsetoption name Clear Hash\n"
         "setoption name Ponder value true\nisready\n",
         "readyok\n", "unknown option", 0},
        // "d": board rows, FEN, key, checkers; nothing while a search runs.
        {"position startpos moves e2e4 e7e5 g1f3\nd\n",
         "8 r n b q k b n r\n7 p p p p . p p p\n6 . . . . . . . .\n5 . . . . p . . .\n4 . . . . P . . .\n"
         "3 . . . . . N . .\n2 P P P P . P P P\n1 R N B Q K B . R\n"
         "Fen: rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2\nKey: ",
         "", 0},
        {"position fen 4k3/8/8/8/1b6/8/4r3/R3K2R w KQ - 3 20\nd\n", "Checkers: e2 b4\n", "", 0},
        {"position startpos\nd\n", "Checkers: none\n", "", 0},
        {"position startpos\ngo infinite\nd\nstop\n", "bestmove ", "Fen:", 0},
    };
    for (const ProtocolCase& c : cases) {
        SCOPED_TRACE(c.input);
        test::RunResult r = test::runEngine(c.input);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.output.rfind("TROSKAV " TROSKAV_VERSION " w32\n", 0) == 0) << r.output;
        if (*c.expected) {
            EXPECT_TRUE(contains(r.output, c.expected)) << r.output;
        }
        if (*c.absent) {
            EXPECT_FALSE(contains(r.output, c.absent)) << r.output;
        }
    }
}

// Every rejection prints its message (one line) and ends with status 1.
TEST(Dispatch, RejectionsEndTheProgram) {
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
    const struct {
        std::string command;
        std::string message;
    } cases[] = {
        {"position fen " + start + " x KQkq - 0 1", "NYET bel/che x\n"},
        {"position fen " + start + " w kqKQ - 0 1", "NYET rok kqKQ\n"},
        {"position fen " + start + " w KQkqx - 0 1", "NYET rok KQkqx\n"},
        {"position fen " + start + " w KQkq z9 0 1", "NYET ep z9\n"},
        {"position fen " + start + " w KQkq", "NYET ep \n"},
        {"position fen " + start + " w", "NYET rok \n"},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1",
         "NYET FEN rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX ver:7 gor:0 sht:88\n"},
        {"position fen rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "NYET FEN: rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR ver:8 gor:6 sht:112\n"},
        {"position fen 8/8/8/8/8/8/8/7/8 w - - 0 1", "NYET FEN: 8/8/8/8/8/8/8/7/8 ver:0 gor:-1\n"},
        {"position fen 9/8/8/8/8/8/8/8 w - - 0 1", "NYET FEN 9/8/8/8/8/8/8/8 ver:0 gor:7 sht:57\n"},
        {"position fen 8/8/8/8/8/8/8/8 w - - 0 1", "NYET: BELkor\n"},
        {"position fen 4k3/8/8/8/8/8/8/4K2k w - - 0 1", "NYET: CHEkor\n"},
        {"position fen QQQQk3/QQQQ4/QQ6/8/8/8/8/4K3 w - - 0 1", "NYET: BELferz\n"},
        {"position fen 4k3/8/8/8/8/P7/PPPPPPPP/4K3 w - - 0 1", "NYET: BELpesh\n"},
        {"position fen 4k3/pppppppp/pppppppp/8/8/8/8/4K3 w - - 0 1", "NYET: CHEpesh\n"},
        {"position fen nnnnknnn/pppppppp/n7/8/8/8/8/4K3 w - - 0 1", "NYET: CHE\n"},
        {"position fen 4k2P/8/8/8/8/8/8/4K3 w - - 0 1", "NYET: PESH\n"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w K - 0 1", "NYET: rok\n"},
        {"position fen 4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", "NYET: SHAH\n"},
        {"position startpos moves e2e5", "NYET: e2e5\n"},
        // Without Chess960 a king taking its own rook is no castling; with it,
        // the king's two-square step is none, and the castling field is checked.
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1h1", "NYET: e1h1\n"},
        {"setoption name UCI_Chess960 value true\nposition fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1",
         "NYET: e1g1\n"},
        {"setoption name UCI_Chess960 value true\nposition fen " + start + " w KQkqX - 0 1", "NYET rok KQkqX\n"},
        {"position startpos moves e2", "NYET: e2\n"},
        {"position startpos moves e7e8q", "NYET: e7e8q\n"},
        {"position fen 4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1 moves e2d3", "NYET: e2d3\n"},  // leaves the king in check
        {"position fen 4k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7b8", "NYET: b7b8\n"},    // a promotion needs its letter
        {"go depth 3 frobnicate", "NYET: frobnicate\n"},
        {"position startpos moves " + std::string(1100, 'a'), "NYET: token longer than 1023 characters\n"},
        // The input a rejection quotes is shown with its unprintable and invalid bytes escaped.
        {"position startpos moves e2e4 \xc2\x85\x01", "NYET: \\xC2\\x85\\x01\n"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w - \xe2\x82 0 1", "NYET ep \\xE2\\x82\n"},
        {"position fen " + start + " w K\xc3\xa9\x7f - 0 1", "NYET rok K\xc3\xa9\\x7F\n"},
        {"go \xff\xfe\xed\xa0\x80"
         "bad\x1b[2J",
         "NYET: \\xFF\\xFE\\xED\\xA0\\x80bad\\x1B[2J\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.substr(0, 120));
        test::RunResult r = test::runEngine(c.command + "\nisready\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.output, "TROSKAV " TROSKAV_VERSION " w32\n" + c.message);
    }
}

// Accepted oddities of the position command.
TEST(Dispatch, PositionsThatAreAccepted) {
    const struct {
        std::string command;
        std::string result;  // perft 1 count, which shows the position taken
    } cases[] = {
        // Missing clock fields count as 0, also with moves after them.
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "20"},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - moves e2e4", "20"},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 5 moves e2e4", "20"},
        // The side to move may be in check; the en-passant square needs a pawn that can take.
        {"position fen 4k3/8/8/8/8/8/4r3/4K3 w - - 0 1", "3"},
        {"position fen 4k3/8/8/8/8/8/8/4K3 w - e6 0 1", "5"},
        // Castling as the king's two-square move; several blanks between moves.
        {"position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4   g8f6 e1g1", "29"},
        {"position fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1 moves e5d6", "4"},
        // Chess960: castling as king takes rook, and the option switched back.
        {"setoption name UCI_Chess960 value true\nposition fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1h1", "23"},
        {"setoption name UCI_Chess960 value true\nsetoption name UCI_Chess960 value false\n"
         "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1",
         "29"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        test::RunResult r = test::runEngine(c.command + "\ngo perft 1\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(contains(r.output, "Nodes searched: " + c.result + "\n")) << r.output;
    }
}

TEST(Dispatch, OverlongLinesAreDropped) {
    std::string input = "position startpos moves e2e4\n" + std::string(70000, 'x') + "\ngo perft 1\nisready\n";
    test::RunResult r = test::runEngine(input);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.output, "info string ignored a line longer than 65535 characters\n"));
    // The perft runs as a search does, and "isready" is answered meanwhile.
    EXPECT_TRUE(contains(r.output, "\nNodes searched: 20\n")) << r.output;
    EXPECT_TRUE(contains(r.output, "\nreadyok\n")) << r.output;
}

// What a reply that echoes input shows of it: printable ASCII and valid
// UTF-8 of printable characters as they are, every other byte as \xNN.
TEST(Dispatch, EchoedInputIsEscaped) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain C:\\tb\\wdl", "plain C:\\tb\\wdl"},
        {"tab\there", "tab\\x09here"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"\x7f\x80\xbf", "\\x7F\\x80\\xBF"},  // DEL, lone continuation bytes
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},  // e acute, euro, an emoji
        {"\xc2\x85\xc2\xa0", "\\xC2\\x85\xc2\xa0"},             // a C1 control; a no-break space
        {"\xc0\xaf\xe0\x80\xaf", "\\xC0\\xAF\\xE0\\x80\\xAF"},  // overlong forms
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},                    // a surrogate
        {"\xf4\x90\x80\x80\xf5", "\\xF4\\x90\\x80\\x80\\xF5"},  // beyond U+10FFFF
        {"\xe2\x82", "\\xE2\\x82"},                             // cut short at the end
        {"\xe2\x82x", "\\xE2\\x82x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(io::printable(c.in), c.out) << c.out;
    }
    test::RunResult r = test::runEngine("setoption name \xc3\xa9t\xe9\x01 value 1\nquit\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(contains(r.output, "info string unknown option \xc3\xa9t\\xE9\\x01\n")) << r.output;
}
