// SPDX-License-Identifier: GPL-3.0-or-later
// Position set-up from FEN and back: the placement, the castling field of
// either rule set, the en-passant square, the clocks, and the position check
// that derives every other fact of the board from them.
#include "board/fen.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/attacks.h"
#include "board/pst.h"
#include "board/tables.h"

namespace board {

using namespace tables;

namespace {

struct CastleField {
    const char* text;
    u8 rights;
};
constexpr CastleField castleFields[16] = {{"KQkq", 15}, {"KQq", 11}, {"KQk", 7},  {"KQ", 3}, {"Qkq", 14}, {"Qq", 10},
                                          {"Qk", 6},    {"Q", 2},    {"Kkq", 13}, {"Kq", 9}, {"Kk", 5},   {"K", 1},
                                          {"kq", 12},   {"q", 8},    {"k", 4},    {"-", 0}};

// The Chess960 castling field, in either common form: rook files as letters
// ("HAha", Shredder-FEN), or KQkq for the outermost rook on that side of the
// king with a file letter for an inner rook (X-FEN). A right whose rook is not
// there, or whose king is not on its back rank, does not exist and is
// dropped; a second right on the same side of a king is ignored.
Rejection readChess960Castling(Position& pos, const char* field) {
    u8 rights = 0;
    int king[2] = {-1, -1}, rook[4] = {-1, -1, -1, -1};
    for (int side = 0; side < 2; ++side)
        for (int f = 0; f < 8; ++f)
            if (pos.pieceAt[56 * side + f] == pieceOf(Colour(side), King)) king[side] = 56 * side + f;
    if (std::strcmp(field, "-") != 0) {
        for (const char* c = field; *c; ++c) {
            const bool white = *c >= 'A' && *c <= 'Z';
            const char upper = white ? *c : char(*c - 'a' + 'A');
            if (upper != 'K' && upper != 'Q' && (upper < 'A' || upper > 'H')) return rejection("NYET rok %s\n", field);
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
    return {};
}

Rejection readPlacement(Position& pos, const char* field) {
    std::memset(pos.pieceAt, 0, sizeof pos.pieceAt);
    int file = 0, rank = 7;
    for (const char* c = field; *c; ++c) {
        const int code = static_cast<unsigned char>(*c);
        if (file == 8 && *c != '/') return rejection("NYET FEN: %s ver:%d gor:%d sht:%d\n", field, 8, rank, code);
        const int sq = rank * 8 + file;  // a square whenever a piece letter is read
        const bool dark = ((rank + file) & 1) == 0;
        int piece = -1;
        switch (*c) {
            case '/':
                --rank;
                file = 0;
                break;
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8': file += *c - '0'; break;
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
            default: return rejection("NYET FEN %s ver:%d gor:%d sht:%d\n", field, file, rank, code);
        }
        if (piece >= 0) {
            pos.pieceAt[sq] = u8(piece);
            ++file;
        }
        if (rank != 0) {
            if (rank < 0 || file > 8) return rejection("NYET FEN: %s ver:%d gor:%d\n", field, file, rank);
        } else if (file >= 8) {
            break;
        }
    }
    return {};
}

// Only a square the last double step can have passed over counts: empty, on
// the capturing side's sixth rank, with the enemy pawn in front of it, and an
// own pawn beside that pawn. Anything else would let the en-passant capture
// remove a piece that is not there, or keep a key no position reached by
// play can have. Returns the square or 0.
int enPassantSquare(const Position& pos, int file, int rank) {
    const int sq = file + 8 * rank;
    const Colour us = pos.whiteToMove ? White : Black;
    const int up = pos.whiteToMove ? 8 : -8;
    const int ownPawn = pos.whiteToMove ? WhitePawn : BlackPawn, enemyPawn = pos.whiteToMove ? BlackPawn : WhitePawn;
    const bool plausible = sq != 0 && relativeRank(us, rank) == 5 && pos.pieceAt[sq] == 0 &&
                           pos.pieceAt[sq + up] == 0 && pos.pieceAt[sq - up] == enemyPawn;
    if (!plausible) return 0;
    const bool fromLeft = file != 0 && pos.pieceAt[sq - up - 1] == ownPawn;
    const bool fromRight = file != 7 && pos.pieceAt[sq - up + 1] == ownPawn;
    return fromLeft || fromRight ? sq : 0;
}

// The rejections of impossible material and placement. They name the side
// and what is wrong with it: BEL White, CHE Black; kor the king (not exactly
// one), ferz queens, lad rooks, svet light-squared and tem dark-squared
// bishops, kon knights, pesh pawns (more than promotions allow); BEL or CHE
// alone: more than 16 pieces; PESH: a pawn on the first or last rank.
Rejection checkMaterial(const Position& pos) {
    auto count = [&pos](int code) { return popCount(pos.pieceBB[code]); };
    struct Limit {
        int piece, most;
        const char* text;
    };
    static constexpr Limit limits[] = {
        {WhiteQueen, 9, "NYET: BELferz\n"},       {BlackQueen, 9, "NYET: CHEferz\n"},
        {WhiteRook, 10, "NYET: BELlad\n"},        {BlackRook, 10, "NYET: CHElad\n"},
        {WhiteLightBishop, 9, "NYET: BELsvet\n"}, {BlackLightBishop, 9, "NYET: CHEsvet\n"},
        {WhiteDarkBishop, 9, "NYET: BELtem\n"},   {BlackDarkBishop, 9, "NYET: CHEtem\n"},
        {WhiteKnight, 10, "NYET: BELkon\n"},      {BlackKnight, 10, "NYET: CHEkon\n"},
        {WhitePawn, 8, "NYET: BELpesh\n"},        {BlackPawn, 8, "NYET: CHEpesh\n"},
    };
    if (count(WhiteKing) != 1) return {"NYET: BELkor\n"};
    if (count(BlackKing) != 1) return {"NYET: CHEkor\n"};
    for (const Limit& l : limits)
        if (count(l.piece) > l.most) return {l.text};
    if (popCount(pos.pieceBB[0]) > 16) return {"NYET: BEL\n"};
    if (popCount(pos.pieceBB[8]) > 16) return {"NYET: CHE\n"};
    if ((pos.pieceBB[WhitePawn] | pos.pieceBB[BlackPawn]) & (rankMask[0] | rankMask[7])) return {"NYET: PESH\n"};
    return {};
}

}  // namespace

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

const char* advance(const char* p, std::size_t n) {
    while (n-- && *p) ++p;
    return p;
}

const char* nextToken(const char* p, char* token) {
    const char* q = p;
    while (isBlank(*q)) ++q;
    std::size_t len = 0;
    while (q[len] && !isBlank(q[len])) ++len;
    if (len >= TokenSize) return nullptr;
    std::memcpy(token, q, len);
    token[len] = 0;
    return advance(p, len + 1);
}

Rejection tokenTooLong() { return rejection("NYET: token longer than %zu characters\n", TokenSize - 1); }

Rejection rejection(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    Rejection r;
    r.text.resize(std::size_t(length > 0 ? length : 0) + 1);
    std::vsnprintf(r.text.data(), r.text.size(), format, again);
    va_end(again);
    r.text.pop_back();
    return r;
}

char pieceLetter(int piece) { return ".PNKBBRQ.pnkbbrq"[piece & 15]; }

Rejection Position::checkPosition() {
    PlyState& p = *curPly;
    std::memset(pieceBB, 0, sizeof pieceBB);
    p.key = p.pawnKey = 0;
    p.material = 0;
    p.pst = 0;
    for (int s = 0; s < 64; ++s) {
        const int piece = pieceAt[s];
        if (!piece) continue;
        p.pst += board::pst[piece][s];
        p.key ^= pieceSquareKey[piece][s];
        if (piece == WhitePawn || piece == BlackPawn) p.pawnKey ^= pieceSquareKey[piece][s];
        p.material += materialDelta[piece];
        pieceBB[piece] |= bit(s);
    }
    for (int c = 1; c <= 7; ++c) {
        pieceBB[0] |= pieceBB[c];
        pieceBB[8] |= pieceBB[c + 8];
    }
    occupied = pieceBB[0] | pieceBB[8];
    occupiedL90 = occupiedA8H1 = occupiedA1H8 = 0;

    auto count = [this](int code) { return popCount(pieceBB[code]); };
    bool inIndex = true;
    for (int side = 0; side <= 8; side += 8)
        inIndex = inIndex && count(side + Queen) <= 1 && count(side + Rook) <= 2 && count(side + LightBishop) <= 1 &&
                  count(side + DarkBishop) <= 1 && count(side + Knight) <= 2;
    if (!inIndex) p.material |= 0x80000000u;

    if (Rejection r = checkMaterial(*this)) return r;

    for (Bitboard b = occupied; b;) {
        const int s = popLowest(b);
        occupiedL90 |= setMaskL90[s];
        occupiedA8H1 |= setMaskA8H1[s];
        occupiedA1H8 |= setMaskA1H8[s];
    }
    whiteKingSq = u8(lowestSquare(pieceBB[WhiteKing]));
    blackKingSq = u8(lowestSquare(pieceBB[BlackKing]));

    // rok: a castling right without its king and rook at home. Chess960
    // rights were checked against the rooks when they were read.
    const bool whiteHome = whiteKingSq == E1, blackHome = blackKingSq == E8;
    if (!chess960 && (((p.castle & 1) && !(whiteHome && pieceAt[H1] == WhiteRook)) ||
                      ((p.castle & 2) && !(whiteHome && pieceAt[A1] == WhiteRook)) ||
                      ((p.castle & 4) && !(blackHome && pieceAt[H8] == BlackRook)) ||
                      ((p.castle & 8) && !(blackHome && pieceAt[A8] == BlackRook))))
        return {"NYET: rok\n"};

    p.key ^= castleKey[p.castle];
    if (p.ep) p.key ^= epFileKey[p.ep & 7];
    p.pawnKey ^= pieceSquareKey[WhiteKing][whiteKingSq] ^ pieceSquareKey[BlackKing][blackKingSq] ^ castleKey[p.castle] ^
                 PawnKeyOffset;
    if (whiteToMove) p.key ^= sideKey;

    computeAttackFacts();
    // SHAH: the side not to move is in check.
    if (whiteToMove ? p.blackKingCheckers : p.whiteKingCheckers) return {"NYET: SHAH\n"};
    return {};
}

Rejection Position::setFen(const char* text, const char** rest) {
    char token[TokenSize];
    if (!(text = nextToken(text, token))) return tokenTooLong();
    if (Rejection r = readPlacement(*this, token)) return r;
    std::memset(static_cast<void*>(plyStack), 0, sizeof(PlyState) * 256);
    curPly = plyStack;
    droppedPlies = 0;
    repTop = -1;
    PlyState& p = *curPly;

    if (!(text = nextToken(text, token))) return tokenTooLong();
    if (token[0] == 'w') whiteToMove = 1;
    else if (token[0] == 'b') whiteToMove = 0;
    else return rejection("NYET bel/che %s\n", token);

    if (!(text = nextToken(text, token))) return tokenTooLong();
    if (chess960) {
        if (Rejection r = readChess960Castling(*this, token)) return r;
    } else {
        bool known = false;
        for (const CastleField& f : castleFields)
            if (std::strcmp(token, f.text) == 0) {
                p.castle = f.rights;
                known = true;
            }
        if (!known) return rejection("NYET rok %s\n", token);
        setStandardCastling();
    }

    if (!(text = nextToken(text, token))) return tokenTooLong();
    p.ep = 0;
    if (std::strcmp(token, "-") != 0) {
        const int file = token[0] - 'a', rank = token[0] ? token[1] - '1' : -1;
        if (file < 0 || file > 7 || rank < 0 || rank > 7) return rejection("NYET ep %s\n", token);
        p.ep = u8(enPassantSquare(*this, file, rank));
    }

    // The two clock fields may be missing; they then count as 0, also when
    // "moves" follows directly. The half-move clock is kept up to 255, where
    // the moves stop counting it: a larger one counts as 255 (a draw by the
    // fifty-move rule all the same), a negative one as 0.
    const char* after = nextToken(text, token);
    if (!after) return tokenTooLong();
    if (token[0] && std::strcmp(token, "moves") != 0) {
        const long long clock = std::strtoll(token, nullptr, 10);
        p.rule50 = u8(clock > 255 ? 255 : clock < 0 ? 0 : clock);
        text = after;
        if (!(after = nextToken(text, token))) return tokenTooLong();
        if (token[0] && std::strcmp(token, "moves") != 0) text = after;
    } else {
        p.rule50 = 0;
    }
    if (Rejection r = checkPosition()) return r;
    if (rest) *rest = text;
    return {};
}

void Position::setStartPosition() {
    // The start position is valid under both rule sets: nothing to reject.
    (void)setFen(StartFen);
}

void Position::compactGame() {
    const int index = plyIndex();
    if (index < GameRecordsMax - 1) return;
    const int keep = curPly->rule50 < index ? curPly->rule50 : index;
    std::memmove(static_cast<void*>(plyStack), plyStack + index - keep, sizeof(PlyState) * std::size_t(keep + 1));
    curPly = plyStack + keep;
    droppedPlies += index - keep;
    repTop = -1;
}

void Position::writeFen(char* out) const {
    char* p = out;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int piece = pieceAt[rank * 8 + file];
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
    const PlyState& s = *curPly;
    const char* castle = "-";
    for (const CastleField& f : castleFields)
        if (f.rights == (s.castle & 15)) castle = f.text;
    char ep[3] = "-";
    if (s.ep) {
        ep[0] = char('a' + fileOf(s.ep));
        ep[1] = char('1' + rankOf(s.ep));
    }
    // The move number as if the FEN had started at move 1.
    const int plies = droppedPlies + plyIndex();
    const bool startedWhite = (whiteToMove != 0) == (plies % 2 == 0);
    std::snprintf(p, 64, " %c %s %s %d %d", whiteToMove ? 'w' : 'b', castle, ep, int(s.rule50),
                  1 + (plies + (startedWhite ? 0 : 1)) / 2);
}

}  // namespace board
