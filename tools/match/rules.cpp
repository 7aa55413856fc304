// SPDX-License-Identifier: GPL-3.0-or-later
#include "match/rules.h"

#include <cstring>

#include "board/makemove.h"
#include "board/movetext.h"
#include "board/tables.h"
#include "movegen/movegen.h"
#include "movegen/perft.h"
#include "protocol/position.h"

namespace match {

// Applies the rules of chess for the match tool on top of the engine's board and move generator. A
// position is set up with setUp and described by currentFacts, which also fills the legal move
// list that findMove and playOnBoard work from. That list must belong to the position passed with
// it, so it has to be generated again after a move is played. Both functions share sanOf, so the
// SAN that is read and the SAN that is written follow one spelling.
bool chess960Rules = false;

// A refused FEN returns at once, before any move is tried. The moves are joined with blanks, as in
// "e2e4 e7e5", the form applyMoves is given.
board::Rejection setUp(Position& pos, const string& fen, const vector<string>& moves) {
    pos.chess960 = chess960Rules;
    if (fen.empty()) pos.setStartPosition();
    else if (board::Rejection r = pos.setFen(fen.c_str())) return r;
    string text;
    for (const string& m : moves) text += (text.empty() ? "" : " ") + m;
    return protocol::applyMoves(pos, text.c_str());
}

// Move generation has to come first: it fills the checkers read for inCheck, and the en-passant
// test searches its list.
Facts currentFacts(Position& pos, Move* list) {
    using namespace board;
    Facts f;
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
        // XOR undoes itself, so this takes the en-passant file back out of the key; the low three
        // bits of the square are its file, 4 for e3 (20).
        if (!epLegal) f.key ^= tables::epFileKey[pos.curPly->ep & 7];
    }
    // Dead positions by material: bare kings plus at most one minor piece,
    // or bishops only, all on squares of one colour.
    const Bitboard heavy = pos.pieceBB[WhitePawn] | pos.pieceBB[BlackPawn] | pos.pieceBB[WhiteRook] |
                           pos.pieceBB[BlackRook] | pos.pieceBB[WhiteQueen] | pos.pieceBB[BlackQueen];
    const int knights = popCount(pos.pieceBB[WhiteKnight] | pos.pieceBB[BlackKnight]);
    const Bitboard light = pos.pieceBB[WhiteLightBishop] | pos.pieceBB[BlackLightBishop];
    const Bitboard dark = pos.pieceBB[WhiteDarkBishop] | pos.pieceBB[BlackDarkBishop];
    const int minors = knights + popCount(light | dark);
    // King and knight against bare king is dead (one minor); a knight each is not (two minors,
    // knights present). Bishops alone are dead in any number while one square colour has none.
    f.deadMaterial = !heavy && (minors <= 1 || (knights == 0 && (!light || !dark)));
    return f;
}

string coordinate(Move m) {
    char text[board::MoveTextSize];
    return board::moveText(m, text);
}

namespace {

string squareName(int s) { return {char('a' + (s & 7)), char('1' + (s >> 3))}; }

// SAN without the check suffix; `list` holds the legal moves of the position.
string sanOf(const Position& pos, Move m, const Move* list, int n) {
    const int from = moveFrom(m), to = moveTo(m), kind = moveKind(m);
    if (kind == Castling) return (to & 7) == 6 ? "O-O" : "O-O-O";
    // Here the target is the rook's square, so its file does not tell the side; its direction from
    // the king does.
    if (kind == Castling960) return to > from ? "O-O" : "O-O-O";  // the king takes its own rook
    const int piece = pos.pieceAt[from] & 7;
    // An en-passant capture lands on an empty square, so the target alone would miss it.
    const bool capture = pos.pieceAt[to] != 0 || kind == EnPassant;
    string san;
    if (piece == Pawn) {
        if (capture) san = string(1, char('a' + (from & 7))) + "x";
        san += squareName(to);
        if (isPromotion(m)) san += string("=") + "????NBRQ"[kind];
        return san;
    }
    static const char letter[8] = {'?', '?', 'N', 'K', 'B', 'B', 'R', 'Q'};
    san = letter[piece];
    bool clash = false, sameFile = false, sameRank = false;
    for (int i = 0; i < n; ++i) {
        const int other = moveFrom(list[i]);
        // Letters are compared instead of piece codes because two codes stand for a bishop.
        if (other == from || moveTo(list[i]) != to || letter[pos.pieceAt[other] & 7] != letter[piece]) continue;
        clash = true;
        sameFile = sameFile || (other & 7) == (from & 7);
        sameRank = sameRank || (other >> 3) == (from >> 3);
    }
    if (clash) {
        // File first, then rank, then both: knights on b1 and f3 give "Nbd2", rooks on a1 and a5
        // give "R1a3". With several rivals, one may share the file and another the rank, which
        // needs the full square.
        if (!sameFile) san += char('a' + (from & 7));
        else if (!sameRank) san += char('1' + (from >> 3));
        else san += squareName(from);
    }
    if (capture) san += 'x';
    return san + squareName(to);
}

}  // namespace

Move findMove(const Position& pos, const string& text, const Move* list, int n, bool allowSan) {
    // Coordinate text is read strictly: the word must be the move's own text.
    if (const board::MoveWord word = board::readMove(pos, text.c_str()); word.exact && word.move)
        for (int i = 0; i < n; ++i)
            if (storedMove(list[i]) == word.move) return list[i];
    if (!allowSan) return 0;
    string t = text;
    while (!t.empty() && std::strchr("+#!?", t.back())) t.pop_back();
    // Accepts castling written with zeros; no square name contains a 0, so other moves are
    // unaffected.
    for (char& c : t)
        if (c == '0') c = 'O';
    // sanOf adds no check sign, which is why the suffixes were stripped from t.
    for (int i = 0; i < n; ++i) {
        const string san = sanOf(pos, list[i], list, n);
        // Also accept a promotion written without '='.
        string bare = san;
        if (const auto eq = bare.find('='); eq != string::npos) bare.erase(eq, 1);
        if (san == t || bare == t) return list[i];
    }
    return 0;
}

// The SAN is built before makeMove because sanOf reads the pieces where they stood. The check sign
// needs the new position: in check with no legal reply is mate, "#".
string playOnBoard(Position& pos, Move m, const Move* list, int n, Facts& after) {
    string san = sanOf(pos, m, list, n);
    pos.makeMove(m);
    Move next[movegen::MaxMoves];
    after = currentFacts(pos, next);
    if (after.inCheck) san += after.legalCount ? "+" : "#";
    return san;
}

}  // namespace match
