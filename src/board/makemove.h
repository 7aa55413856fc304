// SPDX-License-Identifier: GPL-3.0-or-later
// Making and unmaking moves and null moves on a Position. Make copies
// the position prefix into the next record and updates keys, material word,
// piece-square sum, castling rights, en-passant square and half-move clock
// incrementally; unmake restores only the piece placement and steps back.
#pragma once

#include <cstring>

#include "board/board.h"
#include "board/pst.h"
#include "board/tables.h"

namespace board {

inline void Position::liftPiece(int s, int code, int own) {
    pieceAt[s] = 0;
    pieceBB[own] &= tables::clearMask[s];
    pieceBB[code] &= tables::clearMask[s];
    clearOccupied(s);
}

// Moves the castling rook of side Us for a king that castled to kingTo.
template <Colour Us> inline void Position::castleRook(int kingTo, bool updateRecord) {
    constexpr int rook = pieceOf(Us, Rook), own = occupancyIndex(Us);
    constexpr int kingSide = relativeSquare(Us, G1), queenSide = relativeSquare(Us, C1);
    int from, to;
    if (kingTo == kingSide) {
        from = relativeSquare(Us, H1);
        to = relativeSquare(Us, F1);
    } else if (kingTo == queenSide) {
        from = relativeSquare(Us, A1);
        to = relativeSquare(Us, D1);
    } else {
        return;
    }
    Bitboard both = tables::setMask[from] | tables::setMask[to];
    pieceBB[own] ^= both;
    pieceBB[rook] ^= both;
    toggleOccupied(from);
    toggleOccupied(to);
    if (updateRecord) {
        curPly->pst += board::pst[rook][to] - board::pst[rook][from];
        curPly->key ^= tables::pieceSquareKey[rook][from] ^ tables::pieceSquareKey[rook][to];
        pieceAt[from] = 0;
        pieceAt[to] = u8(rook);
    } else {
        pieceAt[to] = 0;
        pieceAt[from] = u8(rook);
    }
}

// Moves side Us's king and castling rook from their squares to the others,
// in the placement only: the two may swap or stay, so both are lifted first.
template <Colour Us> inline void Position::placeKingAndRook(int kingFrom, int rookFrom, int kingTo, int rookTo) {
    using namespace tables;
    constexpr int own = occupancyIndex(Us), king = pieceOf(Us, King), rook = pieceOf(Us, Rook);
    liftPiece(kingFrom, king, own);
    liftPiece(rookFrom, rook, own);
    pieceAt[kingTo] = u8(king);
    pieceAt[rookTo] = u8(rook);
    pieceBB[own] |= setMask[kingTo] | setMask[rookTo];
    pieceBB[king] |= setMask[kingTo];
    pieceBB[rook] |= setMask[rookTo];
    setOccupied(kingTo);
    setOccupied(rookTo);
    (Us == White ? whiteKingSq : blackKingSq) = u8(kingTo);
}

// A Chess960 castling of side Us: the king on moveFrom takes its own rook on
// moveTo and ends on g1 (rook f1) when the rook stood towards file h, on c1
// (rook d1) otherwise. Both pieces leave before either lands, so a king and
// rook that swap, or stay, are handled like any other. Called by make after
// it counted the node.
template <Colour Us> void Position::makeCastling960(Move move) {
    using namespace tables;
    constexpr int king = pieceOf(Us, King), rook = pieceOf(Us, Rook);
    const int kingFrom = moveFrom(move), rookFrom = moveTo(move);
    const bool kingSide = rookFrom > kingFrom;
    const int kingTo = relativeSquare(Us, kingSide ? G1 : C1), rookTo = relativeSquare(Us, kingSide ? F1 : D1);
    const PlyState* parent = curPly;
    PlyState* child = curPly + 1;
    const u8 castle = parent->castle, rights = castle & castleMask[kingFrom];
    const u64 kingKey = pieceSquareKey[king][kingFrom] ^ pieceSquareKey[king][kingTo];
    u64 key = parent->key ^ castleKey[castle ^ rights] ^ kingKey ^ pieceSquareKey[rook][rookFrom] ^
              pieceSquareKey[rook][rookTo] ^ sideKey;
    if (parent->ep) key ^= epFileKey[parent->ep & 7];
    child->key = key;
    child->pawnKey = parent->pawnKey ^ castleKey[castle ^ rights] ^ kingKey;
    child->material = parent->material;
    child->pst = parent->pst + board::pst[king][kingTo] - board::pst[king][kingFrom] + board::pst[rook][rookTo] -
                 board::pst[rook][rookFrom];
    child->castle = rights;
    child->rule50 = 0;
    child->ep = 0;
    child->captured = 0;
    child->move = u16(move);
    curPly = child;
    placeKingAndRook<Us>(kingFrom, rookFrom, kingTo, rookTo);
    whiteToMove = Us == White ? 0 : 1;
    repKeys[++repTop] = child->key;
}

template <Colour Us> inline void Position::unmakeCastling960(Move move) {
    const int kingFrom = moveFrom(move), rookFrom = moveTo(move);
    const bool kingSide = rookFrom > kingFrom;
    const int kingTo = relativeSquare(Us, kingSide ? G1 : C1), rookTo = relativeSquare(Us, kingSide ? F1 : D1);
    placeKingAndRook<Us>(kingTo, rookTo, kingFrom, rookFrom);
    whiteToMove = Us == White ? 1 : 0;
    --curPly;
    --repTop;
}

inline u64 Position::keyAfter(Move move) const {
    using namespace tables;
    const int to = moveTo(move), from = moveFrom(move);
    const int P = pieceAt[from], V = pieceAt[to];
    const PlyState& p = *curPly;
    u64 key = p.key ^ sideKey ^ castleKey[p.castle ^ (p.castle & castleMask[from] & castleMask[to])] ^
              pieceSquareKey[P][from] ^ pieceSquareKey[P][to] ^ (V ? pieceSquareKey[V][to] : 0);
    if (p.ep) key ^= epFileKey[p.ep & 7];
    return key;
}

// Makes a move of side Us (who must be to move) and pushes a record.
// Castlings, en passant and promotions, a few in a hundred, are made out of
// line, so that the common move needs fewer registers.
template <Colour Us> inline void Position::make(Move move) {
    if (moveKind(move) != Normal) [[unlikely]]
        makeSpecial<Us>(move);
    else makeBody<Us, false>(move);
}

template <Colour Us> void Position::makeSpecial(Move move) { makeBody<Us, true>(move); }

template <Colour Us, bool Special> inline void Position::makeBody(Move move) {
    using namespace tables;
    constexpr Colour Them = opposite(Us);
    constexpr int own = occupancyIndex(Us), enemy = occupancyIndex(Them);
    constexpr int pawn = pieceOf(Us, Pawn), king = pieceOf(Us, King), enemyPawn = pieceOf(Them, Pawn);

    if constexpr (Us == White) ++whiteNodes;
    else ++blackNodes;
    const int to = moveTo(move), from = moveFrom(move), kind = moveKind(move);
    const int P = pieceAt[from], V = pieceAt[to];
    const PlyState* parent = curPly;
    PlyState* child = curPly + 1;
    // Every field of the position prefix is written from the parent's
    // values, field by field: reading back a record just filled by one wide
    // copy would stall on the narrow loads.
    const u8 castle = parent->castle, rule50 = parent->rule50, ep = parent->ep;
    const u8 rights = castle & castleMask[from] & castleMask[to];
    // A Chess960 castling takes its own path.
    if constexpr (Special) {
        if (kind == Castling960) {
            makeCastling960<Us>(move);
            return;
        }
    }
    u64 key = parent->key ^ castleKey[castle ^ rights];
    if (ep) key ^= epFileKey[ep & 7];
    const u64 k = pieceSquareKey[P][from] ^ pieceSquareKey[P][to];
    child->key = key ^ k ^ sideKey;
    child->pawnKey = parent->pawnKey ^ castleKey[castle ^ rights];
    child->material = parent->material;
    child->pst = parent->pst + board::pst[P][to] - board::pst[P][from];
    child->castle = rights;
    // The clock saturates instead of wrapping, so a long reversible stretch
    // can never look like a fresh one.
    child->rule50 = u8(rule50 + (rule50 != 255));
    child->ep = 0;
    child->captured = u8(V);
    child->move = u16(move);
    curPly = child;
    liftPiece(from, P, own);
    whiteToMove = Us == White ? 0 : 1;
    if (P == pawn) child->pawnKey ^= k;
    if (P == king) {
        child->pawnKey ^= k;
        (Us == White ? whiteKingSq : blackKingSq) = u8(to);
    }
    if (V) {
        pieceBB[enemy] &= clearMask[to];
        pieceBB[V] &= clearMask[to];
        child->material -= materialDelta[V];
        child->pst -= board::pst[V][to];
        if (V == enemyPawn) child->pawnKey ^= pieceSquareKey[enemyPawn][to];
        child->key ^= pieceSquareKey[V][to];
        child->rule50 = 0;
    } else {
        setOccupied(to);
        if constexpr (Special) {
            if (kind == Castling) {
                child->rule50 = 0;
                castleRook<Us>(to, true);
            }
        }
    }
    pieceAt[to] = u8(P);
    pieceBB[own] |= setMask[to];
    pieceBB[P] |= setMask[to];
    if (P == pawn) {
        child->rule50 = 0;
        if constexpr (!Special) {
            if (to - from == 2 * forward(Us)) {
                // Record the en-passant square only when an enemy pawn can take.
                Bitboard beside = ((bit(to) & ~FileA) >> 1) | ((bit(to) & ~FileH) << 1);
                if (beside & pieceBB[enemyPawn]) {
                    child->ep = u8((from + to) / 2);
                    child->key ^= epFileKey[to & 7];
                }
            }
        } else if (kind == EnPassant) {
            const int victim = to - forward(Us);
            pieceBB[enemy] &= clearMask[victim];
            pieceBB[enemyPawn] &= clearMask[victim];
            clearOccupied(victim);
            child->material -= materialDelta[enemyPawn];
            child->pst -= board::pst[enemyPawn][victim];
            child->key ^= pieceSquareKey[enemyPawn][victim];
            child->pawnKey ^= pieceSquareKey[enemyPawn][victim];
            pieceAt[victim] = 0;
        } else if (isPromotion(move)) {
            int q = kind == PromoKnight       ? Knight
                    : kind == PromoRook       ? Rook
                    : kind == PromoQueen      ? Queen
                    : (DarkSquares & bit(to)) ? DarkBishop
                                              : LightBishop;
            q = pieceOf(Us, q);
            pieceAt[to] = u8(q);
            if (pieceBB[q]) child->material |= 0x80000000u;
            pieceBB[pawn] &= clearMask[to];
            pieceBB[q] |= setMask[to];
            child->material += materialDelta[q] - materialDelta[pawn];
            child->pst += board::pst[q][to] - board::pst[pawn][to];
            child->key ^= pieceSquareKey[q][to] ^ pieceSquareKey[pawn][to];
            child->pawnKey ^= pieceSquareKey[pawn][to];
        }
    }
    repKeys[++repTop] = child->key;
}

// Takes back the move side Us just made. Castlings, en passant and
// promotions, a few in a hundred, are taken back out of line, so that the
// common move needs fewer registers.
template <Colour Us> inline void Position::unmake(Move move) {
    if (moveKind(move) != Normal) [[unlikely]]
        unmakeSpecial<Us>(move);
    else unmakeBody<Us, false>(move);
}

template <Colour Us> void Position::unmakeSpecial(Move move) { unmakeBody<Us, true>(move); }

template <Colour Us, bool Special> inline void Position::unmakeBody(Move move) {
    using namespace tables;
    constexpr Colour Them = opposite(Us);
    constexpr int own = occupancyIndex(Us), enemy = occupancyIndex(Them);
    constexpr int pawn = pieceOf(Us, Pawn), king = pieceOf(Us, King), enemyPawn = pieceOf(Them, Pawn);
    const int to = moveTo(move), from = moveFrom(move), kind = moveKind(move);
    int P = pieceAt[to];
    whiteToMove = Us == White ? 1 : 0;
    if constexpr (Special) {
        if (isPromotion(move)) {
            pieceBB[P] &= clearMask[to];
            P = pawn;
        } else if (kind == Castling960) {
            unmakeCastling960<Us>(move);
            return;
        }
    }
    const int V = curPly->captured;
    pieceAt[from] = u8(P);
    pieceAt[to] = u8(V);
    if (P == king) (Us == White ? whiteKingSq : blackKingSq) = u8(from);
    pieceBB[own] |= setMask[from];
    pieceBB[P] |= setMask[from];
    setOccupied(from);
    pieceBB[own] &= clearMask[to];
    pieceBB[P] &= clearMask[to];
    if (V) {
        pieceBB[enemy] |= setMask[to];
        pieceBB[V] |= setMask[to];
    } else {
        clearOccupied(to);
        if constexpr (Special) {
            if (kind == Castling) {
                castleRook<Us>(to, false);
            } else if (kind == EnPassant) {
                const int victim = to - forward(Us);
                pieceAt[victim] = u8(enemyPawn);
                pieceBB[enemy] |= setMask[victim];
                pieceBB[enemyPawn] |= setMask[victim];
                setOccupied(victim);
            }
        }
    }
    --curPly;
    --repTop;
}

// Passes the move to the other side and pushes a record.
inline void Position::makeNull() {
    PlyState* parent = curPly;
    PlyState* child = parent + 1;
    parent->savedFlags = parent->flags;
    ++nullNodes;
    std::memcpy(static_cast<void*>(child), parent, NullCopyBytes);
    child->key ^= tables::sideKey;
    whiteToMove ^= 1;
    child->rule50 += child->rule50 != 255;
    curPly = child;
    if (child->ep) {
        child->key ^= tables::epFileKey[child->ep & 7];
        child->ep = 0;
    }
    child->flags = u8(parent->flags & ~3);
    child->move = 0;
    child->eval = -parent->eval - 5;
    child->evalPositional = parent->evalPositional;
    child->lazyDepth = parent->lazyDepth;
    repKeys[++repTop] = child->key;
}

inline void Position::unmakeNull() {
    u8 saved = (curPly - 1)->savedFlags;
    --repTop;
    whiteToMove ^= 1;
    --curPly;
    curPly->flags = saved;
}

// Makes a move for the side to move without counting a node.
inline void Position::makeMove(Move m) {
    if (whiteToMove) {
        make<White>(m);
        --whiteNodes;
    } else {
        make<Black>(m);
        --blackNodes;
    }
}

inline void Position::unmakeMove(Move m) {
    if (whiteToMove) unmake<Black>(m);
    else unmake<White>(m);
}

}  // namespace board
