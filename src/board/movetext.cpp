// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/movetext.h"

#include <cstdio>
#include <cstring>

#include "board/tables.h"

namespace board {

namespace {

bool isFile(char c) { return c >= 'a' && c <= 'h'; }
bool isRank(char c) { return c >= '1' && c <= '8'; }

}  // namespace

// Squares count from a1 = 0 along the ranks, and the word is origin times 64 plus destination:
// e2e4 gives 12 * 64 + 28 = 796. Text without two squares gives 0. The kind is judged from the
// pieces on the two squares, not from legality.
Move Position::moveFromText(const char* text) const {
    if (!isFile(text[0]) || !isRank(text[1]) || !isFile(text[2]) || !isRank(text[3])) return 0;
    const int from = (text[0] - 'a') + 8 * (text[1] - '1');
    const int to = (text[2] - 'a') + 8 * (text[3] - '1');
    Move m = Move(from * 64 + to);
    const int piece = pieceAt[from];
    if (chess960) {
        // Chess960 castling is written as the king taking its own rook.
        if ((piece == WhiteKing && pieceAt[to] == WhiteRook) || (piece == BlackKing && pieceAt[to] == BlackRook))
            m |= Castling960 << 12;
    } else if ((piece == WhiteKing || piece == BlackKing) && (from - to == 2 || to - from == 2)) {
        // Only the king's two-step is looked at here; castling rights and the rook are not
        // consulted.
        m |= Castling << 12;
    }
    // An ep of 0 means there is no en-passant square, so a destination of a1 (also 0) must be kept
    // from matching it.
    if (to != 0 && to == curPly->ep && (piece == WhitePawn || piece == BlackPawn)) m |= EnPassant << 12;
    return m;
}

MoveWord readMove(const Position& pos, const char* word) {
    MoveWord w;
    // The squares are checked one character at a time, so a shorter word
    // stops at its end.
    for (int i = 0; i < 4; ++i)
        if (!(i % 2 ? isRank(word[i]) : isFile(word[i]))) return w;
    w.squares = true;
    w.move = pos.moveFromText(word);
    const std::size_t length = std::strlen(word);
    w.exact = length == 4;
    if (length == 5) {
        // The letters in the order of the promotion kinds, from PromoKnight.
        static constexpr const char* Promotions = "nbrq";
        // The length of five ensures word[4] is not the terminator, which strchr would otherwise
        // find. For 'q' the offset is 3, giving PromoKnight + 3.
        if (const char* letter = std::strchr(Promotions, word[4])) {
            w.move |= Move(PromoKnight + (letter - Promotions)) << 12;
            w.exact = true;
        }
    }
    return w;
}

const char* moveText(Move move, char* out) {
    if (!move) {
        std::strcpy(out, "NULL");
        return out;
    }
    // Bits 0-5 hold the destination, 6-11 the origin, and the kind starts at bit 12. For 796 the
    // origin bits are 12: file 4 ('e'), rank index 1 ('2').
    out[0] = char('a' + ((move >> 6) & 7));
    out[1] = char('1' + ((move >> 9) & 7));
    out[2] = char('a' + (move & 7));
    out[3] = char('1' + ((move >> 3) & 7));
    const int kind = moveKind(move);
    // Kinds below 4 have no letter, so the text ends after four characters.
    out[4] = kind >= 4 ? "0123nbrq"[kind] : 0;
    out[5] = 0;
    return out;
}

int squareList(Bitboard squares, const char* separator, char* out, std::size_t size) {
    if (size) out[0] = 0;
    std::size_t n = 0;
    for (; squares; squares &= squares - 1) {
        const int sq = lowestSquare(squares);
        const int w =
            std::snprintf(out + n, size - n, "%s%c%c", separator, char('a' + fileOf(sq)), char('1' + rankOf(sq)));
        // snprintf returns the length it wanted, so n counts only entries that fitted whole. With
        // size 0 the first entry already breaks and the result is 0.
        if (w < 0 || n + std::size_t(w) >= size) break;
        n += std::size_t(w);
    }
    return int(n);
}

}  // namespace board
