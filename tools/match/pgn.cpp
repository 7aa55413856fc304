// SPDX-License-Identifier: GPL-3.0-or-later
#include "match/pgn.h"

#include <sstream>

namespace match {

namespace {

// Builds the PGN text of one game in memory and returns it. Tag values pass through pgnEscape,
// which puts a backslash before quotes and backslashes so that they cannot end the quoted value
// early. pgnText writes the tags first, then collects move numbers, moves, comments and the result
// as tokens, and last joins these into lines.
string pgnEscape(const string& s) {
    string out;
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

string pgnText(const Game& g, const Options& opt) {
    std::ostringstream out;
    auto tag = [&](const char* name, const string& value) {
        out << '[' << name << " \"" << pgnEscape(value) << "\"]\n";
    };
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
    auto control = [&opt](int e) {
        return opt.movesToGo ? std::to_string(opt.movesToGo) + "/" + opt.tcText[e] : opt.tcText[e];
    };
    // Clocks are stored by engine, not by colour, so the White and Black tags need this mapping.
    const int whiteEngine = g.firstIsWhite ? 0 : 1;
    if (opt.tcText[0] == opt.tcText[1]) {
        tag("TimeControl", control(0));
    } else {
        tag("WhiteTimeControl", control(whiteEngine));
        tag("BlackTimeControl", control(1 - whiteEngine));
    }
    // Counts the opening's moves too, since g.sans begins with them.
    tag("PlyCount", std::to_string(g.sans.size()));
    tag("Termination", g.termination);
    out << '\n';

    vector<string> tokens;
    bool white = g.opening->fen.empty() || g.opening->fen.find(" w ") != string::npos;
    int number = g.opening->fullMove;
    bool numberBlack = true;  // at the start and after a comment: "3..."
    const std::size_t book = g.opening->moves.size();
    auto comment = [&](const string& text) {
        tokens.push_back("{" + text + "}");
        numberBlack = true;
    };
    for (std::size_t i = 0; i < g.sans.size(); ++i) {
        // White's moves are numbered each time, Black's only at the start or after a comment: "3.
        // Nf3 Nc6", but "3. Nf3 {book} 3... Nc6".
        if (white) tokens.push_back(std::to_string(number) + ".");
        else if (numberBlack) tokens.push_back(std::to_string(number) + "...");
        numberBlack = false;
        tokens.push_back(g.sans[i]);
        if (i + 1 == book) comment("book");
        // g.comments starts at the first move after the opening, hence the offset: with 4 book
        // moves, move index 4 takes comment 0.
        if (i >= book && i - book < g.comments.size()) comment(g.comments[i - book]);
        if (!white) ++number;
        white = !white;
    }
    if (!g.reason.empty()) tokens.push_back("{" + g.reason + "}");
    tokens.push_back(g.result);

    // Lines are broken at 79 columns between tokens only; a comment is one token, so a longer one
    // keeps its line to itself and runs over.
    std::size_t column = 0;
    for (const string& t : tokens) {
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

}  // namespace match
