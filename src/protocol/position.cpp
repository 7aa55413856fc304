// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/position.h"

#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "movegen/legality.h"
#include "movegen/movegen.h"

namespace protocol {

using namespace board;

// Sets up a position from the command's text and plays the given moves on it. setUpPosition()
// takes the start position or a FEN, evaluates it, and hands what follows "moves" to applyMoves().
// There each word is checked against moves generated for the position reached so far and played at
// once, so when a word is rejected the moves before it have already been made.
Rejection applyMoves(Position& pos, const char* text) {
    char token[TokenSize];
    Move list[movegen::MaxMoves];
    while (*text) {
        std::size_t len = 0;
        while (text[len] && !isBlank(text[len])) ++len;
        if (len >= TokenSize) return tokenTooLong();
        std::memcpy(token, text, len);
        token[len] = 0;

        pos.computeAttackFacts();
        Move* end = movegen::generateAll(pos, list);
        // The list is lenient: a word is the move its squares and promotion
        // letter name, whatever else follows them.
        const Move m = readMove(pos, token).move;
        // Move 0 stands for none: a word that reads as 0 matches nothing in the list and is
        // rejected below.
        Move found = 0;
        for (Move* g = list; g != end; ++g)
            if (m && storedMove(*g) == m) found = *g;
        // A move that leaves the mover's king attacked is no legal move.
        if (!found || !movegen::keepsKingSafe(pos, found)) return rejection("NYET: %s\n", token);
        pos.compactGame();
        pos.makeMove(found);

        text += len;
        while (*text == ' ' || *text == '\t') ++text;
    }
    return {};
}

Rejection setUpPosition(Position& pos, eval::EvalTables& tables, const char* text) {
    char token[TokenSize];
    pos.whiteNodes = pos.blackNodes = pos.nullNodes = 0;
    if (!nextToken(text, token)) return tokenTooLong();
    const bool startpos = std::strcmp(token, "startpos") == 0, fen = std::strcmp(token, "fen") == 0;
    if (startpos) {
        pos.setStartPosition();
        // Nine is the eight letters of "startpos" and the blank after them; the 4 for "fen" counts
        // alike.
        text = advance(text, 9);
    } else if (fen) {
        if (Rejection r = pos.setFen(advance(text, 4), &text)) return r;
    }
    if (startpos || fen) eval::evaluate(pos, tables, eval::WidestLow, eval::WidestHigh, 0);
    // After neither keyword, text still stands at its first word, so "moves e2e4" plays on from
    // the current position. A word other than "moves" here is ignored.
    if (*text) {
        if (!nextToken(text, token)) return tokenTooLong();
        if (std::strcmp(token, "moves") == 0) return applyMoves(pos, advance(text, 6));
    }
    return {};
}

}  // namespace protocol
