#include "protocol/position.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/board.h"
#include "board/makemove.h"
#include "board/tables.h"
#include "board/pst.h"
#include "movegen/movegen.h"
#include "protocol/engine.h"

namespace protocol {

using namespace board;
using namespace tables;

void nyet(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
    if (!exitOnRejection) throw Rejected{};
    std::exit(1);
}

namespace {

constexpr std::size_t TokenSize = 1024;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Moves n characters on, but never past the end of the text.
const char* advance(const char* p, std::size_t n) {
    while (n-- && *p) ++p;
    return p;
}

// Reads the next blank-delimited word into `token` and returns the text
// advanced by the word's length plus one: fields are separated by exactly one
// blank. An empty token means the text has no further word.
const char* nextToken(const char* p, char* token) {
    const char* q = p;
    while (isBlank(*q)) ++q;
    std::size_t len = 0;
    while (q[len] && !isBlank(q[len])) ++len;
    if (len >= TokenSize) nyet("NYET: token longer than %zu characters\n", TokenSize - 1);
    std::memcpy(token, q, len);
    token[len] = 0;
    return advance(p, len + 1);
}

struct CastleField {
    const char* text;
    u8 rights;
};
constexpr CastleField castleFields[16] = {
    {"KQkq", 15}, {"KQq", 11}, {"KQk", 7}, {"KQ", 3}, {"Qkq", 14}, {"Qq", 10}, {"Qk", 6}, {"Q", 2},
    {"Kkq", 13},  {"Kq", 9},   {"Kk", 5},  {"K", 1},  {"kq", 12},  {"q", 8},   {"k", 4},  {"-", 0}};

// The Chess960 castling field, in either common form: rook files as letters
// ("HAha", Shredder-FEN), or KQkq for the outermost rook on that side of the
// king with a file letter for an inner rook (X-FEN). A right whose rook is not
// there, or whose king is not on its back rank, does not exist and is
// dropped; a second right on the same side of a king is ignored.
void readChess960Castling(Position& pos, const char* field) {
    u8 rights = 0;
    int king[2] = {-1, -1}, rook[4] = {-1, -1, -1, -1};
    for (int side = 0; side < 2; ++side)
        for (int f = 0; f < 8; ++f)
            if (pos.pieceAt[56 * side + f] == pieceOf(Colour(side), King)) king[side] = 56 * side + f;
    if (std::strcmp(field, "-") != 0) {
        for (const char* c = field; *c; ++c) {
            const bool white = *c >= 'A' && *c <= 'Z';
            const char upper = white ? *c : char(*c - 'a' + 'A');
            if (upper != 'K' && upper != 'Q' && (upper < 'A' || upper > 'H')) nyet("NYET rok %s\n", field);
            const int side = white ? 0 : 1, k = king[side], base = 56 * side, ownRook = pieceOf(Colour(side), Rook);
            if (k < 0) continue;
            int r = -1;
            if (upper == 'K') {
                for (int s = base + 7; s > k && r < 0; --s)
                    if (pos.pieceAt[s] == ownRook) r = s;
            } else if (upper == 'Q') {
                for (int s = base; s < k && r < 0; ++s)
                    if (pos.pieceAt[s] == ownRook) r = s;
            } else if (pos.pieceAt[base + (upper - 'A')] == ownRook && base + (upper - 'A') != k) {
                r = base + (upper - 'A');
            }
            if (r < 0) continue;
            const int i = 2 * side + (r > k ? 0 : 1);
            if (rights & (1 << i)) continue;
            rights = u8(rights | (1 << i));
            rook[i] = r;
        }
    }
    pos.curPly->castle = rights;
    pos.setChess960Castling(rights, king, rook);
}

// Keeps the game inside its share of the ply stack: once it is full, only the
// positions since the last irreversible move (the only ones a repetition can
// reach) are kept.
void compactGame(Position& pos) {
    int index = pos.plyIndex();
    if (index < GameRecordsMax - 1) return;
    int keep = pos.curPly->rule50 < index ? pos.curPly->rule50 : index;
    std::memmove(static_cast<void*>(pos.plyStack), pos.plyStack + index - keep, sizeof(PlyState) * std::size_t(keep + 1));
    pos.curPly = pos.plyStack + keep;
    pos.repTop = -1;
}

}  // namespace

void readPlacement(Position& pos, const char* field) {
    std::memset(pos.pieceAt, 0, sizeof pos.pieceAt);
    int file = 0, rank = 7;
    for (const char* c = field; *c; ++c) {
        const int code = static_cast<unsigned char>(*c);
        if (file == 8 && *c != '/') nyet("NYET FEN: %s ver:%d gor:%d sht:%d\n", field, 8, rank, code);
        const int sq = rank * 8 + file;  // a square whenever a piece letter is read
        const bool dark = ((rank + file) & 1) == 0;
        int piece = -1;
        switch (*c) {
            case '/': --rank; file = 0; break;
            case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': file += *c - '0'; break;
            case 'P': piece = WhitePawn; break;
            case 'N': piece = WhiteKnight; break;
            case 'K': piece = WhiteKing; break;
            case 'R': piece = WhiteRook; break;
            case 'Q': piece = WhiteQueen; break;
            case 'B': piece = dark ? WhiteDarkBishop : WhiteLightBishop; break;
            case 'p': piece = BlackPawn; break;
            case 'n': piece = BlackKnight; break;
            case 'k': piece = BlackKing; break;
            case 'r': piece = BlackRook; break;
            case 'q': piece = BlackQueen; break;
            case 'b': piece = dark ? BlackDarkBishop : BlackLightBishop; break;
            default: nyet("NYET FEN %s ver:%d gor:%d sht:%d\n", field, file, rank, code);
        }
        if (piece >= 0) {
            pos.pieceAt[sq] = u8(piece);
            ++file;
        }
        if (rank != 0) {
            if (rank < 0 || file > 8) nyet("NYET FEN: %s ver:%d gor:%d\n", field, file, rank);
        } else if (file >= 8) {
            break;
        }
    }
}

void checkPosition(Position& pos, eval::EvalTables& tables) {
    PlyState& p = *pos.curPly;
    std::memset(pos.pieceBB, 0, sizeof pos.pieceBB);
    p.key = p.pawnKey = 0;
    p.material = 0;
    p.pst = 0;
    for (int s = 0; s < 64; ++s) {
        const int piece = pos.pieceAt[s];
        if (!piece) continue;
        p.pst += board::pst[piece][s];
        p.key ^= pieceSquareKey[piece][s];
        if (piece == WhitePawn || piece == BlackPawn) p.pawnKey ^= pieceSquareKey[piece][s];
        p.material += materialDelta[piece];
        pos.pieceBB[piece] |= bit(s);
    }
    for (int c = 1; c <= 7; ++c) {
        pos.pieceBB[0] |= pos.pieceBB[c];
        pos.pieceBB[8] |= pos.pieceBB[c + 8];
    }
    pos.occupied = pos.pieceBB[0] | pos.pieceBB[8];
    pos.occupiedL90 = pos.occupiedA8H1 = pos.occupiedA1H8 = 0;

    auto count = [&pos](int code) { return popCount(pos.pieceBB[code]); };
    bool inIndex = true;
    for (int side = 0; side <= 8; side += 8)
        inIndex = inIndex && count(side + Queen) <= 1 && count(side + Rook) <= 2 && count(side + LightBishop) <= 1 &&
                  count(side + DarkBishop) <= 1 && count(side + Knight) <= 2;
    if (!inIndex) p.material |= 0x80000000u;

    // The rejections name the side and what is wrong with it: BEL White, CHE
    // Black; kor the king (not exactly one), ferz queens, lad rooks, svet
    // light-squared and tem dark-squared bishops, kon knights, pesh pawns
    // (more than promotions allow); BEL or CHE alone: more than 16 pieces;
    // PESH: a pawn on the first or last rank; rok: a castling right without
    // its king and rook at home; SHAH: the side not to move is in check.
    if (count(WhiteKing) != 1) nyet("NYET: BELkor\n");
    if (count(BlackKing) != 1) nyet("NYET: CHEkor\n");
    if (count(WhiteQueen) > 9) nyet("NYET: BELferz\n");
    if (count(BlackQueen) > 9) nyet("NYET: CHEferz\n");
    if (count(WhiteRook) > 10) nyet("NYET: BELlad\n");
    if (count(BlackRook) > 10) nyet("NYET: CHElad\n");
    if (count(WhiteLightBishop) > 9) nyet("NYET: BELsvet\n");
    if (count(BlackLightBishop) > 9) nyet("NYET: CHEsvet\n");
    if (count(WhiteDarkBishop) > 9) nyet("NYET: BELtem\n");
    if (count(BlackDarkBishop) > 9) nyet("NYET: CHEtem\n");
    if (count(WhiteKnight) > 10) nyet("NYET: BELkon\n");
    if (count(BlackKnight) > 10) nyet("NYET: CHEkon\n");
    if (count(WhitePawn) > 8) nyet("NYET: BELpesh\n");
    if (count(BlackPawn) > 8) nyet("NYET: CHEpesh\n");
    if (popCount(pos.pieceBB[0]) > 16) nyet("NYET: BEL\n");
    if (popCount(pos.pieceBB[8]) > 16) nyet("NYET: CHE\n");
    if ((pos.pieceBB[WhitePawn] | pos.pieceBB[BlackPawn]) & (rankMask[0] | rankMask[7])) nyet("NYET: PESH\n");

    for (Bitboard b = pos.occupied; b;) {
        const int s = popLowest(b);
        pos.occupiedL90 |= setMaskL90[s];
        pos.occupiedA8H1 |= setMaskA8H1[s];
        pos.occupiedA1H8 |= setMaskA1H8[s];
    }
    pos.whiteKingSq = u8(lowestSquare(pos.pieceBB[WhiteKing]));
    pos.blackKingSq = u8(lowestSquare(pos.pieceBB[BlackKing]));

    // Chess960 rights were checked against the rooks when they were read.
    const bool whiteHome = pos.whiteKingSq == E1, blackHome = pos.blackKingSq == E8;
    if (!pos.chess960 && (((p.castle & 1) && !(whiteHome && pos.pieceAt[H1] == WhiteRook)) ||
        ((p.castle & 2) && !(whiteHome && pos.pieceAt[A1] == WhiteRook)) ||
        ((p.castle & 4) && !(blackHome && pos.pieceAt[H8] == BlackRook)) ||
        ((p.castle & 8) && !(blackHome && pos.pieceAt[A8] == BlackRook))))
        nyet("NYET: rok\n");

    p.key ^= castleKey[p.castle];
    if (p.ep) p.key ^= epFileKey[p.ep & 7];
    p.pawnKey ^= pieceSquareKey[WhiteKing][pos.whiteKingSq] ^ pieceSquareKey[BlackKing][pos.blackKingSq] ^ castleKey[p.castle] ^
                 0x74d3c012a8bf965eULL;
    if (pos.whiteToMove) p.key ^= sideKey;

    eval::evaluate(pos, tables, eval::WidestLow, eval::WidestHigh, 0);

    if (pos.whiteToMove ? p.blackKingCheckers : p.whiteKingCheckers) nyet("NYET: SHAH\n");
}

const char* readFen(Position& pos, eval::EvalTables& tables, const char* text) {
    char token[TokenSize];
    text = nextToken(text, token);
    readPlacement(pos, token);
    std::memset(static_cast<void*>(pos.plyStack), 0, sizeof(PlyState) * 256);
    pos.curPly = pos.plyStack;
    pos.repTop = -1;
    PlyState& p = *pos.curPly;

    text = nextToken(text, token);
    if (token[0] == 'w') pos.whiteToMove = 1;
    else if (token[0] == 'b') pos.whiteToMove = 0;
    else nyet("NYET bel/che %s\n", token);

    text = nextToken(text, token);
    if (pos.chess960) {
        readChess960Castling(pos, token);
    } else {
        bool known = false;
        for (const CastleField& f : castleFields)
            if (std::strcmp(token, f.text) == 0) {
                p.castle = f.rights;
                known = true;
            }
        if (!known) nyet("NYET rok %s\n", token);
        pos.setStandardCastling();
    }

    text = nextToken(text, token);
    p.ep = 0;
    if (std::strcmp(token, "-") != 0) {
        const int file = token[0] - 'a', rank = token[0] ? token[1] - '1' : -1;
        if (file < 0 || file > 7 || rank < 0 || rank > 7) nyet("NYET ep %s\n", token);
        const int sq = file + 8 * rank;
        // Only a square the last double step can have passed over counts:
        // empty, on the capturing side's sixth rank, with the enemy pawn in
        // front of it. Anything else would let the en-passant capture remove
        // a piece that is not there.
        const Colour us = pos.whiteToMove ? White : Black;
        const int up = pos.whiteToMove ? 8 : -8;
        const int ownPawn = pos.whiteToMove ? WhitePawn : BlackPawn, enemyPawn = pos.whiteToMove ? BlackPawn : WhitePawn;
        const bool plausible = sq != 0 && relativeRank(us, rank) == 5 && pos.pieceAt[sq] == 0 && pos.pieceAt[sq + up] == 0 &&
                               pos.pieceAt[sq - up] == enemyPawn;
        if (plausible) {
            const bool fromLeft = file != 0 && pos.pieceAt[sq - up - 1] == ownPawn;
            const bool fromRight = file != 7 && pos.pieceAt[sq - up + 1] == ownPawn;
            if (fromLeft || fromRight) p.ep = u8(sq);
        }
    }

    // The two clock fields may be missing; they then count as 0, also when
    // "moves" follows directly.
    const char* rest = nextToken(text, token);
    if (token[0] && std::strcmp(token, "moves") != 0) {
        p.rule50 = u8(std::strtoull(token, nullptr, 10));
        text = rest;
        rest = nextToken(text, token);
        if (token[0] && std::strcmp(token, "moves") != 0) text = rest;
    } else {
        p.rule50 = 0;
    }
    checkPosition(pos, tables);
    return text;
}

Move moveFromText(const Position& pos, const char* text) {
    auto inRange = [](char c, char lo) { return c >= lo && c < lo + 8; };
    if (!inRange(text[0], 'a') || !inRange(text[1], '1') || !inRange(text[2], 'a') || !inRange(text[3], '1')) return 0;
    const int from = (text[0] - 'a') + 8 * (text[1] - '1');
    const int to = (text[2] - 'a') + 8 * (text[3] - '1');
    Move m = Move(from * 64 + to);
    const int piece = pos.pieceAt[from];
    if (pos.chess960) {
        // Chess960 castling is written as the king taking its own rook.
        if ((piece == WhiteKing && pos.pieceAt[to] == WhiteRook) || (piece == BlackKing && pos.pieceAt[to] == BlackRook))
            m |= Castling960 << 12;
    } else if ((piece == WhiteKing || piece == BlackKing) && (from - to == 2 || to - from == 2)) {
        m |= Castling << 12;
    }
    if (to != 0 && to == pos.curPly->ep && (piece == WhitePawn || piece == BlackPawn)) m |= EnPassant << 12;
    return m;
}

void applyMoves(Position& pos, const char* text) {
    char token[TokenSize];
    Move list[movegen::MaxMoves];
    while (*text) {
        std::size_t len = 0;
        while (text[len] && !isBlank(text[len])) ++len;
        if (len >= TokenSize) nyet("NYET: token longer than %zu characters\n", TokenSize - 1);
        std::memcpy(token, text, len);
        token[len] = 0;

        pos.computeAttackFacts();
        Move* end = movegen::generateAll(pos, list);
        Move m = len >= 4 ? moveFromText(pos, token) : 0;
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
        if (!found) nyet("NYET: %s\n", token);
        compactGame(pos);
        pos.makeMove(found);
        // A move that leaves the mover's king attacked is no legal move.
        const bool illegal = pos.whiteToMove ? pos.kingAttacked<Black>() : pos.kingAttacked<White>();
        if (illegal) nyet("NYET: %s\n", token);

        text += len;
        while (*text == ' ' || *text == '\t') ++text;
    }
}

void positionCommand(Position& pos, eval::EvalTables& tables, const char* text) {
    char token[TokenSize];
    pos.whiteNodes = pos.blackNodes = pos.nullNodes = 0;
    nextToken(text, token);
    if (std::strcmp(token, "startpos") == 0) {
        readFen(pos, tables, StartFen);
        text = advance(text, 9);
    } else if (std::strcmp(token, "fen") == 0) {
        text = readFen(pos, tables, advance(text, 4));
    }
    if (*text) {
        nextToken(text, token);
        if (std::strcmp(token, "moves") == 0) applyMoves(pos, advance(text, 6));
    }
}

char pieceLetter(int piece) { return ".PNKBBRQ.pnkbbrq"[piece & 15]; }

void writeFen(const Position& pos, char* out) {
    char* p = out;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int piece = pos.pieceAt[rank * 8 + file];
            if (!piece) {
                ++empty;
                continue;
            }
            if (empty) *p++ = char('0' + empty);
            empty = 0;
            *p++ = pieceLetter(piece);
        }
        if (empty) *p++ = char('0' + empty);
        if (rank) *p++ = '/';
    }
    const PlyState& s = *pos.curPly;
    const char* castle = "-";
    for (const CastleField& f : castleFields)
        if (f.rights == (s.castle & 15)) castle = f.text;
    char ep[3] = "-";
    if (s.ep) {
        ep[0] = char('a' + fileOf(s.ep));
        ep[1] = char('1' + rankOf(s.ep));
    }
    // The move number as if the FEN had started at move 1.
    const int plies = pos.plyIndex();
    const bool startedWhite = (pos.whiteToMove != 0) == (plies % 2 == 0);
    std::snprintf(p, 64, " %c %s %s %d %d", pos.whiteToMove ? 'w' : 'b', castle, ep, int(s.rule50),
                  1 + (plies + (startedWhite ? 0 : 1)) / 2);
}

void setStartPosition(Position& pos, eval::EvalTables& tables) {
    std::memset(pos.pieceAt, 0, sizeof pos.pieceAt);
    std::memset(static_cast<void*>(pos.plyStack), 0, sizeof(PlyState) * 256);
    static const u8 backRank[8] = {WhiteRook, WhiteKnight, WhiteDarkBishop, WhiteQueen, WhiteKing, WhiteLightBishop, WhiteKnight, WhiteRook};
    for (int f = 0; f < 8; ++f) {
        pos.pieceAt[f] = backRank[f];
        pos.pieceAt[8 + f] = WhitePawn;
        pos.pieceAt[48 + f] = BlackPawn;
    }
    static const u8 blackBack[8] = {BlackRook, BlackKnight, BlackLightBishop, BlackQueen, BlackKing, BlackDarkBishop, BlackKnight, BlackRook};
    for (int f = 0; f < 8; ++f) pos.pieceAt[56 + f] = blackBack[f];
    pos.curPly = pos.plyStack;
    pos.repTop = -1;
    pos.whiteToMove = 1;
    pos.curPly->castle = 15;
    pos.curPly->ep = 0;
    pos.curPly->rule50 = 0;
    if (pos.chess960) {
        const int kings[2] = {E1, E8}, rooks[4] = {H1, A1, H8, A8};
        pos.setChess960Castling(15, kings, rooks);
    } else {
        pos.setStandardCastling();
    }
    checkPosition(pos, tables);
}

}  // namespace protocol
