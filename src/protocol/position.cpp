// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/position.h"

#include <cstring>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "movegen/legality.h"
#include "movegen/movegen.h"

namespace protocol {

using namespace board;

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
        Move m = len >= 4 ? pos.moveFromText(token) : 0;
        if (len == 5) {
            switch (token[4]) {
                case 'n': m |= PromoKnight << 12; break;
                case 'b': m |= PromoBishop << 12; break;
                case 'r': m |= PromoRook << 12; break;
                case 'q': m |= PromoQueen << 12; break;
                default: break;
            }
        }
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
        text = advance(text, 9);
    } else if (fen) {
        if (Rejection r = pos.setFen(advance(text, 4), &text)) return r;
    }
    if (startpos || fen) eval::evaluate(pos, tables, eval::WidestLow, eval::WidestHigh, 0);
    if (*text) {
        if (!nextToken(text, token)) return tokenTooLong();
        if (std::strcmp(token, "moves") == 0) return applyMoves(pos, advance(text, 6));
    }
    return {};
}

}  // namespace protocol
