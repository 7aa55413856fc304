// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/score_lines.h"

#include <regex>

#include <gtest/gtest.h>

#include "board/attacks.h"
#include "movegen/perft.h"

namespace test {

// Turns a search's text output into fields a test can check, and replays a variation on a board.
// scoredLines hands lines containing " score " to parseScore, whose pattern fixes the order of the
// fields; endsInMate takes a variation's text and plays it through Game::set.
bool parseScore(const std::string& line, ScoreLine& out) {
    static const std::regex scored(
        " score (cp|mate) (-?\\d+)( lowerbound| upperbound)?( wdl \\d+ \\d+ \\d+)? depth (\\d+) seldepth \\d+ pv "
        "(.*)$");
    std::smatch m;
    if (!std::regex_search(line, m, scored)) return false;
    out.mate = m[1] == "mate";
    out.value = std::stoi(m[2]);
    // The group captures its leading blank, which substr(1) drops.
    out.bound = m[3].matched ? std::string(m[3]).substr(1) : "";
    out.depth = std::stoi(m[5]);
    out.pv = m[6];
    return true;
}

std::vector<ScoreLine> scoredLines(const std::vector<std::string>& output) {
    std::vector<ScoreLine> scored;
    for (const std::string& line : output) {
        ScoreLine s;
        if (line.find(" score ") == std::string::npos) continue;
        if (parseScore(line, s)) scored.push_back(s);
        else ADD_FAILURE() << "unreadable score line: " << line;
    }
    return scored;
}

bool endsInMate(Game& game, const std::string& position, const std::string& pv, int& plies) {
    plies = 0;
    // Moves stand one blank apart, so "e2e4 e7e5" has one blank and counts as two plies.
    for (std::size_t i = 0; i < pv.size(); ++i) plies += pv[i] == ' ';
    ++plies;
    game.set(position + " moves " + pv);
    Position& pos = game.pos;
    pos.computeAttackFacts();
    Move moves[movegen::MaxMoves];
    if (movegen::legalMoves(pos, moves) > 0) return false;
    // Stalemate also leaves no legal move; only a check on the side to move makes it mate.
    return (pos.whiteToMove ? board::checkersOf<White>(*pos.curPly) : board::checkersOf<Black>(*pos.curPly)) != 0;
}

std::string firstMove(const std::string& pv) {
    const std::size_t start = pv.rfind("bestmove ", 0) == 0 ? 9 : 0;
    return pv.substr(start, pv.find(' ', start) - start);
}

}  // namespace test
