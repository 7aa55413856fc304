// SPDX-License-Identifier: GPL-3.0-or-later
#include "eval/evaluate.h"

#include <algorithm>
#include <cstring>

#include "board/attacks.h"
#include "board/pst.h"
#include "eval/kingsafety.h"
#include "eval/material.h"
#include "eval/params.h"
#include "eval/passed.h"
#include "eval/pawnending.h"
#include "eval/pawns.h"
#include "eval/pieces.h"
#include "platform/inline.h"

namespace eval {

void EvalTables::clearCache() { std::memset(cache, 0, sizeof cache); }

namespace {

using namespace tables;

constexpr u32 MaterialOutOfIndex = 0x80000000u;

// True when side C's piece counts fit the material index again.
template <Colour C> bool countsInIndex(const Position& pos) {
    constexpr int own = occupancyIndex(C);
    auto atMostOne = [](Bitboard b) { return (b & (b - 1)) == 0; };
    return atMostOne(pos.pieceBB[own + Queen]) && atMostOne(pos.pieceBB[own + LightBishop]) &&
           atMostOne(pos.pieceBB[own + DarkBishop]) && popCount(pos.pieceBB[own + Rook]) <= 2 &&
           popCount(pos.pieceBB[own + Knight]) <= 2;
}

template <Colour C> int sideMaterial(const Position& pos) {
    constexpr int own = occupancyIndex(C);
    const Bitboard light = pos.pieceBB[own + LightBishop], dark = pos.pieceBB[own + DarkBishop];
    return PlainQueenValue * popCount(pos.pieceBB[own + Queen]) + PlainRookValue * popCount(pos.pieceBB[own + Rook]) +
           PlainMinorValue * (popCount(pos.pieceBB[own + Knight]) + popCount(light) + popCount(dark)) +
           PlainPawnValue * popCount(pos.pieceBB[own + Pawn]) + (light && dark ? PlainBishopPair : 0);
}

template <Colour C> bool hasPieces(const Position& pos) {
    constexpr int own = occupancyIndex(C);
    return (pos.pieceBB[own] & ~(pos.pieceBB[own + Pawn] | pos.pieceBB[own + King])) != 0;
}

// Distance of a king from the nearer of the two corners where bishop and
// knight can mate it.
int cornerDistance(int king, bool lightBishop) {
    const int a = lightBishop ? A8 : A1, b = lightBishop ? H1 : H8;
    auto dist = [king](int corner) {
        const int df = std::abs(fileOf(king) - fileOf(corner)), dr = std::abs(rankOf(king) - rankOf(corner));
        return CornerLongStep * std::max(df, dr) + CornerShortStep * std::min(df, dr);
    };
    return std::min(dist(a), dist(b));
}

// Known draws of side C's lone minor piece with pawns: a knight with its
// rook pawn on the seventh and the enemy king in the corner, a bishop that
// does not control the promotion square of its rook pawns, and no pawns.
template <Colour C> bool recognisedDraw(const Position& pos) {
    constexpr Colour Them = opposite(C);
    constexpr int own = occupancyIndex(C);
    const Bitboard pawns = pos.pieceBB[own + Pawn], enemyPawns = pos.pieceBB[occupancyIndex(Them) + Pawn];
    if (!pawns) return true;
    const Bitboard enemyKing = bit(pos.kingSquare<Them>());
    auto near = [enemyKing](int sq) { return ((kingAttacks[sq] | bit(sq)) & enemyKing) != 0; };
    auto rel = [](int sq) { return relativeSquare(C, sq); };
    // The bishop that misses the corner of the h-pawn (a-pawn) for side C.
    constexpr int wrongForH = pieceOf(C, C == White ? LightBishop : DarkBishop);
    constexpr int wrongForA = pieceOf(C, C == White ? DarkBishop : LightBishop);
    if (pos.pieceBB[own + Knight])
        return (pawns == bit(rel(A7)) && near(rel(A8))) || (pawns == bit(rel(H7)) && near(rel(H8)));
    if (pos.pieceBB[wrongForH]) {
        if ((pawns & ~FileH) || !near(rel(H8))) return false;
        return !((pawns & bit(rel(H5))) && enemyPawns == (bit(rel(G7)) | bit(rel(H6))));
    }
    if (pos.pieceBB[wrongForA]) {
        if ((pawns & ~FileA) || !near(rel(A8))) return false;
        return !((pawns & bit(rel(A5))) && enemyPawns == (bit(rel(A6)) | bit(rel(B7))));
    }
    return false;
}

// Us is the side to move: the move was made by the other side.
template <Colour Us> inline void updateGain(const Position& pos, movegen::GainTable& gains, Move move) {
    if (!move) return;
    const PlyState& p = *pos.curPly;
    const PlyState& parent = pos.curPly[-1];
    if (parent.lazyDepth) return;
    const int piece = pos.pieceAt[moveTo(move)];
    if (p.captured && (piece & 7) != Pawn) return;
    const int gain = Us == White ? parent.evalPositional - p.evalPositional : p.evalPositional - parent.evalPositional;
    i16& t = gains.at(piece, move);
    if (t < gain) t = i16(gain);
    else if (t > gain) --t;
}

// The rows of the breakdown that come straight from the board and the
// material entry: each side's plain material, what the table adds to it,
// each side's piece-square sum.
void traceBoardTerms(const Position& pos, int value, Breakdown& sink) {
    const int white = sideMaterial<White>(pos), black = sideMaterial<Black>(pos);
    sink.add(White, TermMaterial, pack(white, white));
    sink.add(Black, TermMaterial, pack(black, black));
    sink.net(TermImbalance, value - (white - black));
    for (Bitboard b = pos.occupied; b; b &= b - 1) {
        const int sq = lowestSquare(b), piece = pos.pieceAt[sq];
        // Black entries are stored negated: Black's own view is the negation.
        if (piece & 8) sink.add(Black, TermPieceSquare, -board::pst[piece][sq]);
        else sink.add(White, TermPieceSquare, board::pst[piece][sq]);
    }
}

// The last rows: what blending the rows one by one loses against blending
// their sum (the rows the evaluation blends as one sum: all but the
// material ones, which are not blended), and the total y.
void traceFinal(Breakdown& sink, int y) {
    PackedScore sum = 0;
    int blended = 0;
    for (int t = TermPieceSquare; t < TermCount; ++t) {
        if (!termHasParts(t)) continue;
        sum += sink.netParts(t);
        blended += blend(sink.netParts(t), sink.phase);
    }
    sink.net(TermRounding, blend(sum, sink.phase) - blended);
    sink.total = y;
}

// The evaluation itself; Sink says whether its terms are recorded (trace.h).
// With a recording sink the cache and the lazy exit are skipped, so that
// every term is computed, and the pawn terms are computed afresh. Forced
// inline so that evaluate<Us> is this body itself, with no sink to pass.
template <Colour Us, class Sink>
TROSKAV_ALWAYS_INLINE void evaluateWith(Position& pos, EvalTables& tables, int lo, int hi, Move move, Sink& sink) {
    PlyState& p = *pos.curPly;

    // Material: the table entry while the counts fit its index.
    int value, scale;
    if (!(p.material & MaterialOutOfIndex) || (countsInIndex<White>(pos) && countsInIndex<Black>(pos))) {
        p.material &= ~MaterialOutOfIndex;
        const MaterialEntry& e = materialEntry(materialIndex(p.material));
        value = e.value;
        scale = e.scale;
        p.flags = e.flags;
    } else {
        value = countMaterial(pos);
        scale = FullScale;
        p.flags =
            u8((hasPieces<White>(pos) ? MaterialWhitePieces : 0) | (hasPieces<Black>(pos) ? MaterialBlackPieces : 0));
    }
    const int phase = int(p.material & 0xff);
    PawnEntry traced;
    if constexpr (Sink::active) {
        sink.phase = phase;
        sink.scale = scale;
        traceBoardTerms(pos, value, sink);
        traced.key = ~p.pawnKey;
        evaluatePawns(pos, traced, sink);
    }

    CacheEntry& cached = tables.cacheSlot(p.key);
    if (!Sink::active && cached.word1 == u32(p.key >> 32) && (cached.word0 >> 16) == u32((p.key >> 16) & 0xffff)) {
        const int score = i16(u16(cached.word0));
        p.eval = score;
        p.lazyDepth = 0;
        pos.computeAttackFacts();
        p.evalPositional = (Us == White ? score : -score) - value;
        updateGain<Us>(pos, tables.gains, move);
        return;
    }

    if (phase == 0) {
        if constexpr (Sink::active) {
            // The pawn ending records its race and its scaling itself.
            evaluatePawnEnding<Us>(pos, value, scale, traced, sink);
            traceFinal(sink, Us == White ? p.eval : -p.eval);
        } else {
            evaluatePawnEnding<Us>(pos, value, scale, tables.pawns.slot(p.pawnKey), sink);
        }
        return;
    }

    // Lazy exit: the parent's positional score plus the moved piece's
    // piece-square change, when that is far enough outside the window.
    if (!Sink::active && move) {
        const PlyState& parent = pos.curPly[-1];
        const int to = moveTo(move), from = moveFrom(move), piece = pos.pieceAt[to];
        const PackedScore change = board::pst[piece][to] - board::pst[piece][from] - board::pst[p.captured][to];
        const int positional = parent.evalPositional + blend(change, phase);
        const int estimate = value + positional;
        const i64 moverView = Us == White ? -estimate : estimate;
        const i64 margin = LazyMarginPerStep * parent.lazyDepth;
        if (moverView < lo - margin || moverView > hi + margin) {
            p.eval = Us == White ? estimate : -estimate;
            p.lazyDepth = u8(parent.lazyDepth + 1);
            p.evalPositional = positional;
            pos.computeAttackFacts();
            return;
        }
    }

    const PawnEntry& pawns = Sink::active ? traced : probePawns(pos, tables.pawns);
    EvalState st;
    st.acc = p.pst + pawns.score;
    preparePieceTerms(pos, st, pawns);
    evaluatePieces<White>(pos, st, sink);
    evaluatePieces<Black>(pos, st, sink);
    evaluateKingSafety(pos, st, sink);
    evaluatePassedPawns(pos, st, sink);

    const int unscaled = value + blend(st.acc, phase);
    int y = scale * unscaled / FullScale;
    if (y > 0) y -= std::min(y, DrawFactorCap) * pawns.whiteDrawFactor / DrawFactorUnit;
    else y += std::min(-y, DrawFactorCap) * pawns.blackDrawFactor / DrawFactorUnit;
    if (p.flags & MaterialBishopKnightMate) {
        if (y > 0) y -= cornerDistance(pos.blackKingSq, pos.pieceBB[WhiteLightBishop] != 0);
        else y += cornerDistance(pos.whiteKingSq, pos.pieceBB[BlackLightBishop] != 0);
    }
    // Fifty-move counter: fades the score towards 0 at FiftyFadeEnd half
    // moves and keeps it there beyond (a clock read from a FEN can exceed 100).
    if (p.rule50 > FiftyFadeStart) y = std::max(FiftyFadeEnd - int(p.rule50), 0) * y / (FiftyFadeEnd - FiftyFadeStart);
    if (y > 0 && (p.flags & MaterialWhiteLoneMinor) && recognisedDraw<White>(pos)) y = 0;
    if (y <= 0 && (p.flags & MaterialBlackLoneMinor) && recognisedDraw<Black>(pos)) y = 0;

    p.eval = Us == White ? y : -y;
    p.evalPositional = y - value;
    p.lazyDepth = 0;
    if constexpr (Sink::active) {
        sink.net(TermScaling, y - unscaled);
        traceFinal(sink, y);
        return;
    }
    cached.word0 = u32(u16(p.eval)) | (u32(p.key) & 0xffff0000u);
    cached.word1 = u32(p.key >> 32);
    updateGain<Us>(pos, tables.gains, move);
}

}  // namespace

int countMaterial(const Position& pos) { return sideMaterial<White>(pos) - sideMaterial<Black>(pos); }

template <Colour Us> void evaluate(Position& pos, EvalTables& tables, int lo, int hi, Move move) {
    NoTrace none;
    evaluateWith<Us>(pos, tables, lo, hi, move, none);
}

template void evaluate<White>(Position&, EvalTables&, int, int, Move);
template void evaluate<Black>(Position&, EvalTables&, int, int, Move);

void evaluate(Position& pos, EvalTables& tables, int lo, int hi, Move move) {
    if (pos.whiteToMove) evaluate<White>(pos, tables, lo, hi, move);
    else evaluate<Black>(pos, tables, lo, hi, move);
}

Breakdown explain(Position& pos, EvalTables& tables) {
    Breakdown b;
    if (pos.whiteToMove) evaluateWith<White>(pos, tables, WidestLow, WidestHigh, 0, b);
    else evaluateWith<Black>(pos, tables, WidestLow, WidestHigh, 0, b);
    return b;
}

}  // namespace eval
