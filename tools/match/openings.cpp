// SPDX-License-Identifier: GPL-3.0-or-later
#include "match/openings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "match/options.h"
#include "movegen/movegen.h"
#include "movegen/perft.h"

namespace match {

// Turns opening lines, from a file or a built-in list, into checked starting positions with the
// moves played from them. Each line is split at white space, its FEN if present is checked field
// by field and then by the board, and its moves are replayed one at a time against the legal
// moves. One board serves all the lines, so each parse sets it up again before playing. A line
// that fails is reported on stderr and left out, while the others still load.
vector<string> words(const string& line) {
    std::istringstream in(line);
    vector<string> out;
    for (string w; in >> w;) out.push_back(w);
    return out;
}

namespace {

const char* const BuiltinOpenings[] = {
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6", "e2e4 c7c5 g1f3 d7d6",      "e2e4 e7e6 d2d4 d7d5",      "e2e4 c7c6 d2d4 d7d5",
    "d2d4 d7d5 c2c4 e7e6",           "d2d4 g8f6 c2c4 e7e6 g1f3", "d2d4 g8f6 c2c4 g7g6 b1c3", "c2c4 e7e5 b1c3 g8f6",
    "g1f3 d7d5 g2g3 g8f6",           "e2e4 e7e5 g1f3 g8f6",
};

// An empty string has to be refused separately, because the search finds no offending character in
// it either.
bool allDigits(const string& s) { return !s.empty() && s.find_first_not_of("0123456789") == string::npos; }

// Checks the FEN fields that the board code reads and normalises them to six
// fields with the castling letters in KQkq order.
bool checkFenFields(vector<string> f, string& fen, int& fullMove, string& error) {
    // The order matters: four fields first gain a half-move clock of 0, and the five that result
    // then gain move number 1.
    if (f.size() == 4) f.push_back("0");
    if (f.size() == 5) f.push_back("1");
    if (f.size() != 6) return error = "a FEN needs 4 to 6 fields", false;
    int rank = 0, file = 0;
    for (char c : f[0]) {
        if (c == '/') {
            // FEN lists rank 8 first, so the zero-based counter is turned round for the message:
            // after one slash, rank = 1 is reported as rank 7.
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
    if (rank != 7 || file != 8) return error = "the placement needs 8 ranks of 8 squares", false;
    if (f[1] != "w" && f[1] != "b") return error = "side to move must be w or b", false;
    // The castling field is judged by the chess960Rules setting, which therefore has to be final
    // before openings are loaded.
    if (f[2] != "-" && chess960Rules) {
        // Rook files or KQkq; the board reads them and drops what is not there.
        if (f[2].size() > 4 || f[2].find_first_not_of("KQkqABCDEFGHabcdefgh") != string::npos)
            return error = "bad castling field " + f[2], false;
    } else if (f[2] != "-") {
        string ordered;
        for (char c : string("KQkq"))
            if (f[2].find(c) != string::npos) ordered += c;
        // Comparing sizes catches repeated letters: "KK" yields "K" and is refused, whereas "qK"
        // yields "Kq" and passes.
        if (f[2].empty() || f[2].size() != ordered.size() || f[2].find_first_not_of("KQkq") != string::npos)
            return error = "bad castling field " + f[2], false;
        f[2] = ordered;
    }
    // The en-passant square lies behind the pawn the opponent has just pushed, hence on rank 6
    // with White to move and rank 3 with Black.
    const char want = f[1] == "w" ? '6' : '3';
    if (f[3] != "-" && !(f[3].size() == 2 && f[3][0] >= 'a' && f[3][0] <= 'h' && f[3][1] == want))
        return error = "bad en-passant field " + f[3], false;
    // The length limits keep both numbers well inside the range of int for the conversions below.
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
    if (const board::Rejection r = setUp(pos, fen)) {
        string message = r.text;
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
        return error = "impossible position" + (message.empty() ? string() : " (" + message + ")"), false;
    }
    Move list[movegen::MaxMoves];
    // No legal move covers both checkmate and stalemate.
    if (movegen::legalMoves(pos, list) == 0) return error = "the side to move has no legal move", false;
    return true;
}

// Parses and checks one openings line on the board `pos`.
bool parseOpening(Position& pos, const string& line, Opening& o, string& error) {
    vector<string> w = words(line);
    std::size_t i = 0;
    if (i < w.size() && w[i] == "position") ++i;
    if (i < w.size() && w[i] == "startpos") ++i;
    else if (i < w.size() && w[i] == "fen") ++i;
    if (i < w.size() && w[i].find('/') != string::npos) {
        vector<string> fields;
        // The first four fields are taken as they come, the two counters only if numeric. In an
        // EPD line the "bm" after the fourth field thus ends the FEN instead of becoming its
        // clock.
        while (i < w.size() && fields.size() < 6 && w[i] != "moves" && w[i].find(';') == string::npos &&
               (fields.size() < 4 || allDigits(w[i])))
            fields.push_back(w[i++]);
        if (!checkFenFields(fields, o.fen, o.fullMove, error)) return false;
        if (!boardAccepts(pos, o.fen, error)) return false;
        if (i < w.size() && w[i] != "moves") {
            // EPD operations ("bm ...; id ...;") carry nothing a game needs.
            if (line.find(';') == string::npos) return error = "unexpected text after the FEN: " + w[i], false;
            // Jumping to the end means that a line with EPD operations yields its position and no
            // moves.
            i = w.size();
        }
    }
    if (i < w.size() && w[i] == "moves") ++i;

    // Also needed for a line without a FEN, since the board still holds whatever the previous line
    // left on it.
    setUp(pos, o.fen);  // accepted above
    Move list[movegen::MaxMoves];
    o.facts = currentFacts(pos, list);
    // The starting position's key goes in first, so keys stays one entry longer than moves.
    o.keys.push_back(o.facts.key);
    for (; i < w.size(); ++i) {
        string t = w[i];
        // Move numbers ("1.", "12...", "3.e4") and a result are skipped.
        const auto digits = t.find_first_not_of("0123456789");
        // "3.e4" has its first non-digit at 1 and its first non-dot at 2, leaving "e4"; "12..."
        // has nothing after the dots and is erased whole. "1-0" has no dot after the digit and
        // stays intact for the result test.
        if (digits != string::npos && digits > 0 && t[digits] == '.') t.erase(0, t.find_first_not_of('.', digits));
        if (t.empty() || t == "1-0" || t == "0-1" || t == "1/2-1/2" || t == "*") continue;
        if (o.moves.size() >= 400) return error = "opening longer than 400 plies", false;
        if (o.facts.legalCount == 0) return error = "the game is already over before " + t, false;
        const Move m = findMove(pos, t, list, o.facts.legalCount, true);
        if (!m) return error = "illegal move " + t, false;
        o.moves.push_back(coordinate(m));
        // The move list and facts passed here must still describe the position before the move, so
        // they are refreshed only afterwards.
        o.sans.push_back(playOnBoard(pos, m, list, o.facts.legalCount, o.facts));
        o.facts = currentFacts(pos, list);
        o.keys.push_back(o.facts.key);
    }
    if (o.facts.legalCount == 0) return error = "the game is over after the opening", false;
    return true;
}

}  // namespace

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
            // Counted before blank lines and # comments are dropped, so that messages give the
            // real line number in the file.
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
        // A fresh object for each line, so moves gathered before an error never reach the next
        // opening.
        Opening o;
        o.source = sources[k];
        string error;
        if (parseOpening(*board, lines[k], o, error)) out.push_back(std::move(o));
        else std::fprintf(stderr, "%s: skipped: %s\n", sources[k].c_str(), error.c_str());
    }
    return out;
}

}  // namespace match
